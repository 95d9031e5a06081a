/*
 * Keeps a billboard's shape in a counted block that is copied on write, and tells the linked
 * renderers when its bounds may have changed. Setters, Reset and reading all go through
 * UnshareData before they write, so whoever holds a block from AcquireBillboardData goes on seeing
 * the old values. Renderers join through nodes they supply, and these are messaged on a size
 * change, after loading and at cleanup.
 */
#include "Runtime/Sprites/Billboards/BillboardAsset.h"

#include <algorithm>

#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"

IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)

SharedBillboardData::SharedBillboardData(MemLabelIdentifier inLabel)
    : refCount(1), label(inLabel), width(0), height(0), bottom(0), imageTexCoords(inLabel), vertices(inLabel), indices(inLabel)
{
}

// The copy starts with a count of 1 for its creator, whatever the source's count, and its arrays
// get storage of their own under the same label.
SharedBillboardData::SharedBillboardData(const SharedBillboardData& other)
    : refCount(1), label(other.label), width(other.width), height(other.height), bottom(other.bottom),
      imageTexCoords(other.label), vertices(other.label), indices(other.label)
{
    imageTexCoords.assign(other.imageTexCoords.begin(), other.imageTexCoords.end());
    vertices.assign(other.vertices.begin(), other.vertices.end());
    indices.assign(other.indices.begin(), other.indices.end());
}

SharedBillboardData* SharedBillboardData::Create(MemLabelIdentifier label)
{
    return OSTRA_NEW(SharedBillboardData, label)(label);
}

void SharedBillboardData::Release() const
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (const_cast<std::atomic<int32_t>&>(refCount).fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        SharedBillboardData* self = const_cast<SharedBillboardData*>(this);
        // Copied out first, because the label lives in the object being destroyed.
        const MemLabelIdentifier freeLabel = label;
        OSTRA_DELETE(self, freeLabel);
    }
}

// Vertices and indices are set separately and may disagree in between, so each index is checked: 4
// vertices allow 0 to 3.
bool SharedBillboardData::IsDrawable() const
{
    if (vertices.empty() || indices.empty())
        return false;
    const size_t count = vertices.size();
    for (uint16_t index : indices)
        if (index >= count)
            return false;
    return true;
}

BillboardAsset::BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(SharedBillboardData::Create(label))
{
}

BillboardAsset::~BillboardAsset()
{
    m_Data->Release();
}

// A count of 1 means that only this asset holds the block, which can then be written in place.
// Otherwise the asset moves to a copy, so references to the old block or its arrays must not be
// kept across this call.
void BillboardAsset::UnshareData()
{
    if (m_Data->GetRefCount() == 1)
        return;
    // Copied while the asset still holds its reference; once that is released, another holder
    // could free the source.
    SharedBillboardData* copy = OSTRA_NEW(SharedBillboardData, m_Data->label)(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

// The caller owes one Release. Until then the raised count makes the asset's next write go to a
// new block.
SharedBillboardData* BillboardAsset::AcquireBillboardData() const
{
    m_Data->AddRef();
    return m_Data;
}

void BillboardAsset::Reset()
{
    Super::Reset();
    UnshareData();
    m_Data->width = m_Data->height = m_Data->bottom = 0.0f;
    m_Data->imageTexCoords.clear();
    m_Data->vertices.clear();
    m_Data->indices.clear();
}

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Must come before the reference below is taken, since unsharing may replace m_Data.
    if (transfer.IsReading())
        UnshareData();
    SharedBillboardData& data = *m_Data;
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.bottom, "bottom");
    transfer.Transfer(data.height, "height");
    transfer.Transfer(data.imageTexCoords, "imageTexCoords");
    if (transfer.IsOldVersion(1))
    {
        // Version 1 kept a rotated flag beside each image; the rectangles now carry it as a sign.
        dynamic_array<uint8_t> rotated(kMemTempAlloc);
        transfer.Transfer(rotated, "rotated");
        // The two stored arrays may differ in length; images without a flag stay as they are.
        const size_t n = std::min(rotated.size(), data.imageTexCoords.size());
        for (size_t i = 0; i < n; ++i)
            if (rotated[i] != 0)
            {
                // A flagged (0.1, 0.2, 0.25, 0.5) becomes (0.1, 0.2, -0.25, -0.5).
                data.imageTexCoords[i].z = -data.imageTexCoords[i].z;
                data.imageTexCoords[i].w = -data.imageTexCoords[i].w;
            }
    }
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    // An odd number of 16-bit indices can end off the alignment boundary, so the stream is padded
    // before the material.
    transfer.Align();
    transfer.Transfer(m_Material, "material");
    if (transfer.IsReading())
        DropBadTriangles();
}

void BillboardAsset::DropBadTriangles()
{
    // Compacts in place: kept never passes t, so nothing is overwritten before it is read. With 4
    // vertices, indices 0 1 2 2 3 4 shrink to 0 1 2, because the second triangle names vertex 4.
    // One or two leftover indices at the end are cut as well.
    dynamic_array<uint16_t>& indices = m_Data->indices;
    const size_t vertexCount = m_Data->vertices.size();
    size_t kept = 0;
    for (size_t t = 0; t + 3 <= indices.size(); t += 3)
    {
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
            continue;
        indices[kept++] = indices[t];
        indices[kept++] = indices[t + 1];
        indices[kept++] = indices[t + 2];
    }
    indices.resize_uninitialized(kept);
}

void BillboardAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have replaced the size without going through the setters, so the users are told
    // here.
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::MainThreadCleanup()
{
    // Sent while the users are still linked and the data is intact. The loop then unlinks those
    // that did not leave by themselves, and ends because each removal moves the head's next
    // pointer on.
    NotifyObjectUsers(kDidDeleteBillboard);
    while (m_Users.next != nullptr)
        RemoveUser(*m_Users.next);
    // The block itself goes with the object: its getters stay valid until then.
    Super::MainThreadCleanup();
}

// Shared by the three size setters, with the field passed as a member pointer. The exact
// comparison comes first, so an equal value costs neither a block copy nor a message.
void BillboardAsset::SetSize(float SharedBillboardData::*field, float value)
{
    if ((*m_Data).*field == value)
        return;
    UnshareData();
    (*m_Data).*field = value;
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::SetWidth(float width)
{
    SetSize(&SharedBillboardData::width, width);
}

void BillboardAsset::SetHeight(float height)
{
    SetSize(&SharedBillboardData::height, height);
}

void BillboardAsset::SetBottom(float bottom)
{
    SetSize(&SharedBillboardData::bottom, bottom);
}

void BillboardAsset::SetImages(const dynamic_array<Vector4f>& images)
{
    // Given the asset's own array, assign could read from the storage it is writing, and the
    // contents already match.
    if (&images == &m_Data->imageTexCoords)
        return;
    UnshareData();
    m_Data->imageTexCoords.assign(images.begin(), images.end());
}

void BillboardAsset::SetVertices(const dynamic_array<Vector2f>& vertices)
{
    if (&vertices == &m_Data->vertices)
        return;
    UnshareData();
    m_Data->vertices.assign(vertices.begin(), vertices.end());
}

void BillboardAsset::SetIndices(const dynamic_array<uint16_t>& indices)
{
    if (&indices == &m_Data->indices)
        return;
    UnshareData();
    m_Data->indices.assign(indices.begin(), indices.end());
}

AABB BillboardAsset::GetBounds() const
{
    const SharedBillboardData& d = *m_Data;
    // Width 4, height 10 and bottom -1 give centre y 4 and extent (2, 5, 2), so y runs from -1 to
    // 9. Width doubles as depth because the cut-out turns to face the camera.
    return AABB(Vector3f(0.0f, d.bottom + d.height * 0.5f, 0.0f), Vector3f(d.width * 0.5f, d.height * 0.5f, d.width * 0.5f));
}

void BillboardAsset::AddUser(BillboardUserNode& node)
{
    // Unlinks the node from whatever list it is in, so adding it twice or moving it from another
    // asset leaves no stale links.
    RemoveUser(node);
    node.previous = &m_Users;
    node.next = m_Users.next;
    if (m_Users.next != nullptr)
        m_Users.next->previous = &node;
    // New users go to the front, so the latest one added is notified first.
    m_Users.next = &node;
}

void BillboardAsset::RemoveUser(BillboardUserNode& node)
{
    // The list head is itself a node, so a linked node has a non-null previous even when it is
    // first. Removal therefore needs no special case for the front and no asset pointer, and
    // removing twice does nothing.
    if (!node.IsInList())
        return;
    node.previous->next = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

void BillboardAsset::NotifyObjectUsers(const MessageIdentifier& message)
{
    // A handler may unlink its own node, but the node after it must stay linked, as the walk
    // already holds that pointer.
    for (BillboardUserNode* node = m_Users.next; node != nullptr;)
    {
        BillboardUserNode* next = node->next; // a user may leave the list
        MessageData data;
        data.SetPointer(this, kClassID_BillboardAsset);
        if (node->user != nullptr)
            SendMessageDirect(*node->user, message, data);
        node = next;
    }
}

void RegisterClass_BillboardAsset()
{
    RegisterInitializeClassCallback(BillboardAsset::GetClassIDStatic(), &BillboardAsset::RegisterClass, nullptr, nullptr, nullptr);
}
