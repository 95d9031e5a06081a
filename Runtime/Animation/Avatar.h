#pragma once
// The avatar asset: one rig's animation-core constant (skeleton, poses, the optional human and
// root-motion chain), kept whole in a chained allocator of its own, and the path table that turns
// the skeleton's node ids back into hierarchy paths. Its users (animators) hear
// "OnDidModifyAvatar" whenever the constant is loaded or replaced.
#include <stdint.h>
#include <string.h>

#include <map>
#include <vector>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

struct MessageIdentifier;

namespace math
{
struct Axes;
}
namespace trelim
{
namespace animation
{
struct AvatarConstant;
}
} // namespace trelim

template<bool kSwap>
class StreamedBinaryRead;

// Node id to hierarchy path: the entries sorted by id in one array, their paths one after another
// in one character array (each ended by a 0), so that a table read again fills the room it has.
// Stored as a map of id to string; a stored id met twice keeps its first path.
class TOSMap
{
public:
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }
    void Clear();
    // Enters the path under the id unless the id has one already; true when entered.
    bool Insert(uint32_t id, const char* path, size_t length);
    bool Insert(uint32_t id, const char* path) { return Insert(id, path, strlen(path)); }
    bool Insert(uint32_t id, const core::string& path) { return Insert(id, path.c_str(), path.size()); }
    // The id's path, null for none.
    const char* Find(uint32_t id) const;
    // The entries in id order.
    uint32_t IdAt(size_t i) const { return m_Entries[i].id; }
    const char* PathAt(size_t i) const { return &m_Text[m_Entries[i].offset]; }
    size_t PathLengthAt(size_t i) const { return m_Entries[i].length; }
    bool operator==(const TOSMap& other) const;
    bool operator!=(const TOSMap& other) const { return !(*this == other); }

    // The stored form for the transfers that go through a map; Assign takes a map's entries.
    std::map<uint32_t, core::string> ToMap() const;
    void Assign(const std::map<uint32_t, core::string>& map);
    // The streamed readers fill the table straight from the stream, with what reading the stored
    // map and then Assign would give: a refused count leaves the table as it was.
    template<bool kSwap>
    void ReadStored(StreamedBinaryRead<kSwap>& read);

private:
    struct Entry
    {
        uint32_t id;
        uint32_t offset; // of the path in m_Text
        uint32_t length;
    };
    // Ids in stored order, kept only after the first of each, sorted.
    void SortEntries();
    // Room for a path of `length` characters and its 0 at the end of the paths.
    char* AppendPath(size_t length);
    // At least `need` characters of room.
    void GrowText(size_t need);

    std::vector<Entry> m_Entries;
    std::vector<char> m_Text; // m_TextSize of them in use
    size_t m_TextSize = 0;
};

class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject, 90, false, false)

public:
    Avatar(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Avatar() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // Gives a stored constant whose human index map is shorter than the human skeleton its full map;
    // a constant whose records do not agree is dropped with an error.
    void CheckConsistency() override;

    trelim::animation::AvatarConstant* GetAsset() { return m_Avatar; }
    const trelim::animation::AvatarConstant* GetAsset() const { return m_Avatar; }
    const TOSMap& GetTOS() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    // Holds the constant and nothing else.
    const trelim::memory::ChainedAllocator& GetAllocator() const { return m_Allocator; }
    // Copies the constant (which must not live in this avatar's allocator) as one blob and the
    // table, then tells the users.
    void SetAsset(const trelim::animation::AvatarConstant* constant, const TOSMap& table);

    // Users are held by instance id, so one destroyed without leaving is passed over.
    void AddUser(Object& user);
    void RemoveUser(Object& user);
    size_t GetUserCount() const { return m_Users.size(); }
    void NotifyObjectUsers(const MessageIdentifier& message);

    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    // By human-trait bone (0-53); a bone without a node or axes gives 0, (1, 1, 1) or the identity.
    float GetAxisLength(int humanBone) const;
    Vector3f GetLimitSign(int humanBone) const;
    Quaternionf GetPreRotation(int humanBone) const;
    Quaternionf GetPostRotation(int humanBone) const;
    // Three muscle values as the bone's rotation in its axes frame: swing about y and z after the
    // roll about x, without the pre- and post-rotations.
    Quaternionf GetZYRoll(int humanBone, const Vector3f& uvw) const;
    // The world rotation of the bone's post-rotation frame with its local roll about x taken out.
    Quaternionf GetZYPostQ(int humanBone, const Quaternionf& parentQ, const Quaternionf& q) const;

    // Index 0-6: arm twist, forearm twist, upper-leg twist, leg twist, arm stretch, leg stretch,
    // feet spacing; other indices change nothing. Users are not told.
    void SetParameter(int index, float value);
    // The muscle's axis limits on its bone, in degrees.
    void SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees);

private:
    void ResetConstant();
    // Allocates a default constant to read into, reserving what the stored size claims but never
    // more than the bytes the stream has left.
    void PrepareToRead(size_t bytesLeft);
    // The stored constant's repair and check: a failed one is released.
    void RepairLoadedConstant();
    const math::Axes* GetBoneAxes(int humanBone) const;
    math::Axes* GetBoneAxesMutable(int humanBone);

    trelim::memory::ChainedAllocator m_Allocator;
    trelim::animation::AvatarConstant* m_Avatar;
    TOSMap m_TOS;
    uint32_t m_AvatarSize;
    std::vector<int> m_Users;
};

void RegisterClass_Avatar();
