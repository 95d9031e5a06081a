// Where new particles start and in which direction they leave: the analytic shapes.
#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Particles/Modules/ParticleModuleMath.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
const float kTwoPi = 6.28318530718f;

Vector2f RandomUnitVector2(Rand& r)
{
    const float a = RangedRandom(r, 0.0f, kTwoPi);
    return Vector2f(std::cos(a), std::sin(a));
}

// A vector no longer than epsilon gives (0, 0) instead of a division by nearly zero, so callers
// never get NaN from it. (3, 4) has length 5 and gives (0.6, 0.8).
Vector2f NormalizeSafe2(const Vector2f& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > Vector3f::epsilon ? Vector2f(v.x / l, v.y / l) : Vector2f(0.0f, 0.0f);
}

// Goes through the share of a full turn: 90 degrees is 0.25 of 360, which gives about 1.5708.
float Radians(float degrees)
{
    return degrees / 360.0f * kTwoPi;
}

// One particle's start: the offset scaled and turned into place beside the initial module's
// position, the direction (random when asked) turned and given the initial module's speed.
void EmitterStoreData(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& p, size_t q, Vector3f offset,
                      Vector3f direction, Rand& random, bool randomDirection)
{
    // A number is drawn only when asked for, so switching this flag also changes what later draws
    // from the same generator return.
    if (randomDirection)
        direction = RandomUnitVector(random);
    // Callers pass directions of differing length, such as a sphere's own offset. They are brought
    // to one length here so that the speed comes from the stored velocity alone.
    direction = NormalizeSafe(direction);
    offset = Scale(offset, scale);
    // Must be read before the assign below replaces the velocity. Only its length survives: a
    // stored (0, 0, 5) with direction (1, 0, 0) leaves as (5, 0, 0) before the matrix turns it.
    const float s = Magnitude(p.velocity.Get(q));
    const Vector3f placed = matrix.MultiplyVector3(offset);
    // Adds to the position already stored, so placing the same particle twice would also displace
    // it twice.
    p.position.increment(q, placed);
    p.velocity.assign(q, matrix.MultiplyVector3(direction * s));
    if (p.usesAxisOfRotation)
    {
        // Mesh particles turn about the axis across their direction (or, leaving along z, across
        // their offset).
        const Vector3f z(0.0f, 0.0f, 1.0f);
        // For a particle leaving along (1, 0, 0) this gives the axis (0, 1, 0).
        Vector3f axis = Cross(-direction, z);
        // For a unit direction the squared length is the squared sine of its angle to z, so 0.01
        // means closer than about 5.7 degrees. An axis from so short a cross product would be
        // unsteady, hence the second choice.
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Cross(-placed, z);
        // The offset fails too when it lies within 0.1 of the z axis, for example at the shape's
        // centre. The y axis then stands in, so Normalize never sees a vector near zero.
        axis = SqrMagnitude(axis) <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : Normalize(axis);
        p.axisOfRotation.assign(q, axis);
    }
}
} // namespace

// Places the particles from fromIndex to the end of the array. They must already be appended and
// hold their initial position and velocity, because EmitterStoreData adds to the one and takes the
// speed from the other.
void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& p, const Matrix4x4f& matrix, size_t fromIndex)
{
    const size_t count = p.array_size();
    const float r = radius;
    const float a = Radians(angle);
    const float c = Radians(arc);
    const float sinA = std::sin(a), cosA = std::cos(a);
    for (size_t q = fromIndex; q < count; ++q)
    {
        Vector3f P, D;
        // A copy for this particle, because the flat cones use up the random choice themselves and
        // must then switch it off.
        bool passRandom = randomDirection;
        switch (type)
        {
            case kSphere:
                // The offset serves as the direction too, so particles leave straight away from
                // the centre.
                P = RandomPointInsideUnitSphere(m_Random) * r;
                D = P;
                break;
            case kSphereShell:
                P = RandomUnitVector(m_Random) * r;
                D = P;
                break;
            case kHemisphere:
                P = RandomPointInsideUnitSphere(m_Random) * r;
                // The lower half is mirrored up instead of being drawn again: a z of -0.6 becomes
                // 0.6.
                P.z = std::fabs(P.z);
                D = P;
                break;
            case kHemisphereShell:
                P = RandomUnitVector(m_Random) * r;
                P.z = std::fabs(P.z);
                D = P;
                break;
            case kCone:
            case kConeShell:
            {
                // The same point sets the place on the base disc and the tilt of the direction.
                // The shell variant has unit length, so its particles start on the rim.
                const Vector2f u = type == kCone ? RandomPointInsideUnitCircle(m_Random) : NormalizeSafe2(RandomUnitVector2(m_Random));
                P = Vector3f(u.x * r, u.y * r, 0.0f);
                const Vector2f w = randomDirection ? RandomPointInsideUnitCircle(m_Random) : u;
                // With an angle of 30 degrees, a point on the rim at (1, 0) leaves along (0.5, 0,
                // 0.866), tilted by the full angle, while one at the centre leaves straight along
                // z.
                D = Vector3f(sinA * w.x, sinA * w.y, cosA);
                // A random direction was already picked inside the cone through w. Passing the
                // flag on would make EmitterStoreData replace it with one from the whole sphere.
                passRandom = false;
                break;
            }
            case kBox:
                // The box is centred on the origin: a boxX of 4 gives x from -2 to 2.
                P = Vector3f(RangedRandom(m_Random, -boxX * 0.5f, boxX * 0.5f), RangedRandom(m_Random, -boxY * 0.5f, boxY * 0.5f),
                             RangedRandom(m_Random, -boxZ * 0.5f, boxZ * 0.5f));
                D = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kConeVolume:
            case kConeVolumeShell:
            {
                const Vector2f u =
                    type == kConeVolume ? RandomPointInsideUnitCircle(m_Random) : NormalizeSafe2(RandomUnitVector2(m_Random));
                D = Vector3f(u.x * sinA, u.y * sinA, cosA);
                const float t = m_Random.GetFloat();
                // The step runs along the slanted direction, not along z, so it is normalized
                // first. A length of 5 with t at 0.5 puts the particle 2.5 from its base point,
                // measured along the slant.
                P = Vector3f(u.x * r, u.y * r, 0.0f) + NormalizeSafe(D) * (length * t);
                break;
            }
            case kCircle:
            {
                // The arc starts at the x axis and turns towards y, so an arc of 90 degrees fills
                // the quarter where x and y are both positive.
                const float angleOnArc = RangedRandom(m_Random, 0.0f, c);
                // The lower bound keeps the point off the exact centre, where P would be zero and
                // could not serve as a direction.
                const float d = RangedRandom(m_Random, Vector3f::epsilon, r);
                P = Vector3f(std::cos(angleOnArc) * d, std::sin(angleOnArc) * d, 0.0f);
                D = P;
                break;
            }
            case kCircleEdge:
            {
                const float angleOnArc = RangedRandom(m_Random, 0.0f, c);
                P = Vector3f(std::cos(angleOnArc) * r, std::sin(angleOnArc) * r, 0.0f);
                D = P;
                break;
            }
            case kLine:
                // The line lies on x and is 2 * r long, with r to each side of the origin. Its
                // particles leave along y.
                P = Vector3f(RangedRandom(m_Random, -r, r), 0.0f, 0.0f);
                D = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            case kMesh:
            case kMeshRenderer:
            case kSkinnedMeshRenderer:
                // PlaceOnMesh runs its own loop from q to the end of the array, hence return and
                // not break. The type is the same for the whole call, so q is still fromIndex
                // here.
                PlaceOnMesh(state, p, matrix, q);
                return;
            default:
                // Unknown types place nothing, as do mesh shapes without mesh data.
                return;
        }
        EmitterStoreData(matrix, state.emitterScale, p, q, P, D, m_Random, passRandom);
    }
}

// Grows the given box and never resets it, so the caller must pass one that is already
// initialised. One box holds the start positions, a second the possible directions, and the travel
// distances combine them. A sphere of radius 1 at scale 1 with a travel of 0 to 5 reaches from -6
// to 6 on each axis.
void ShapeModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& scale, Vector2f travel) const
{
    const float r = radius, a = Radians(angle), L = length;
    // The cube around the full sphere. Both sphere types keep it as it is, and the cases below
    // narrow or replace it.
    Vector3f sMin(-r, -r, -r), sMax(r, r, r);
    switch (type)
    {
        case kHemisphere:
        case kHemisphereShell:
            sMin.z = 0.0f;
            break;
        case kCone:
        case kConeShell:
            // These cones emit from the disc at z = 0 only, so the start box has no depth.
            sMin.z = sMax.z = 0.0f;
            break;
        case kBox:
            sMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
            sMin = -sMax;
            break;
        case kConeVolume:
        case kConeVolumeShell:
        {
            // The widest place is the far end: the base radius plus the sideways part of the
            // slant. With r = 1, L = 2 and 30 degrees, w is 2 and the height is about 1.73.
            const float w = r + L * std::sin(a);
            sMin = Vector3f(-w, -w, 0.0f);
            sMax = Vector3f(w, w, L * std::cos(a));
            break;
        }
        case kCircle:
        case kCircleEdge:
            // The circle is flat, and this gives its box a little depth.
            sMin.z = -0.1f;
            sMax.z = 0.1f;
            break;
        case kLine:
            sMin = Vector3f(-r, -0.1f, -0.1f);
            sMax = Vector3f(r, 0.1f, 0.1f);
            break;
        case kMesh:
        case kMeshRenderer:
        case kSkinnedMeshRenderer:
            sMin = sMax = Vector3f(0.0f, 0.0f, 0.0f);
            break;
        default:
            break;
    }
    sMin = Scale(sMin, scale);
    sMax = Scale(sMax, scale);
    Vector3f eMin(-1.0f, -1.0f, -1.0f), eMax(1.0f, 1.0f, 1.0f);
    // A random direction may point anywhere, so the full cube of directions stays and the sign of
    // the travel loses its meaning. The flat cones are left out because Start keeps their random
    // directions inside the cone angle. The cone volumes are not, since Start passes the flag on
    // for them.
    if (randomDirection && type != kCone && type != kConeShell)
        travel = Vector2f(std::fabs(travel.x), std::fabs(travel.y));
    else
        switch (type)
        {
            case kHemisphere:
            case kHemisphereShell:
                eMin.z = 0.0f;
                break;
            case kCone:
            case kConeShell:
            case kConeVolume:
            case kConeVolumeShell:
            {
                const float s = std::sin(Radians(angle));
                // The sideways part of a unit direction in the cone is at most the sine of the
                // angle: 30 degrees gives -0.5 to 0.5 in x and y.
                eMin = Vector3f(-s, -s, 0.0f);
                eMax = Vector3f(s, s, 1.0f);
                break;
            }
            case kBox:
                eMin = Vector3f(0.0f, 0.0f, 0.0f);
                eMax = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kLine:
                eMin = Vector3f(0.0f, 0.0f, 0.0f);
                eMax = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            default:
                break;
        }
    bounds.Encapsulate(sMin);
    bounds.Encapsulate(sMax);
    bounds.Encapsulate(sMin + eMin * travel.y);
    bounds.Encapsulate(sMax + eMax * travel.y);
    // A negative travel swaps the two corners, so they are ordered per axis. For directions of 0
    // to 1 in z and a travel of -2 the products are 0 and -2, and Min has to pick the second.
    bounds.Encapsulate(Min(eMin * travel.x, eMax * travel.x));
    bounds.Encapsulate(Max(eMin * travel.x, eMax * travel.x));
}

namespace
{
// Half the length of the cross product of two edges.
float MeshTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Edges of 3 and 4 at a right angle give a cross product of length 12 and so an area of 6.
    // Corners on one line give 0.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
} // namespace

// Counts the holders of the mesh data. The first one builds it and later ones share it, so each
// call needs its own ReleaseMeshData.
void ShapeModule::AcquireMeshData()
{
    if (m_MeshAcquireCount++ == 0)
        BuildMeshData();
}

void ShapeModule::ReleaseMeshData()
{
    // Only the last holder clears the data. A release without a matching acquire is ignored, so
    // the count cannot fall below zero and spoil the next acquire.
    if (m_MeshAcquireCount > 0 && --m_MeshAcquireCount == 0)
        ClearMeshData();
}

void ShapeModule::ResetToDefaults()
{
    // The holders outlive the reset and will still release, so their count is carried over. Left
    // at the default, their releases would be ignored and a later acquire would count from the
    // wrong number.
    const int acquired = m_MeshAcquireCount;
    *this = ShapeModule();
    m_MeshAcquireCount = acquired;
    if (acquired > 0)
        BuildMeshData();
}

void ShapeModule::DropMeshData()
{
    // While there are holders the data is rebuilt rather than left empty. Without them nothing has
    // to be done, as the next first acquire builds it.
    if (m_MeshAcquireCount > 0)
        BuildMeshData();
}

namespace
{
// A renderer's material colour for sub-mesh s: "_Color", else "_TintColor", else white.
ColorRGBA32 MaterialColour(const Renderer* renderer, size_t s)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (renderer == nullptr || (int)s >= renderer->GetMaterialCount())
        return white;
    Material* material = renderer->GetMaterial((int)s);
    if (material == nullptr)
        return white;
    // Looked up on each call: a name kept from an earlier runtime would index a property table that is gone.
    const ZazovoDor::FastPropertyName kColor("_Color"), kTintColor("_TintColor");
    if (material->HasProperty(kColor))
        return ColorRGBA32(material->GetColor(kColor));
    if (material->HasProperty(kTintColor))
        return ColorRGBA32(material->GetColor(kTintColor));
    return white;
}

// The skin matrix of one vertex: its bones' matrices blended by their weights.
Matrix4x4f VertexSkinMatrix(const SkinMeshInfo& info, size_t v)
{
    // The layout behind boneInfluences depends on bonesPerVertex: plain bone indices for 1, pairs
    // for 2 and groups of four for other values.
    const Matrix4x4f* bones = info.cachedPose;
    const int n = info.boneCount;
    // An index outside the pose falls back to bone 0, so the pose must hold at least one bone.
    // BuildMeshData checks that before calling.
    auto bone = [bones, n](int32_t i) { return bones[i >= 0 && i < n ? i : 0]; };
    Matrix4x4f m;
    if (info.bonesPerVertex == 1)
        return bone(static_cast<const int32_t*>(info.boneInfluences)[v]);
    const int count = info.bonesPerVertex == 2 ? 2 : 4;
    const float* weights;
    const int32_t* indices;
    if (count == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(info.boneInfluences)[v];
        weights = b.weight;
        indices = b.boneIndex;
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(info.boneInfluences)[v];
        weights = b.weight;
        indices = b.boneIndex;
    }
    for (int e = 0; e < 16; ++e)
    {
        // Weights are used as stored and not brought to a sum of 1. Elements 2 and 6 with weights
        // 0.75 and 0.25 blend to 3.
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += bone(indices[k]).m_Data[e] * weights[k];
        m.m_Data[e] = sum;
    }
    return m;
}
} // namespace

// Starts from empty vertex copies, so each early return below leaves them empty, and PlaceOnMesh
// takes that as a reason to place nothing.
void ShapeModule::BuildMeshData()
{
    ClearMeshData();
    // The mesh: the shape's own, or the mesh of its renderer (in the renderer's own space).
    Mesh* mesh = nullptr;
    const Renderer* renderer = nullptr;
    SkinnedMeshRenderer* skinned = nullptr;
    if (type == kMesh)
        mesh = m_Mesh;
    else if (type == kMeshRenderer)
    {
        if (MeshRenderer* r = m_MeshRenderer)
        {
            renderer = r;
            mesh = r->GetSharedMesh();
        }
    }
    else if (type == kSkinnedMeshRenderer)
    {
        if ((skinned = m_SkinnedMeshRenderer) != nullptr)
        {
            renderer = skinned;
            mesh = skinned->GetMesh();
        }
    }
    if (mesh == nullptr)
        return;
    const size_t vertexCount = mesh->GetVertexCount();
    if (vertexCount == 0 || (mesh->GetAvailableChannels() & (1u << kShaderChannelVertex)) == 0)
        return;
    // The triangle table is made once per mesh and settings: the mesh tells of its changes.
    const TableKey key = {mesh->GetInstanceID(), renderer != nullptr ? renderer->GetInstanceID() : 0, type,
                          m_UseMeshMaterialIndex, m_MeshMaterialIndex, m_UseMeshColors};
    // The table is remade when the mesh reported a change, when a setting in the key differs, or
    // when the vertex count no longer fits. The count check keeps the table's indices within the
    // arrays filled below. Areas come from the mesh's own vertices, so a new skinned pose alone
    // does not remake the table.
    if (!m_TableValid || !(key == m_TableKey) || m_TableVertexCount != vertexCount)
        BuildTriangleTable(*mesh, renderer, key);
    if (m_Triangles.empty())
        return;
    StrideIterator<Vector3f> positions = mesh->GetVertexBegin();
    for (size_t v = 0; v < vertexCount; ++v, ++positions)
        m_MeshPositions.push_back(*positions);
    // Sized to the vertex count even when the mesh has no normals, so PlaceOnMesh can index it
    // without asking. The zeros then make the normal offset add nothing.
    m_MeshNormals.assign(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    if ((mesh->GetAvailableChannels() & (1u << kShaderChannelNormal)) != 0)
    {
        StrideIterator<Vector3f> normals = mesh->GetNormalBegin();
        for (size_t v = 0; v < vertexCount; ++v, ++normals)
            m_MeshNormals[v] = *normals;
    }
    // Without vertex colours the array stays empty, which is the sign for PlaceOnMesh to use the
    // triangle's colour.
    if (m_UseMeshColors && (mesh->GetAvailableChannels() & (1u << kShaderChannelColor)) != 0)
    {
        StrideIterator<ColorRGBA32> colours = mesh->GetColorBegin();
        for (size_t v = 0; v < vertexCount; ++v, ++colours)
            m_MeshColors.push_back(*colours);
    }
    // A skinned renderer's current pose, in its own space; without bind poses or skin data the
    // vertices stay as the mesh has them.
    if (skinned != nullptr && skinned->GetCachedMesh() == mesh)
    {
        // The world-to-local matrix as root brings the pose into the renderer's space. The
        // identity remains when there is no game object or transform.
        Matrix4x4f root;
        root.SetIdentity();
        if (GameObject* go = skinned->GetGameObjectPtr())
            if (const Transform* t = go->QueryComponent<Transform>())
                root = t->GetWorldToLocalMatrix();
        if (SkinMeshInfo* info = skinned->PrepareSkinCustom(root))
        {
            // VertexSkinMatrix relies on all three checks: it reads the influences without testing
            // them, falls back to bone 0, and is asked for each vertex of the mesh.
            if (info->boneInfluences != nullptr && info->boneCount > 0 && (size_t)info->vertexCount >= vertexCount)
                for (size_t v = 0; v < vertexCount; ++v)
                {
                    const Matrix4x4f m = VertexSkinMatrix(*info, v);
                    m_MeshPositions[v] = m.MultiplyPoint3(m_MeshPositions[v]);
                    m_MeshNormals[v] = m.MultiplyVector3(m_MeshNormals[v]);
                }
            // The skin info has to be given back here whether or not it was usable.
            SkinMeshInfo::Deallocate(info);
        }
    }
}

void ShapeModule::BuildTriangleTable(Mesh& mesh, const Renderer* renderer, const TableKey& key)
{
    ++m_TableBuilds;
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    // Marked valid before the work is done, so a mesh that turns out unusable is remembered with
    // its empty table and not tried again until something changes.
    m_TableValid = true;
    m_TableKey = key;
    const size_t vertexCount = mesh.GetVertexCount();
    m_TableVertexCount = vertexCount;
    // Told of the mesh's changes and deletion through its owner's messages.
    if (m_MeshLink.node.user != nullptr && !(m_MeshLink.node.linked && m_MeshLink.mesh == &mesh))
    {
        // The single node can sit in one mesh's list at a time, so it leaves the old mesh before
        // it joins the new one. This part runs only once SetMeshUser has given the node an owner.
        UnlinkMesh();
        mesh.AddObjectUser(m_MeshLink.node);
        m_MeshLink.mesh = &mesh;
    }
    // A copy of its own, because BuildMeshData fills m_MeshPositions only after this method has
    // returned.
    std::vector<Vector3f> positions;
    positions.reserve(vertexCount);
    StrideIterator<Vector3f> position = mesh.GetVertexBegin();
    for (size_t v = 0; v < vertexCount; ++v, ++position)
        positions.push_back(*position);
    const size_t subMeshes = mesh.GetSubMeshCount();
    std::vector<uint16_t> list;
    for (size_t s = 0; s < subMeshes; ++s)
    {
        // The chosen index is clamped to the sub-meshes there are: with three of them, 7 selects
        // the last and -1 the first.
        if (m_UseMeshMaterialIndex && (int)s != std::min(std::max(m_MeshMaterialIndex, 0), (int)subMeshes - 1))
            continue;
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* indices = mesh.GetSubMeshBuffer16(s);
        // Only 16-bit triangle lists and strips are emitted from; anything else leaves the shape empty.
        if (indices == nullptr || (sub.topology != kPrimitiveTriangles && sub.topology != kPrimitiveTriangleStrip))
        {
            // Triangles already taken from earlier sub-meshes are dropped as well, so the table is
            // never half filled.
            m_Triangles.clear();
            m_TotalArea = 0.0f;
            return;
        }
        list.clear();
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            // The strip's real triangles, without the degenerate ones that join its runs.
            const int triangles = CountTrianglesInStrip(indices, sub.indexCount);
            if (triangles > 0)
            {
                // Room is made for the counted triangles first, then the list is cut to the size
                // that Destripify reports.
                list.resize((size_t)triangles * 3);
                list.resize(Destripify(indices, sub.indexCount, list.data(), list.size()));
            }
        }
        else
            list.assign(indices, indices + sub.indexCount);
        const ColorRGBA32 subMeshColour = m_UseMeshColors ? MaterialColour(renderer, s) : ColorRGBA32(255, 255, 255, 255);
        // One or two indices left over at the end are ignored: 7 indices give the triangles
        // starting at 0 and 3.
        for (size_t t = 0; t + 2 < list.size(); t += 3)
        {
            MeshTriangleData triangle;
            triangle.color = subMeshColour;
            bool inside = true;
            for (int k = 0; k < 3; ++k)
            {
                triangle.indices[k] = list[t + (size_t)k];
                inside = inside && triangle.indices[k] < vertexCount;
            }
            // Indices past the vertices are not followed.
            if (!inside)
                continue;
            triangle.area =
                MeshTriangleArea(positions[triangle.indices[0]], positions[triangle.indices[1]], positions[triangle.indices[2]]);
            // One infinite or NaN area would spoil the total for the whole table. With zero the
            // triangle carries no weight in the choice by area, though its corners can still be
            // picked in vertex mode.
            if (!std::isfinite(triangle.area))
                triangle.area = 0.0f;
            m_TotalArea += triangle.area;
            m_Triangles.push_back(triangle);
        }
    }
    // Largest first, so the running sum in PlaceOnMesh passes most random values after few steps.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const MeshTriangleData& a, const MeshTriangleData& b) { return a.area > b.area; });
}

void ShapeModule::DidModifyMeshData()
{
    // Only marks the table. It stays in use until the next BuildMeshData finds the mark and
    // remakes it.
    m_TableValid = false;
}

void ShapeModule::DidDeleteMesh()
{
    m_TableValid = false;
    // The vertex copies may remain, but without triangles PlaceOnMesh returns at once, so nothing
    // of the deleted mesh is emitted from.
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    UnlinkMesh();
}

void ShapeModule::SetMeshUser(Object* owner)
{
    m_MeshLink.node.user = owner;
}

void ShapeModule::UnlinkMesh()
{
    // The mesh pointer is cleared below, so a repeated call does nothing.
    if (m_MeshLink.node.linked && m_MeshLink.mesh != nullptr)
        m_MeshLink.mesh->RemoveObjectUser(m_MeshLink.node);
    m_MeshLink.mesh = nullptr;
}

ShapeModule::~ShapeModule()
{
    // The node is part of this object, so it must leave the mesh's list before its memory goes.
    UnlinkMesh();
}

void ShapeModule::ClearMeshData()
{
    // The vertex copies go; the triangle table stays until the mesh or the settings change.
    m_MeshPositions.clear();
    m_MeshNormals.clear();
    m_MeshColors.clear();
}

void ShapeModule::PlaceOnMesh(const ParticleSystemState& state, ParticleSystemParticles& p, const Matrix4x4f& matrix,
                              size_t fromIndex)
{
    if (m_Triangles.empty() || m_MeshPositions.empty())
        return;
    const size_t count = p.array_size();
    const ColorRGBA32 white(255, 255, 255, 255);
    auto colorOf = [this, &white](uint16_t v) { return m_MeshColors.empty() ? white : m_MeshColors[v]; };
    for (size_t q = fromIndex; q < count; ++q)
    {
        Vector3f position, normal;
        ColorRGBA32 colour;
        if (placementMode == kVertex)
        {
            // Draws a corner, not a triangle: k = 7 means triangle 2, corner 1. The draw has to
            // stay below three times the triangle count. A vertex shared by several triangles
            // comes up more often, and area plays no part.
            const int k = RangedRandom(m_Random, 0, 3 * (int)m_Triangles.size());
            const MeshTriangleData& triangle = m_Triangles[(size_t)k / 3];
            const uint16_t v = triangle.indices[k % 3];
            position = m_MeshPositions[v];
            normal = m_MeshNormals[v];
            colour = m_MeshColors.empty() ? triangle.color : colorOf(v);
        }
        else
        {
            // The triangle by area, then a point of it (or of one of its edges).
            const float x = RangedRandom(m_Random, 0.0f, m_TotalArea);
            // With areas 6, 3 and 1 and x = 7.5 the sums run 6, 9, so triangle 1 is chosen. The
            // total was added up before the sort, so rounding may leave the last sum just below x.
            // The choice then stays at triangle 0, the largest.
            size_t chosen = 0;
            float sum = 0.0f;
            for (size_t t = 0; t < m_Triangles.size(); ++t)
            {
                sum += m_Triangles[t].area;
                if (sum >= x)
                {
                    chosen = t;
                    break;
                }
            }
            const MeshTriangleData& triangle = m_Triangles[chosen];
            float u = m_Random.GetFloat(), v = m_Random.GetFloat();
            // Folds the far half of the unit square back into the triangle: (0.8, 0.6) becomes
            // (0.2, 0.4), which leaves 0.4 for the third corner. Without it that third weight
            // would be negative and the point outside.
            if (u + v > 1.0f)
            {
                u = 1.0f - u;
                v = 1.0f - v;
            }
            float w[3] = {u, v, 1.0f - u - v};
            if (placementMode == kEdge)
            {
                // Takes the weight from one corner and shares it between the other two, which
                // moves the point onto the opposite edge and keeps the sum at 1. Weights (0.2,
                // 0.5, 0.3) with e = 1 become (0.45, 0, 0.55).
                const int e = RangedRandom(m_Random, 0, 3);
                const float half = w[e] * 0.5f;
                w[e] = 0.0f;
                w[(e + 1) % 3] += half;
                w[(e + 2) % 3] += half;
            }
            position = Vector3f(0.0f, 0.0f, 0.0f);
            normal = Vector3f(0.0f, 0.0f, 0.0f);
            ColorRGBAf blended(0.0f, 0.0f, 0.0f, 0.0f);
            for (int c = 0; c < 3; ++c)
            {
                const uint16_t index = triangle.indices[c];
                position += m_MeshPositions[index] * w[c];
                normal += m_MeshNormals[index] * w[c];
                blended += ColorRGBAf(colorOf(index)) * w[c];
            }
            colour = m_MeshColors.empty() ? triangle.color : ColorRGBA32(blended);
        }
        // The offset is applied in the mesh's space, before EmitterStoreData scales and turns the
        // point, so the emitter's scale affects it too.
        position += normal * m_MeshNormalOffset;
        EmitterStoreData(matrix, state.emitterScale, p, q, position, normal, m_Random, randomDirection);
        // Multiplies the colour the particle already has, so its start colour acts as a tint over
        // the mesh's.
        p.color[q] = MultiplyParticleColor(p.color[q], colour);
    }
}
