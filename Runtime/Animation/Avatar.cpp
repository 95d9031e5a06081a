#include "Runtime/Animation/Avatar.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <type_traits>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

IMPLEMENT_OBJECT_SERIALIZE(Avatar)

namespace
{
using trelim::animation::AvatarConstant;

const size_t kAvatarBlockSize = 4096;
const float kDegreesToRadians = 0.017453292f;


float Component(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void SetComponent(Vector3f& v, int i, float value) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value; }
} // namespace

void TOSMap::Clear()
{
    m_Entries.clear();
    m_TextSize = 0;
}

void TOSMap::GrowText(size_t need)
{
    // The character array only grows: a table read again writes over the room it has.
    m_Text.resize(need > 2 * m_Text.size() ? need : 2 * m_Text.size());
}

char* TOSMap::AppendPath(size_t length)
{
    const size_t need = m_TextSize + length + 1;
    if (need > m_Text.size())
        GrowText(need);
    char* path = &m_Text[m_TextSize];
    path[length] = 0;
    m_TextSize = need;
    return path;
}

bool TOSMap::Insert(uint32_t id, const char* path, size_t length)
{
    std::vector<Entry>::iterator at =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), id, [](const Entry& entry, uint32_t key) { return entry.id < key; });
    if (at != m_Entries.end() && at->id == id)
        return false;
    const Entry entry = {id, (uint32_t)m_TextSize, (uint32_t)length};
    if (length != 0)
        memcpy(AppendPath(length), path, length);
    else
        AppendPath(0);
    m_Entries.insert(at, entry);
    return true;
}

const char* TOSMap::Find(uint32_t id) const
{
    std::vector<Entry>::const_iterator at =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), id, [](const Entry& entry, uint32_t key) { return entry.id < key; });
    return at != m_Entries.end() && at->id == id ? &m_Text[at->offset] : nullptr;
}

bool TOSMap::operator==(const TOSMap& other) const
{
    if (m_Entries.size() != other.m_Entries.size())
        return false;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (IdAt(i) != other.IdAt(i) || PathLengthAt(i) != other.PathLengthAt(i) ||
            memcmp(PathAt(i), other.PathAt(i), PathLengthAt(i)) != 0)
            return false;
    return true;
}

std::map<uint32_t, core::string> TOSMap::ToMap() const
{
    std::map<uint32_t, core::string> map;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        map.emplace_hint(map.end(), IdAt(i), core::string(PathAt(i), PathLengthAt(i)));
    return map;
}

void TOSMap::Assign(const std::map<uint32_t, core::string>& map)
{
    Clear();
    for (const std::pair<const uint32_t, core::string>& entry : map)
    {
        const size_t length = entry.second.size();
        m_Entries.push_back(Entry{entry.first, (uint32_t)m_TextSize, (uint32_t)length});
        char* path = AppendPath(length);
        if (length != 0)
            memcpy(path, entry.second.c_str(), length);
    }
}

void TOSMap::SortEntries()
{
    // A stable sort keeps equal ids in stored order, so the first of them is the one kept.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.id == b.id; }),
                    m_Entries.end());
}

template<bool kSwap>
void TOSMap::ReadStored(StreamedBinaryRead<kSwap>& read)
{
    // As the map's read: an id and a string an entry (a count, the characters, padding to 4), at
    // least 5 stored bytes each; an entry the stream no longer holds reads as id 0 and no path.
    size_t count;
    if (!read.ReadContainerCount(count, 5))
        return;
    // Every entry below the count is written below, so a table read again over as many entries
    // keeps its array as it is.
    m_TextSize = 0;
    m_Entries.resize(count);
    Entry* entries = m_Entries.data();
    // Sorted when every id is above the one before (the first above -1).
    bool unsorted = false;
    int64_t previous = -1;
    size_t i = 0;

    // The entries that lie whole (padding included) in the reader's block are taken from there,
    // with the reader's checks: the string read accepts any count whose characters are in the
    // block. From the first entry that is not, the entries are read one field at a time.
    const size_t words = read.GetCachedReader().GetBytesInBlock() / 4;
    if (const uint8_t* stored = read.PeekAlignedWords(words))
    {
        const size_t available = 4 * words;
        size_t at = 0;
        size_t used = m_TextSize;
        char* text = m_Text.data();
        size_t room = m_Text.size();
        for (; i < count && available - at >= 8; ++i)
        {
            uint32_t id, length;
            memcpy(&id, stored + at, 4);
            memcpy(&length, stored + at + 4, 4);
            if (kSwap)
            {
                SwapEndianBytes(id);
                SwapEndianBytes(length);
            }
            // `available` and `at` are whole words, so characters that fit have their padding too.
            if (length > available - at - 8)
                break;
            if (used + length + 1 > room)
            {
                GrowText(used + length + 1);
                text = m_Text.data();
                room = m_Text.size();
            }
            memcpy(text + used, stored + at + 8, length);
            text[used + length] = 0;
            entries[i] = Entry{id, (uint32_t)used, length};
            used += length + 1;
            unsorted |= (int64_t)id <= previous;
            previous = id;
            at += 8 + (((size_t)length + 3) & ~(size_t)3);
        }
        m_TextSize = used;
        read.PassWords(at / 4);
    }

    for (; i < count; ++i)
    {
        uint32_t id;
        read.Transfer(id, "first");
        size_t length = 0;
        const uint8_t* characters = nullptr;
        if (!read.TakeStringCharacters(length, characters))
            length = 0;
        const size_t offset = m_TextSize;
        char* path = AppendPath(length);
        if (length != 0)
        {
            if (characters != nullptr)
                memcpy(path, characters, length);
            else
                read.ReadDirect(path, length);
        }
        read.Align();
        entries[i] = Entry{id, (uint32_t)offset, (uint32_t)length};
        unsorted |= (int64_t)id <= previous;
        previous = id;
    }
    if (unsorted)
        SortEntries();
}

template void TOSMap::ReadStored<false>(StreamedBinaryRead<false>& read);
template void TOSMap::ReadStored<true>(StreamedBinaryRead<true>& read);

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(kAvatarBlockSize), m_Avatar(nullptr), m_AvatarSize(0)
{
}

Avatar::~Avatar()
{
    m_Users.clear();
    m_TOS.Clear();
    ResetConstant();
}

void Avatar::ResetConstant()
{
    m_Allocator.Reset();
    m_Avatar = nullptr;
}

void Avatar::PrepareToRead(size_t bytesLeft)
{
    // The in-memory layout (aligned transforms, an offset beside every count) is never twice the stored one.
    // An avatar read again into room it already has keeps its block.
    m_Avatar = nullptr;
    m_Allocator.Rewind(BoundedConstantReserve(m_AvatarSize, bytesLeft, 2));
    m_Avatar = trelim::memory::Construct<AvatarConstant>(m_Allocator);
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if (transfer.IsReading())
    {
        PrepareToRead(GetTransferBytesLeft(transfer));
        // The constant's arrays are read through the avatar's own allocator.
        void* callerData = transfer.GetUserData();
        SetTransferUserData(transfer, static_cast<trelim::memory::Allocator*>(&m_Allocator));
        transfer.Transfer(*m_Avatar, "m_Avatar");
        SetTransferUserData(transfer, callerData);
        if (TransferReadFailed(transfer))
            ResetConstant();
    }
    else if (m_Avatar != nullptr)
    {
        transfer.Transfer(*m_Avatar, "m_Avatar");
    }
    else
    {
        // An empty avatar writes (and declares) a default constant; it stays empty itself.
        AvatarConstant none;
        transfer.Transfer(none, "m_Avatar");
    }
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false> >::value ||
                  std::is_same<TransferFunction, StreamedBinaryRead<true> >::value)
    {
        m_TOS.ReadStored(transfer);
    }
    else
    {
        // Every other transfer sees the stored map; a reader starts from the table's entries, as
        // a read of a map the table was would.
        std::map<uint32_t, core::string> stored = m_TOS.ToMap();
        transfer.Transfer(stored, "m_TOS");
        if (transfer.IsReading())
            m_TOS.Assign(stored);
    }
    if (transfer.IsReading())
        RepairLoadedConstant();
}

void Avatar::RepairLoadedConstant()
{
    if (m_Avatar == nullptr)
        return;
    AvatarConstant& constant = *m_Avatar;
    // A short index map is rebuilt, only between skeletons whose own records hold together (the
    // counts compared first: a whole map needs no walk over the skeletons here).
    if (constant.isHuman() && constant.m_HumanSkeletonIndexCount != constant.m_Human->m_Skeleton->m_Count &&
        !constant.m_AvatarSkeleton.IsNull() && IsValidSkeleton(*constant.m_AvatarSkeleton) &&
        IsValidSkeleton(*constant.m_Human->m_Skeleton))
    {
        const uint32_t count = constant.m_Human->m_Skeleton->m_Count;
        int32_t* indices = static_cast<int32_t*>(m_Allocator.Allocate(count * sizeof(int32_t), 4));
        if (indices != nullptr)
        {
            memset(indices, 0, count * sizeof(int32_t));
            trelim::skeleton::SkeletonBuildIndexArray(indices, *constant.m_Human->m_Skeleton, *constant.m_AvatarSkeleton);
            constant.m_HumanSkeletonIndexArray = indices;
            constant.m_HumanSkeletonIndexCount = count;
        }
    }
    if (!trelim::animation::IsValidAvatarConstant(constant))
    {
        DebugStringToFile(Format("Avatar '%s': its stored constant does not hold together and is not used", GetName()), 0, __FILE__,
                          __LINE__, kLogModeError, GetInstanceID());
        ResetConstant();
    }
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    RepairLoadedConstant();
}

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyAvatar);
}

void Avatar::MainThreadCleanup()
{
    NotifyObjectUsers(kDidModifyAvatar);
    Super::MainThreadCleanup();
}

void Avatar::SetAsset(const AvatarConstant* constant, const TOSMap& table)
{
    ResetConstant();
    m_AvatarSize = 0;
    if (constant != nullptr)
    {
        size_t size = 0;
        m_Avatar = CopyBlob(*const_cast<AvatarConstant*>(constant), m_Allocator, size);
        m_AvatarSize = (uint32_t)size;
    }
    if (&table != &m_TOS)
        m_TOS = table;
    NotifyObjectUsers(kDidModifyAvatar);
}

void Avatar::AddUser(Object& user)
{
    const int id = user.GetInstanceID();
    if (std::find(m_Users.begin(), m_Users.end(), id) == m_Users.end())
        m_Users.push_back(id);
}

void Avatar::RemoveUser(Object& user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), user.GetInstanceID()), m_Users.end());
}

void Avatar::NotifyObjectUsers(const MessageIdentifier& message)
{
    // A receiver may leave (or join) the list: deliver to the users as they were.
    const std::vector<int> users = m_Users;
    for (int id : users)
    {
        Object* user = Object::IDToPointer(id);
        if (user == nullptr)
            continue;
        MessageData data;
        data.SetPointer(this, GetClassIDStatic());
        SendMessageDirect(*user, message, data);
    }
}

bool Avatar::IsHuman() const { return m_Avatar != nullptr && m_Avatar->isHuman(); }

bool Avatar::HasRootMotion() const { return m_Avatar != nullptr && m_Avatar->m_RootMotionBoneIndex != -1; }

float Avatar::GetHumanScale() const { return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f; }

float Avatar::GetLeftFeetBottomHeight() const { return IsHuman() ? trelim::human::HumanGetFootHeight(m_Avatar->m_Human.Get(), true) : 0.0f; }

float Avatar::GetRightFeetBottomHeight() const
{
    return IsHuman() ? trelim::human::HumanGetFootHeight(m_Avatar->m_Human.Get(), false) : 0.0f;
}

const math::Axes* Avatar::GetBoneAxes(int humanBone) const
{
    const int node = HumanTrait::GetBoneId(*this, humanBone);
    if (node < 0)
        return nullptr;
    const trelim::skeleton::Skeleton& skeleton = *m_Avatar->m_Human->m_Skeleton;
    if ((uint32_t)node >= skeleton.m_Count)
        return nullptr;
    const int axes = skeleton.m_Node[node].m_AxesId;
    if (axes < 0 || (uint32_t)axes >= skeleton.m_AxesCount)
        return nullptr;
    return &skeleton.m_AxesArray[axes];
}

math::Axes* Avatar::GetBoneAxesMutable(int humanBone) { return const_cast<math::Axes*>(GetBoneAxes(humanBone)); }

float Avatar::GetAxisLength(int humanBone) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Vector3f Avatar::GetLimitSign(int humanBone) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    return axes != nullptr ? Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z) : Vector3f(1.0f, 1.0f, 1.0f);
}

Quaternionf Avatar::GetPreRotation(int humanBone) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    return axes != nullptr ? math::normalizeOrIdentity(axes->m_PreQ) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternionf Avatar::GetPostRotation(int humanBone) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    return axes != nullptr ? math::normalizeOrIdentity(axes->m_PostQ) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternionf Avatar::GetZYRoll(int humanBone, const Vector3f& uvw) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Every component is set below; the compiler cannot see that at every optimisation level.
    Vector3f v(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float angle = math::dofToAngle(Component(uvw, i), Component(axes->m_Limit.m_Min, i), Component(axes->m_Limit.m_Max, i));
        const float t = math::fastTanHalf(angle);
        SetComponent(v, i, Component(axes->m_Sgn, i) < 0.0f ? -t : t);
    }
    // The swing (0, v.y, v.z, 1) after the roll (v.x, 0, 0, 1).
    const Quaternionf q(v.x, v.y + v.x * v.z, v.z - v.x * v.y, 1.0f);
    return math::normalizeOrIdentity(math::normalizeOrIdentity(q));
}

Quaternionf Avatar::GetZYPostQ(int humanBone, const Quaternionf& parentQ, const Quaternionf& q) const
{
    const math::Axes* axes = GetBoneAxes(humanBone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // The bone alone, as a one-node skeleton over a copy of its axes, through the degree-of-freedom
    // passes the evaluation uses.
    math::Axes bone = *axes;
    trelim::skeleton::Node node;
    node.m_ParentId = -1;
    node.m_AxesId = 0;
    trelim::skeleton::Skeleton skeleton;
    skeleton.m_Count = 1;
    skeleton.m_Node = &node;
    skeleton.m_AxesCount = 1;
    skeleton.m_AxesArray = &bone;
    math::trsX local;
    local.q = math::normalizeOrIdentity(Conjugate(parentQ) * q);
    trelim::skeleton::SkeletonPose pose;
    pose.m_Count = 1;
    pose.m_X = &local;
    const math::_float4 values = trelim::skeleton::SkeletonGetDoF(skeleton, pose, 0);
    trelim::skeleton::SkeletonSetDoF(skeleton, pose, Vector3f(0.0f, values.y, values.z), 0);
    return math::normalizeOrIdentity(parentQ * local.q * axes->m_PostQ);
}

void Avatar::SetParameter(int index, float value)
{
    if (!IsValid() || m_Avatar->m_Human.IsNull())
        return;
    trelim::human::Human& human = *m_Avatar->m_Human;
    float* const parameters[] = {&human.m_ArmTwist, &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                                 &human.m_ArmStretch, &human.m_LegStretch, &human.m_FeetSpacing};
    if (index >= 0 && index < (int)(sizeof(parameters) / sizeof(parameters[0])))
        *parameters[index] = value;
}

void Avatar::SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees)
{
    const int bone = HumanTrait::BoneFromMuscle(muscle);
    math::Axes* axes = GetBoneAxesMutable(bone);
    if (axes == nullptr)
        return;
    for (int dof = 0; dof < 3; ++dof)
    {
        if (HumanTrait::MuscleFromBone(bone, dof) != muscle)
            continue;
        SetComponent(axes->m_Limit.m_Min, dof, minDegrees * kDegreesToRadians);
        SetComponent(axes->m_Limit.m_Max, dof, maxDegrees * kDegreesToRadians);
        return;
    }
}

void RegisterClass_Avatar()
{
    // The human-trait name lists come and go with the animation classes.
    RegisterInitializeClassCallback(Avatar::GetClassIDStatic(), &Avatar::RegisterClass, &HumanTrait::InitializeClass, nullptr,
                                    &HumanTrait::CleanupClass);
}
