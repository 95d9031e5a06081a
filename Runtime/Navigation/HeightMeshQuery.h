#pragma once
// The ground height under a point, from the height meshes of the loaded navigation layers and from
// their terrains (asked through the terrain module's interface). Nothing is copied: the records
// belong to their navigation asset, which must outlive its layer here.
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Object;

struct HeightMeshBVNode
{
    Vector3f min;
    Vector3f max;
    int i; // a leaf's first triangle, or minus the node's subtree size
    int n; // a leaf's triangle count
};

struct HeightMeshData
{
    HeightMeshData() : m_Vertices(kMemAI), m_Indices(kMemAI), m_Nodes(kMemAI) {}

    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int> m_Indices;
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds;
};

struct HeightmapData
{
    Vector3f position;
    PPtr<Object> terrainData;
};

class HeightMeshQuery
{
public:
    struct HeightData
    {
        const std::vector<HeightMeshData>* heightMeshes;
        const dynamic_array<HeightmapData>* heightmaps;
    };

    HeightMeshQuery();
    virtual ~HeightMeshQuery();

    void Init(float verticalOffset, float sampleRadius);
    // A height mesh whose indices or tree leave its arrays is left out, with an error naming the
    // asset (assetName, and the asset's instance ID as the message's context).
    void AddHeightData(int layer, const std::vector<HeightMeshData>* heightMeshes,
                       const dynamic_array<HeightmapData>* heightmaps, const char* assetName = "",
                       int assetInstanceID = 0);
    void RemoveHeightData(int layer);

    bool GetGeometryHeight(const Vector3f& pos, float* height) const;
    bool GetTerrainHeight(const Vector3f& pos, float* height) const;
    bool SetPositionHeight(float* pos) const;

    float GetVerticalOffset() const { return m_VerticalOffset; }
    float GetSampleRadius() const { return m_SampleRadius; }
    bool HasLayer(int layer) const { return m_Layers.count(layer) != 0; }
    bool HasHeightData() const { return !m_Layers.empty(); }

    static bool BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices,
                            dynamic_array<HeightMeshBVNode>& nodes, int maxLeafTriangles);

    // Whether a mesh's indices and tree stay inside its own arrays.
    static bool IsHeightMeshSound(const HeightMeshData& mesh);

private:
    struct LayerData
    {
        HeightData data;
        // Per height mesh of the layer: whether it passed the check when the layer was added.
        std::vector<bool> sound;
    };
    std::map<int, LayerData> m_Layers;
    float m_VerticalOffset;
    float m_SampleRadius;
};
