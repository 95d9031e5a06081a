#pragma once
// The pictures far legacy trees show as billboards: one texture with a strip per tree prototype,
// drawn by a hidden orthographic camera from the viewing camera's angle. The strips are redrawn
// only when the viewing camera turns (0.1 degree or more in pitch or yaw) or the texture was lost,
// never when it only moves. On a device without render textures the object stays inert.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainDatabases.h"

class Camera;
class GameObject;
class RenderTexture;

// The signed difference from one angle to another, in (-pi, pi].
float DeltaAngleRad(float from, float to);

class ImposterRenderTexture
{
public:
    enum
    {
        kTextureHeight = 256,
        kMaximumWidth = 2048
    };

    explicit ImposterRenderTexture(const TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // Lays the strips out side by side, each as wide as its prototype's aspect (at most 1) allows,
    // and gives the texture's width: the power of two nearest their sum, no more than 2048.
    static int ComputeLayout(const float* aspects, size_t count, dynamic_array<Rectf>& areas);

    // True when the strips were drawn anew (the billboards' texture has new contents).
    bool UpdateImposters(const Camera& camera);
    // Whether a camera at these angles (radians) still sees the last drawn strips.
    bool AnglesUnchanged(float pitch, float yaw) const;
    void GetBillboardParams(float& cameraHeightFactor, float& upBlend) const;
    bool SetUseMipmap(bool useMipmap);

    bool IsSupported() const { return m_Supported; }
    int GetWidth() const { return m_Width; }
    const dynamic_array<Rectf>& GetAreas() const { return m_Areas; }
    RenderTexture* GetTexture() const;
    Camera* GetCamera() const;
    // The hidden camera's camera-to-world matrix at the last redraw: its columns are the billboards'
    // right, up and front axes.
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    int GetUnchangedFrames() const { return m_UnchangedFrames; }

private:
    void Redraw(float pitch, float yaw);
    void DrawPrototype(const Rectf& area, const TreeDatabase::Prototype& prototype);

    const TreeDatabase* m_Database;
    dynamic_array<Rectf> m_Areas;
    PPtr<GameObject> m_CameraObject;
    PPtr<RenderTexture> m_PlainTexture; // never made; the mip-mapped one is drawn and sampled
    PPtr<RenderTexture> m_MipTexture;
    bool m_Supported;
    float m_LastPitch, m_LastYaw;
    bool m_UseMipmap;
    int32_t m_UnchangedFrames;
    int32_t m_Width;
    Matrix4x4f m_CameraToWorld;
};
