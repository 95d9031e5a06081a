#pragma once
// A billboard: a flat cut-out standing in for a distant object, drawn facing the camera from one of
// several pre-rendered images in an atlas. The asset holds its shape (2D vertices in units of its
// size, 16-bit triangle indices), its size and the image rectangles in a reference-counted block
// that render nodes and batch jobs hold while the asset changes; every writer unshares it first.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class BillboardRenderer;
class Material;
struct MessageIdentifier;

struct SharedBillboardData
{
    std::atomic<int32_t> refCount;
    MemLabelIdentifier label;
    float width;
    float height;
    float bottom; // of the lower edge above the object's origin
    // One atlas rectangle per image; a rotated image has z and w negated.
    dynamic_array<Vector4f> imageTexCoords;
    // x across (0.5 the centre line), y up from the lower edge, in units of the size.
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;

    explicit SharedBillboardData(MemLabelIdentifier inLabel);
    SharedBillboardData(const SharedBillboardData& other);

    static SharedBillboardData* Create(MemLabelIdentifier label);
    void AddRef() const { const_cast<std::atomic<int32_t>&>(refCount).fetch_add(1, std::memory_order_seq_cst); }
    void Release() const;
    int32_t GetRefCount() const { return refCount.load(std::memory_order_seq_cst); }
    // Whether a draw may use the shape: vertices, indices, and no index at or past the vertices.
    bool IsDrawable() const;

private:
    SharedBillboardData& operator=(const SharedBillboardData&) = delete;
};

// A renderer's entry in its asset's user list.
struct BillboardUserNode
{
    BillboardRenderer* user = nullptr;
    BillboardUserNode* previous = nullptr;
    BillboardUserNode* next = nullptr;
    bool IsInList() const { return previous != nullptr; }
};

class BillboardAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject, kClassID_BillboardAsset, false, true)

public:
    BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    float GetWidth() const { return m_Data->width; }
    float GetHeight() const { return m_Data->height; }
    float GetBottom() const { return m_Data->bottom; }
    int GetNumImages() const { return (int)m_Data->imageTexCoords.size(); }
    int GetNumVertices() const { return (int)m_Data->vertices.size(); }
    int GetNumIndices() const { return (int)m_Data->indices.size(); }
    const SharedBillboardData& GetData() const { return *m_Data; }

    // An unchanged value does nothing; otherwise the users hear that the bounds changed.
    void SetWidth(float width);
    void SetHeight(float height);
    void SetBottom(float bottom);
    // The arrays are copied (not onto themselves); nobody is told.
    void SetImages(const dynamic_array<Vector4f>& images);
    void SetVertices(const dynamic_array<Vector2f>& vertices);
    void SetIndices(const dynamic_array<uint16_t>& indices);

    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }

    // Centre (0, bottom + height / 2, 0), extent (width / 2, height / 2, width / 2).
    AABB GetBounds() const;
    // The block with one more reference, for a holder that releases it later.
    SharedBillboardData* AcquireBillboardData() const;
    void UnshareData();

    void AddUser(BillboardUserNode& node);
    static void RemoveUser(BillboardUserNode& node);
    void NotifyObjectUsers(const MessageIdentifier& message);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SetSize(float SharedBillboardData::*field, float value);
    // Stored triangles that name missing vertices are dropped on reading.
    void DropBadTriangles();

    SharedBillboardData* m_Data;
    PPtr<Material> m_Material;
    BillboardUserNode m_Users; // list head; its next is the first user
};

void RegisterClass_BillboardAsset();
