/*
 * Turns a mesh into kit collision geometry and keeps the collider's shape in step with its mesh,
 * scale, pose and convex setting. Vertices and indices are extracted, checked, welded and cooked
 * into a MemoryStream, from which the kit then reads its mesh. Create builds a shape from nothing,
 * while ScaleChanged swaps the geometry of an existing one. Both ask ExtractMeshGeometry, which
 * picks the mesh's shared kit mesh or a private one with the scale baked in and records the choice
 * in m_PxMeshShared, since only a private one may be released here.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Meshes/VertexArrayTools.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
// CreateShape queues the first two texts as setup errors; the third is reported at once by the
// setters that refuse a change.
const char* const kNonConvexBody =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Ostra 5.\nIf you want to use a non-convex mesh either make the "
    "Rigidbody kinematic or remove the Rigidbody component.";
const char* const kNonConvexTrigger =
    "Non-convex MeshCollider cannot be used as a trigger in Ostra 5.\nIf you want to use this mesh as a trigger you have to make the MeshCollider "
    "convex.";
const char* const kConcaveTrigger = "Triggers on concave MeshColliders are not supported";

// The separator appears only between two non-empty parts: "A" and "B" give "A B", while an empty
// first part gives just "B".
std::string Concat(const std::string& a, const char* separator, const std::string& b)
{
    return a + (!a.empty() && !b.empty() ? separator : "") + b;
}

// Text beyond 511 characters is cut off, as vsnprintf keeps room for the terminating zero.
// Arguments are not converted to fit the format, which is why callers cast to int, unsigned or
// double.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list list;
    va_start(list, format);
    vsnprintf(buffer, sizeof(buffer), format, list);
    va_end(list);
    return buffer;
}

std::string DescribeMeshForCollisionErrors(Mesh& mesh)
{
    return Concat(GetSceneHierarchyPathDescriptive(nullptr), " ", std::string("Mesh name \"") + mesh.GetName() + "\"");
}

// The result is false in every case, so a caller can report and give up in one return statement.
// The error is tied to the mesh, not to a collider using it.
bool Fail(Mesh& mesh, const std::string& text)
{
    PhysicsError(Concat(text, " ", DescribeMeshForCollisionErrors(mesh)), mesh.GetInstanceID());
    return false;
}

// Triangles and strips have no case here because extraction handles both before it asks for a
// name.
const char* TopologyName(int topology)
{
    switch (topology)
    {
    case kPrimitiveQuads:
        return "Quads";
    case kPrimitiveLines:
        return "Lines";
    case kPrimitiveLineStrip:
        return "LineStrip";
    case kPrimitivePoints:
        return "Points";
    default:
        return "Unknown type";
    }
}

// The flag must be the one the mesh was created with: the void pointer carries no type, and
// casting it back to the other class is undefined behaviour.
void ReleasePxMesh(bool convex, void* mesh)
{
    if (convex)
        static_cast<physx::PxConvexMesh*>(mesh)->release();
    else
        static_cast<physx::PxTriangleMesh*>(mesh)->release();
}

void* MakeMesh(bool convex, physx::PxInputStream& in)
{
    physx::PxPhysics* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return nullptr;
    // Both branches are cast to void*, as the two mesh classes give the conditional no common
    // type.
    return convex ? static_cast<void*>(sdk->createConvexMesh(in)) : static_cast<void*>(sdk->createTriangleMesh(in));
}
} // namespace

// ---- the stream ----------------------------------------------------------------------------

MemoryStream::MemoryStream(unsigned char* data, unsigned capacity) : m_Owned(data == nullptr), m_Capacity(capacity), m_Buffer(data)
{
    // Without data the stream owns a growing buffer; with data it borrows the caller's bytes and
    // counts them all as written, ready to read. The size is rounded up because aligned_alloc
    // wants a multiple of the alignment: a capacity of 20 becomes 32, plus 16 spare bytes.
    if (m_Owned)
        m_Buffer = static_cast<unsigned char*>(std::aligned_alloc(16, ((capacity + 15u) & ~15u) + 16u));
    else
        m_Written = capacity;
}

MemoryStream::~MemoryStream()
{
    if (m_Owned)
        std::free(m_Buffer);
}

physx::PxU32 MemoryStream::read(void* dest, physx::PxU32 count)
{
    // Only what was written can be read back: past it lie bytes nobody wrote.
    const unsigned left = m_Written > m_Position ? m_Written - m_Position : 0;
    // A request past the end is cut short and the true count returned: with 10 bytes written and
    // the position at 8, asking for 4 copies 2 and returns 2.
    const unsigned n = count < left ? count : left;
    if (n > 0)
        std::memcpy(dest, m_Buffer + m_Position, n);
    m_Position += n;
    return n;
}

physx::PxU32 MemoryStream::write(const void* src, physx::PxU32 count)
{
    // Borrowed bytes are never changed; returning 0 tells the cooker that nothing was stored.
    if (!m_Owned)
        return 0;
    // Grows by at least the size of the write, so the new bytes fit. An empty stream asked to take
    // 100 bytes grows to 4096; a write of 5000 adds 10000, which leaves room for later ones.
    if (m_Written + count >= m_Capacity)
    {
        const unsigned grow = count <= 4096 ? 4096 : 2 * count;
        unsigned char* bigger = static_cast<unsigned char*>(std::aligned_alloc(16, ((m_Capacity + grow + 15u) & ~15u) + 16u));
        if (m_Written > 0)
            std::memcpy(bigger, m_Buffer, m_Written);
        // The old block may go only after its contents were copied. realloc would not do here, as
        // it does not promise to keep the alignment.
        std::free(m_Buffer);
        m_Buffer = bigger;
        m_Capacity += grow;
    }
    std::memcpy(m_Buffer + m_Written, src, count);
    m_Written += count;
    return count;
}

// ---- cooking -------------------------------------------------------------------------------

bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    // An empty mesh fails without a message, while the later failures report one. After false the
    // output arrays may be partly filled and must not be used.
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (mesh.GetVertexBegin().ptr == nullptr)
        return Fail(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
    vertices.resize_uninitialized(count);
    mesh.ExtractVertexArray(vertices.data());
    // A single NaN or infinity would spoil welding and cooking, so the first bad vertex ends the
    // extraction and is named with its index and values.
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return Fail(mesh, Format("Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).", int(i),
                                     double(v.x), double(v.y), double(v.z)));
    }
    // The sub-meshes below are appended one after another, so leftovers from the caller have to go
    // first.
    indices.clear();
    const uint32_t total = mesh.GetTotalIndexCount();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        // firstByte counts bytes and an index takes two, hence the division by 2 below. With 12
        // indices in total, a sub-mesh at byte 12 may have 6 of them, as 6 + 6 = 12, but not 7.
        // The 64-bit sum keeps a huge count from wrapping past the test.
        const uint16_t* buffer = mesh.GetSubMeshBuffer16(s);
        // A sub-mesh reaching past the index buffer has no indices we can trust.
        if (buffer == nullptr || sub.firstByte / 2 + uint64_t(sub.indexCount) > total)
            return Fail(mesh, Format("Failed getting triangles. Submesh %u has no indices.", unsigned(s)));
        // The collision mesh is one triangle list, so lists are copied as they are and strips are
        // unrolled first. One sub-mesh of another topology fails the whole mesh rather than
        // leaving a hole in it.
        if (sub.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), buffer, buffer + sub.indexCount);
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            std::vector<uint16_t> list;
            Destripify(buffer, sub.indexCount, list);
            if (!list.empty())
                indices.insert(indices.end(), list.data(), list.data() + list.size());
        }
        else
        {
            std::string text = Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".",
                                      unsigned(s), TopologyName(sub.topology), "TriangleStrip", "Triangles");
            if (sub.topology == kPrimitiveQuads)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            return Fail(mesh, text);
        }
    }
    // Has to come before welding, which uses the indices together with the vertices and would read
    // past the array on a bad one.
    for (uint16_t i : indices)
        if (i >= count)
            return Fail(mesh, "Failed getting triangles. An index lies past the vertices.");
    // Welding may shorten the vertex array, so from here on its own size counts, not the mesh's
    // vertex count.
    WeldVertexArray(vertices, indices, remap);
    return true;
}

bool CreatePxStreamFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int transformType, MemoryStream& stream,
                                 const physx::PxCookingParams& params)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    if (mesh == nullptr || !ExtractDataFromMesh(*mesh, vertices, indices, remap))
        return false;
    // Type 0 means there is nothing to apply. Otherwise the points are transformed in place before
    // cooking, so the cooked mesh already has the scale in it.
    if (transformType != 0)
        TransformPoints3x3(matrix, vertices.data(), vertices.data(), vertices.size());
    if (convex)
    {
        // Only the points are handed over and the cooker finds the hull itself. The triangles go
        // unused, yet a mesh with bad indices has already failed during extraction.
        physx::PxConvexMeshDesc desc;
        desc.points.data = vertices.data();
        desc.points.stride = sizeof(Vector3f);
        desc.points.count = physx::PxU32(vertices.size());
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return physx::PxCooking::cookConvexMesh(params, desc, stream);
    }
    physx::PxTriangleMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = physx::PxU32(vertices.size());
    desc.triangles.data = indices.data();
    // Three 16-bit indices make 6 bytes per triangle; 36 indices thus give 12 triangles.
    desc.triangles.stride = 6;
    desc.triangles.count = physx::PxU32(indices.size() / 3);
    // A mirroring transform reverses the winding of each triangle, so its normals are flipped to
    // face outwards again.
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES | ((transformType & kOddNegativeScaleTransform) != 0 ? physx::PxMeshFlag::eFLIPNORMALS : 0);
    desc.convexEdgeThreshold = 0.001f;
    return physx::PxCooking::cookTriangleMesh(params, desc, stream);
}

void* CreatePxMeshFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int transformType)
{
    // Starts empty and grows as the cooker writes. Reading has a position of its own, so the same
    // stream can go straight to MakeMesh without rewinding. The caller owns the mesh that comes
    // back.
    MemoryStream stream(nullptr, 0);
    if (!CreatePxStreamFromOstraMesh(mesh, convex, matrix, transformType, stream))
        return nullptr;
    return MakeMesh(convex, stream);
}

void BakePxMeshStreamFromOstraMesh(Mesh* mesh, bool convex, bool otherByteOrder, dynamic_array<uint8_t>& bytes)
{
    // The parameters belong to this call: the loading thread may be cooking at the same time.
    physx::PxCookingParams params;
    params.targetPlatform = otherByteOrder ? 1 : 0;
    MemoryStream stream(nullptr, 0);
    // Cooked without any transform, so the bytes suit every collider that can apply its scale
    // through the kit. They are copied out because the stream frees its buffer on return; after a
    // failure the array is empty, not stale.
    if (CreatePxStreamFromOstraMesh(mesh, convex, Matrix4x4f::identity, 0, stream, params))
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetWritten());
    else
        bytes.clear();
}

void* CreatePxMeshFromCookedBytes(bool convex, const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return nullptr;
    // Casting const away is harmless, since a borrowing stream refuses writes. The bytes must stay
    // alive until MakeMesh returns.
    MemoryStream stream(const_cast<unsigned char*>(data), unsigned(size));
    return MakeMesh(convex, stream);
}

// ---- the collider --------------------------------------------------------------------------

MeshCollider::MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_Convex(false), m_PxMeshShared(false), m_BuiltFrom(0), m_MeshDirty(true)
{
    // The mesh's user list reaches this object through the link, so the collider has to unlink
    // before it goes away. m_MeshDirty starts true because a null mesh has id 0, just like
    // m_BuiltFrom, and SetSharedMesh would otherwise take it as already built.
    m_MeshUser.user = this;
}

MeshCollider::~MeshCollider()
{
    Unlink();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    // The base fields come first and the alignment pads the stream after the single bool; both are
    // part of the stored layout. The link, m_BuiltFrom and the other bookkeeping are not stored
    // and come from building.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void MeshCollider::Unlink()
{
    // The mesh is looked up by m_BuiltFrom, not m_Mesh, because loading may already have put
    // another mesh into m_Mesh while the link still sits on the old one. If that mesh no longer
    // exists, clearing the flag is all that is left to do.
    if (m_MeshUser.linked)
    {
        if (Mesh* mesh = Object::IDToPointer(m_BuiltFrom) != nullptr ? ObjectCastIfOfClass<Mesh>(Object::IDToPointer(m_BuiltFrom)) : nullptr)
            mesh->RemoveObjectUser(m_MeshUser);
        else
            m_MeshUser.linked = false;
    }
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RemoveSetupErrors(this);
}

void MeshCollider::MainThreadCleanup()
{
    Unlink();
    Super::MainThreadCleanup();
}

void MeshCollider::Reset()
{
    Super::Reset();
    // A collider without a mesh adopts the one shown by the MeshFilter on the same object; a mesh
    // already chosen is kept.
    if (GameObject* go = GetGameObjectPtr())
        if (MeshFilter* filter = static_cast<MeshFilter*>(go->QueryComponentImplementation(MeshFilter::GetClassIDStatic())))
            if (m_Mesh.GetInstanceID() == 0 && filter->GetSharedMesh().GetInstanceID() != 0)
            {
                m_Mesh = filter->GetSharedMesh();
                if (IsActiveAndEnabled())
                    Create(nullptr);
            }
    m_Convex = false;
    // Makes the next SetSharedMesh rebuild even when the mesh id is unchanged.
    m_MeshDirty = true;
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes the fields directly and can leave an existing shape behind. The shape's
    // geometry type shows which convex setting it was built with, and a difference triggers a
    // rebuild. That may end without a shape, hence the second test; after a successful rebuild
    // SetSharedMesh sees the same id and returns at once.
    if (m_Shape != nullptr)
    {
        const bool shapeConvex = m_Shape->getGeometryType() == physx::eCONVEXMESH;
        if (shapeConvex != m_Convex)
            SetConvex(m_Convex);
        if (m_Shape != nullptr)
            SetSharedMesh(m_Mesh);
    }
    Collider::AwakeFromLoad(mode);
}

bool MeshCollider::IsScaleBakingRequired() const
{
    // Decides between letting the kit scale a shared mesh and baking the scale into a private one.
    // A positive diagonal such as 2, 1, 3 with nothing beside it needs no baking; a mirrored axis,
    // or an entry beyond 0.01 off the diagonal, does. Writing !(v > 0) also catches NaN.
    if ((GetTransform().GetTransformType() & kNonUniformScaleTransform) == 0)
        return false;
    const Matrix3x3f m = GetTransform().GetWorldScale();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const float v = m.m_Data[r + c * 3];
            // The kit's mesh scale takes no mirrored, skewed or flat axis.
            if (r == c ? !(v > 0) : std::fabs(v) > 0.01f)
                return true;
        }
    return false;
}

void* MeshCollider::ExtractMeshGeometry(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const Matrix3x3f ws = GetTransform().GetWorldScale();
    // A mesh whose vertices changed at run time no longer matches its shared kit mesh, so it takes
    // the private path even under a plain scale.
    if (!IsScaleBakingRequired() && !mesh->GetCollisionMeshData().HasVertexDataChanged())
    {
        // Elements 0, 4 and 8 are the diagonal of the 3x3 matrix. On this path the scale goes to
        // the kit with the geometry.
        scale = Vector3f(ws.m_Data[0], ws.m_Data[4], ws.m_Data[8]);
        m_PxMeshShared = true;
        return m_Convex ? mesh->GetSharedNxConvexMesh() : mesh->GetSharedNxMesh();
    }
    // Baking has to read the vertices again, which the shared path does not need here.
    if (!mesh->CanAccessFromScript())
    {
        PhysicsError("This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.", GetInstanceID());
        return nullptr;
    }
    m_PxMeshShared = false;
    // The scale is in the vertices now; passing it on as well would apply it twice.
    scale = Vector3f(1, 1, 1);
    IPhysics* physics = GetIPhysics();
    return physics != nullptr ? physics->CreateNxMeshFromOstraMesh(mesh, m_Convex, Matrix4x4f(ws), GetTransform().GetTransformType()) : nullptr;
}

void MeshCollider::CreateShape(void* pxMesh, const Rigidbody* ignore, const Vector3f& scale)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Clears what an earlier attempt queued for this collider, so an error does not outlive its
    // cause.
    if (manager != nullptr)
        manager->RemoveSetupErrors(this);
    const physx::PxMeshScale meshScale(ToPx(scale));
    // A convex mesh may sit on a moving body or act as a trigger, so it skips both tests below.
    if (m_Convex)
    {
        FinalizeCreate(physx::PxConvexMeshGeometry(static_cast<physx::PxConvexMesh*>(pxMesh), meshScale), ignore);
        return;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    // PhysX does not simulate triangle meshes on bodies that forces can move. The error is queued
    // under this collider, which lets a later attempt withdraw it, and no shape is made.
    if (body != nullptr && !body->GetIsKinematic())
    {
        if (manager != nullptr)
            manager->QueueSetupError(kNonConvexBody, this, false);
        return;
    }
    // Tested again although the setters refuse this pairing, because loading writes the convex
    // field without going through them.
    if (GetIsTrigger())
    {
        if (manager != nullptr)
            manager->QueueSetupError(kNonConvexTrigger, this, false);
        return;
    }
    FinalizeCreate(physx::PxTriangleMeshGeometry(static_cast<physx::PxTriangleMesh*>(pxMesh), meshScale), ignore);
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    // The old shape goes first. Cleanup also unlinks, so the link further down has to be made
    // after it, and m_BuiltFrom may be overwritten only once the old mesh has been found through
    // it.
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh;
    m_BuiltFrom = m_Mesh.GetInstanceID();
    Vector3f scale(1, 1, 1);
    void* pxMesh = ExtractMeshGeometry(scale);
    if (pxMesh == nullptr)
        return;
    // A non-null kit mesh proves that the mesh exists. The link is made even if CreateShape then
    // refuses, so the collider still hears when the mesh changes or is deleted.
    if (!m_MeshUser.linked)
        mesh->AddObjectUser(m_MeshUser);
    CreateShape(pxMesh, ignore, scale);
    // A shape holds its own reference: a private mesh goes with its shape (or now, without one).
    if (!m_PxMeshShared)
        ReleasePxMesh(m_Convex, pxMesh);
    m_MeshDirty = false;
}

void MeshCollider::ScaleChanged()
{
    // The shape itself survives and only its geometry is replaced. PhysX does not let a shape
    // change its geometry type, so m_Convex must still match what the shape was built with.
    if (m_Shape == nullptr)
        return;
    Vector3f scale(1, 1, 1);
    // Extraction may change the flag before it fails, but the shape then keeps its old mesh, so
    // the flag must go back to describing that one.
    const bool wasShared = m_PxMeshShared;
    void* pxMesh = ExtractMeshGeometry(scale);
    if (pxMesh == nullptr)
    {
        m_PxMeshShared = wasShared;
        PhysicsWarning("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", GetInstanceID());
        return;
    }
    const physx::PxMeshScale meshScale(ToPx(scale));
    // The old geometry's shape lets its mesh go; a private new one is held by the shape alone.
    if (m_Convex)
        m_Shape->setGeometry(physx::PxConvexMeshGeometry(static_cast<physx::PxConvexMesh*>(pxMesh), meshScale));
    else
        m_Shape->setGeometry(physx::PxTriangleMeshGeometry(static_cast<physx::PxTriangleMesh*>(pxMesh), meshScale));
    if (!m_PxMeshShared)
        ReleasePxMesh(m_Convex, pxMesh);
}

void MeshCollider::Cleanup()
{
    Unlink();
    // Private meshes go with the shape that holds them.
    if (m_Shape != nullptr)
        Collider::Cleanup();
    m_MeshDirty = false;
}

void MeshCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (m_Shape == nullptr)
    {
        // A collider whose mesh was unusable tries again on every move.
        if (IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    // Scale is handled before the pose, so the shape has its new geometry by the time it is
    // placed.
    if ((flags & 0x8) != 0)
        ScaleChanged();
    // Without a body the shape follows the transform directly. With one, its pose is relative to
    // the body, which is then woken so that a sleeping body notices the move.
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
        FetchPoseFromTransform();
    else
    {
        Matrix4x4f m;
        if (GetRelativePositionAndRotation(body->GetTransform(), m))
        {
            m_Shape->setLocalPose(ToPose(m));
            body->WakeUp();
        }
        // Moving the body's own object leaves the shape where it was relative to the body, so its
        // mass distribution stands. A child that moved, or any change of scale, alters it.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (flags & 0x8) != 0)
            RigidbodyMassDistributionChanged();
    }
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    if (mesh.GetInstanceID() == m_BuiltFrom && !m_MeshDirty)
        return;
    // A collider can be linked without having a shape, when CreateShape refused it. Create then
    // skips Cleanup and overwrites m_BuiltFrom, and the old link could no longer be found.
    if (m_MeshUser.linked && mesh.GetInstanceID() != m_BuiltFrom)
        Unlink();
    m_Mesh = mesh;
    if (IsActiveAndEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Refuses to drop convex on a trigger, and SetIsTrigger refuses the reverse, so through these
    // setters a trigger stays convex. A refused call changes nothing.
    if (GetIsTrigger() && !convex)
    {
        PhysicsError(kConcaveTrigger, GetInstanceID());
        return;
    }
    m_Convex = convex;
    // Convex and triangle meshes are different kit types, so the shape is built anew. On an
    // inactive collider only the setting is stored.
    if (IsActiveAndEnabled())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        PhysicsError(kConcaveTrigger, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::DidDeleteMesh()
{
    // Drops the shape and the link but leaves m_Mesh as it is.
    Cleanup();
}

namespace
{
void HandleDidDeleteMesh(Object* receiver, int, MessageData&)
{
    // The cast holds because the handler is registered for this class alone, so the receiver is a
    // MeshCollider.
    static_cast<MeshCollider*>(receiver)->DidDeleteMesh();
}
void HandleDidModifyMesh(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->DidModifyMesh();
}
} // namespace

void MeshCollider::InitializeClass()
{
    // Lets the collider react when its mesh is deleted or modified; a mesh message without a
    // handler here would go unnoticed.
    GameObject::RegisterMessageHandler(MeshCollider::GetClassIDStatic(), kDidDeleteMesh, &HandleDidDeleteMesh, 0);
    GameObject::RegisterMessageHandler(MeshCollider::GetClassIDStatic(), kDidModifyMesh, &HandleDidModifyMesh, 0);
}

void RegisterClass_MeshCollider()
{
    // Passes the class functions as callbacks, so none of them runs here; the startup code decides
    // when to call them.
    RegisterInitializeClassCallback(MeshCollider::GetClassIDStatic(), &MeshCollider::RegisterClass, &MeshCollider::InitializeClass, nullptr,
                                    &MeshCollider::CleanupClass);
}
