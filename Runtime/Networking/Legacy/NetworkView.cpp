/*
 * Replicates the state of one observed component between network peers. Send walks the manager's
 * player list, separates players that already hold a first full state from those that do not, and
 * has Pack write a header and the component's values for each group; Unpack feeds a received body
 * through matching serializers back into the component. With delta compression each end keeps the
 * last whole state as a baseline, so both must advance it in step. A view joins the NetworkManager
 * lazily, and its list flags record what must be undone before it goes away. Per-player scope and
 * initial-state flags are indexed by the player's initIndex, not by player ID.
 */
#include "Runtime/ObjectModel/Objects/InlineStack.h"
#include "Runtime/Networking/Legacy/NetworkView.h"

#include <cstdio>

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/Foundation/Startup/AnimationStateNetworkInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

namespace
{
void LogDirect(const Object* context, int mode, const char* text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// The class IDs of the components a view can observe without a script; the physics and animation
// classes live in modules above this library and are reached through their interfaces only.
bool IsOfClass(const Object* object, int classID)
{
    // A null object matches no class, and a derived class matches its base's ID, so callers can
    // test without a null check of their own.
    return object != nullptr && object->IsDerivedFrom(classID);
}
} // namespace

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

NetworkView::~NetworkView()
{
    // Does nothing if MainThreadCleanup has already left m_Manager null; otherwise the manager
    // would keep a pointer to a dead view.
    LeaveLists(true);
}

// Just the sync mode, the observed component and the view ID are transferred here. Group, scope,
// owner address and the delta baselines are runtime state and are not written.
template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

// Asking for the manager has a side effect: the first successful call also puts the view in the
// manager's kAllViews list. The result is still null while no manager exists, so callers must
// check it.
NetworkManager* NetworkView::JoinedManager()
{
    if (m_Manager == nullptr)
        SetManager(GetNetworkManagerPtr());
    return m_Manager;
}

// The first manager wins. A later call is ignored until LeaveLists(true) has cleared m_Manager,
// which keeps the view from being listed with two managers at once.
void NetworkView::SetManager(NetworkManager* manager)
{
    if (m_Manager != nullptr || manager == nullptr)
        return;
    m_Manager = manager;
    // Listed at once: a manager going away tells every view that holds it.
    manager->AddView(this, NetworkManager::kAllViews);
    m_InAllList = true;
}

// Each flag mirrors membership in one manager list, so RemoveView is called just for lists the
// view is in and repeated calls are harmless. With all false, the view stays in kAllViews and
// keeps its manager, ready to be listed again by AddToManager.
void NetworkView::LeaveLists(bool all)
{
    if (m_Manager == nullptr)
        return;
    if (m_InSyncList)
        m_Manager->RemoveView(this, NetworkManager::kSyncViews);
    if (m_InNonSyncList)
        m_Manager->RemoveView(this, NetworkManager::kNonSyncViews);
    m_InSyncList = m_InNonSyncList = false;
    if (all)
    {
        if (m_InAllList)
            m_Manager->RemoveView(this, NetworkManager::kAllViews);
        m_InAllList = false;
        // Cleared last because the removals above go through it; once null, SetManager accepts a
        // manager again.
        m_Manager = nullptr;
    }
}

void NetworkView::MainThreadCleanup()
{
    // The lists are left before the base class cleans up, so the manager no longer holds the view
    // by then.
    LeaveLists(true);
    Super::MainThreadCleanup();
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (NetworkManager* manager = JoinedManager())
    {
        // The view joins the manager whatever the mode; the level prefix is replaced only when bit
        // 0 of mode is set and the ID is a scene ID. Other IDs keep their value.
        if ((mode & 1) != 0 && m_ViewID.IsSceneID())
            m_ViewID.ReplaceLevelPrefix((uint32_t)manager->GetLevelPrefix());
    }
}

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that is already set survives a reset; only an empty one falls back to
    // the object's own Transform, and it stays empty if there is no GameObject.
    if (m_Observed.IsNull())
        if (GameObject* go = GetGameObjectPtr())
            m_Observed = PPtr<Ostra::Component>(go->QueryComponentTransform());
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = JoinedManager();
    if (manager == nullptr)
        return;
    // Leaving first makes this call repeatable: after a change of m_StateSynchronization the view
    // moves between the sync and non-sync lists instead of ending up in both. For example, going
    // from kStateSyncOff to a synced mode removes it from kNonSyncViews and adds it to kSyncViews.
    LeaveLists(false);
    const bool synced = m_StateSynchronization != kStateSyncOff;
    manager->AddView(this, synced ? NetworkManager::kSyncViews : NetworkManager::kNonSyncViews);
    (synced ? m_InSyncList : m_InNonSyncList) = true;
}

void NetworkView::RemoveFromManager()
{
    // Membership in kAllViews is kept, so the manager can still tell this view when it goes away.
    LeaveLists(false);
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               id.ToString().c_str());
    // The owner is worked out afresh from the new ID. It stays at the default address when there
    // is no manager, when the server finds no player entry for the ID's owner, or when a
    // non-server did not allocate the ID itself.
    m_OwnerAddress = SystemAddress();
    NetworkManager* manager = JoinedManager();
    if (manager != nullptr)
    {
        if (manager->WasViewIdAllocatedByMe(id))
            m_OwnerAddress = manager->GetOwnAddress();
        else if (manager->IsServer())
            if (const NetworkPlayerEntry* player = manager->GetPlayerEntry(manager->GetNetworkViewIDOwner(id)))
                m_OwnerAddress = player->address;
        // Growth keeps existing choices and puts new slots in scope. With scope {true, false} and
        // 4 init slots the result is {true, false, true, true}.
        if (m_Scope.size() < manager->GetInitIndexSlots())
            m_Scope.resize(manager->GetInitIndexSlots(), true);
    }
    m_ViewID = id;
}

void NetworkView::SetGroup(unsigned group)
{
    // The parameter is unsigned, so a negative argument wraps to a large number and is refused
    // here too. A refused call leaves m_Group as it was.
    if (group > 31)
    {
        LogDirect(this, kLogModeError, "Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetObserved(Ostra::Component* component)
{
    m_Observed = PPtr<Ostra::Component>(component);
}

// The stored reference is resolved at each call and can come back null once the component is gone,
// which is why Pack and Unpack both test the result.
Ostra::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

// Records whether the player in this slot has been given a full state. The vector grows only for
// true, because a slot past the end already reads as false. Setting index 3 on an empty vector
// gives {false, false, false, true}.
void NetworkView::SetInitState(int index, bool flag)
{
    if (index < 0)
        return;
    if ((size_t)index < m_InitState.size())
    {
        m_InitState[(size_t)index] = flag;
        NetworkInfo(this, "Initial state being sent to index %d", index);
    }
    else if (flag)
    {
        m_InitState.resize((size_t)index + 1, false);
        m_InitState[(size_t)index] = true;
    }
}

// Negative and unknown slots count as not initialised, so Send gives such a player the full state
// first.
bool NetworkView::GetInitStateStatus(int index) const
{
    return index >= 0 && (size_t)index < m_InitState.size() && m_InitState[(size_t)index];
}

void NetworkView::ClearInitStateAndOwner()
{
    // With the flags gone, the next Send treats each addressee as new and sends the full state
    // again. Scope is left alone.
    m_InitState.clear();
    m_OwnerAddress = SystemAddress();
}

// Unlike SetInitState, a slot past the end is created for false as well, since CheckScope would
// otherwise take the missing slot as in scope. Slots added below index are filled with false.
void NetworkView::SetScope(int index, bool flag)
{
    if (index < 0)
        return;
    const std::string id = m_ViewID.ToString();
    if ((size_t)index < m_Scope.size())
    {
        m_Scope[(size_t)index] = flag;
        NetworkInfo(this, "Scope index %d is now %s scope for %s", index, flag ? "in" : "out of", id.c_str());
    }
    else
    {
        m_Scope.resize((size_t)index + 1, false);
        m_Scope[(size_t)index] = flag;
        NetworkInfo(this, "New scope index %d is now %s scope for %s", index, flag ? "in" : "out of", id.c_str());
    }
}

// Not a pure query: a slot seen for the first time is created as in scope, which also makes the
// final read stay in range. A negative index is out of scope and creates nothing.
bool NetworkView::CheckScope(int index)
{
    if (index < 0)
        return false;
    if ((size_t)index >= m_Scope.size())
        SetScope(index, true);
    return m_Scope[(size_t)index];
}

// Translates a player ID into the slot used by m_Scope. An unknown player, or one whose initIndex
// is -1, has no slot yet, so nothing is changed and false is returned.
bool NetworkView::SetPlayerScope(int playerID, bool flag)
{
    NetworkManager* manager = JoinedManager();
    const NetworkPlayerEntry* player = manager != nullptr ? manager->GetPlayerEntry(playerID) : nullptr;
    if (player != nullptr && player->initIndex != -1)
    {
        SetScope(player->initIndex, flag);
        return true;
    }
    NetworkError(this, "Player index %d not found when setting scope in network view %s", playerID,
                 m_ViewID.ToString().c_str());
    return false;
}

namespace
{
// Every view's send packs into one stream of the thread; a send that starts while it is taken (a
// script serializer sending again) packs into one of its own.
struct StateStream
{
    StateStream() : shared(!t_Taken)
    {
        if (shared)
            t_Taken = true;
    }
    ~StateStream()
    {
        // Only the instance that took the shared stream releases it. If a nested one did, a
        // further send could overwrite the packet the outer send is still working on.
        if (shared)
            t_Taken = false;
    }
    // A copy would run the destructor twice and release the shared stream too early.
    StateStream(const StateStream&) = delete;
    StateStream& operator=(const StateStream&) = delete;
    RakNet::BitStream& Get() { return shared ? t_Stream : own; }

    bool shared;
    RakNet::BitStream own;
    static thread_local RakNet::BitStream t_Stream;
    static thread_local bool t_Taken;
};
thread_local RakNet::BitStream StateStream::t_Stream;
thread_local bool StateStream::t_Taken = false;
} // namespace

// With broadcast on, address is the one player to leave out; with it off, address is the sole
// target. For players A, B and C and address B, a server's broadcast considers A and C, and a
// direct send considers B.
void NetworkView::Send(const SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = JoinedManager();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    // A step's addressees: a few players on the stack, more on the heap.
    InlineStack<SystemAddress, 8> updates, initial;
    const std::vector<NetworkPlayerEntry>& players = manager->GetPlayerList();
    for (size_t i = 0; i < players.size(); ++i)
    {
        // A log entry below may reach a script: the entry's fields are taken first.
        const SystemAddress playerAddress = players[i].address;
        const int initIndex = players[i].initIndex;
        const bool disconnecting = players[i].isDisconnecting;
        // A client skips the address and group tests, but disconnecting and scope still apply to
        // it below.
        const bool addressed = manager->IsClient() ||
                               ((broadcast ? playerAddress != address : playerAddress == address) &&
                                manager->MaySendToPlayer(playerAddress, (int)m_Group));
        // CheckScope comes last because it can create a scope slot; players ruled out earlier do
        // not get one.
        if (!addressed || disconnecting || !CheckScope(initIndex))
            continue;
        if (GetInitStateStatus(initIndex))
            updates.push_back(playerAddress);
        else
        {
            initial.push_back(playerAddress);
            // Marked when queued, so from the next step on this player is among the updates.
            SetInitState(initIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
    StateStream packed;
    RakNet::BitStream& stream = packed.Get();
    // The new record reuses the buffer of the one before last; a nested send finds it taken.
    std::vector<char> state;
    state.swap(m_SpareState);
    state.clear();
    // A script's serializer may destroy this view (or its object): nothing of it is touched after.
    const int self = GetInstanceID();
    // Updates go before initial states because they are deltas against m_LastSentState, which the
    // initial branch replaces.
    if (!updates.empty())
    {
        const bool changed = Pack(stream, delta ? &state : nullptr, delta ? m_LastSentState.data() : nullptr,
                                  delta ? (int)m_LastSentState.size() : 0, kMsgViewState);
        // The lookup uses the ID saved in a local, so it reads nothing from a view that may be
        // gone. On return, the destructor of packed still frees the shared stream.
        if (Object::IDToPointer(self) != this)
            return;
        if (changed)
        {
            // A delta builds on the one before it, so it must arrive, and in order. Without deltas
            // each packet stands alone, and a lost or late one can be dropped in favour of the
            // next.
            for (size_t i = 0; i < updates.size(); ++i)
                if (!manager->SendToAddress(stream, delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, updates[i]))
                    NetworkError(this, "Failed to send state update");
            if (IsNetworkLogged(this, kNetworkLogDetail))
                NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
            // The baseline moves on only when something was sent; after an unchanged state it
            // still matches what receivers hold.
            if (delta)
                m_LastSentState.swap(state);
        }
    }
    if (!initial.empty())
    {
        // After the update branch this buffer holds either the old baseline or an unsent record,
        // and neither may leak into the full state.
        state.clear();
        // No baseline is given because these players have none yet. The result is not consulted: a
        // newcomer needs the state even if nothing has moved.
        Pack(stream, delta ? &state : nullptr, nullptr, 0, kMsgViewStateFull);
        if (Object::IDToPointer(self) != this)
            return;
        for (size_t i = 0; i < initial.size(); ++i)
            if (!manager->SendToAddress(stream, RELIABLE_ORDERED, initial[i]))
                NetworkError(this, "Failed to send initial update");
        if (IsNetworkLogged(this, kNetworkLogDetail))
            NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                       broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        if (delta)
            m_LastSentState.swap(state);
    }
    state.clear();
    m_SpareState.swap(state);
}

// Writes the header and then the observed component's values. Returns whether there is a change
// worth sending; the header is in the stream even when the result is false.
bool NetworkView::Pack(RakNet::BitStream& stream, std::vector<char>* newState, const char* baseline, int baselineSize,
                       unsigned char messageID)
{
    stream.Reset();
    NetworkManager* manager = JoinedManager();
    // RakNet expects the timestamp ID as the first byte with the time directly after it, so the
    // real message ID has to follow them.
    stream.Write((unsigned char)ID_TIMESTAMP);
    stream.Write((uint64_t)(manager != nullptr ? manager->GetTimestamp() : RakNet::GetTime()));
    stream.Write(messageID);
    m_ViewID.Write(stream);

    Ostra::Component* observed = GetObserved();
    if (observed == nullptr)
        return false;
    BitstreamPacker packer(stream, newState, baseline, baselineSize, false);
    // The class tests mirror those in Unpack, in the same order, so that a given class is written
    // and read by matching serializers. A new class needs a branch in both.
    if (IsOfClass(observed, kClassID_Rigidbody))
        return SerializeRigidbody(reinterpret_cast<Rigidbody&>(*observed), packer);
    if (IsOfClass(observed, kClassID_Transform))
        return PackTransform(static_cast<Transform&>(*observed), packer);
    if (IsOfClass(observed, kClassID_Animation))
        return SerializeAnimation(reinterpret_cast<Animation&>(*observed), packer);
    if (IsOfClass(observed, kClassID_DavaVurudirov))
    {
        NetworkMessageInfo info;
        // Only the view ID is filled in when sending; on receipt the script gets the info that
        // came with the message.
        info.viewID = m_ViewID;
        return SerializeMono(static_cast<Behaviour&>(*observed), packer, info);
    }
    NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                 observed->GetClassName());
    return false;
}

// Expects the header to have been consumed already: reading starts at the component's values, and
// the message ID arrives as an argument.
void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID)
{
    const bool delta = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
    if (messageID == kMsgViewStateFull)
    {
        m_InitialStateReceived = true;
        // A full state is packed without a baseline, so it must be read without one too; an old
        // record left here would be mixed into the values.
        m_LastReceivedState.clear();
    }
    else if (delta && !m_InitialStateReceived)
    {
        NetworkError(this,
                     "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    std::vector<char> state;
    // The packer reads from m_LastReceivedState while filling state, so the old record is kept
    // intact until the swap at the end.
    BitstreamPacker packer(stream, delta ? &state : nullptr, delta ? m_LastReceivedState.data() : nullptr,
                           delta ? (int)m_LastReceivedState.size() : 0, true);
    // A script's serializer may destroy this view (or its object): nothing of it is touched after.
    const int self = GetInstanceID();
    Ostra::Component* observed = GetObserved();
    if (observed == nullptr)
        LogDirect(this, kLogModeLog,
                  "Receiving state for an object whose network view exists but the observed object no longer exists");
    else if (IsOfClass(observed, kClassID_Rigidbody))
        SerializeRigidbody(reinterpret_cast<Rigidbody&>(*observed), packer);
    else if (IsOfClass(observed, kClassID_Transform))
        UnpackTransform(static_cast<Transform&>(*observed), packer);
    else if (IsOfClass(observed, kClassID_Animation))
        SerializeAnimation(reinterpret_cast<Animation&>(*observed), packer);
    else if (IsOfClass(observed, kClassID_DavaVurudirov))
        SerializeMono(static_cast<Behaviour&>(*observed), packer, info);
    else
        LogDirect(this, kLogModeError,
                  "Network View synchronization error. Received packet but the observed class is not supported as a "
                  "synchronization type");
    if (Object::IDToPointer(self) != this)
        return;
    NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // A state cut short is not a baseline: the next delta would be read against garbage.
    if (packer.HasReadOK())
        m_LastReceivedState.swap(state);
}

// The serializers ----------------------------------------------------------------------------------

bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    return packer.HasChanged();
}

void UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position, scale;
    Quaternionf rotation;
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    // A cut state would put zeros (a collapsed scale) into the scene.
    if (packer.HasReadOK())
        transform.SetLocalTRS(position, rotation, scale);
}

// Serves both directions: when writing, the state is fetched from physics before the Serialize
// calls; when reading, it is applied after them. The shared calls keep both ends in the same
// order.
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    IPhysics::RigidBodyState state = {};
    // Zero-initialising leaves an all-zero quaternion, which is no rotation, so identity is set
    // for the case where physics supplies nothing. The four values still pass through the packer
    // then, keeping the layout the same.
    state.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    if (packer.IsWriting() && physics != nullptr)
        physics->GetRigidBodyState(body, &state);
    packer.Serialize(state.position, 0.00001f);
    packer.Serialize(state.rotation, 0.0001f);
    packer.Serialize(state.velocity, 0.00001f);
    packer.Serialize(state.angularVelocity, 0.00001f);
    // Applied only when the whole record was read, so a truncated packet leaves the body as it
    // was.
    if (packer.IsReading() && packer.HasReadOK() && physics != nullptr)
        physics->SetRigidBodyState(body, state);
    return packer.HasChanged();
}

bool SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    // The count is not sent. Each end uses its own, so both animations need the same number of
    // states: 3 states mean 9 values in the stream.
    const int count = provider->GetNetworkAnimationStateCount(animation);
    if (count <= 0)
        return false;
    std::vector<AnimationStateForNetwork> states((size_t)count);
    if (packer.IsWriting())
        provider->GetNetworkAnimationState(animation, states.data(), count);
    for (AnimationStateForNetwork& state : states)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, 0.01f);
        packer.Serialize(state.time, 0.01f);
    }
    // All states are applied together after a complete read, so a cut packet does not leave some
    // updated and others not.
    if (packer.IsReading() && packer.HasReadOK())
        provider->SetNetworkAnimationState(animation, states.data(), count);
    return packer.HasChanged();
}

void RegisterClass_NetworkView()
{
    // Both functions are handed over as pointers, so registering the class and its RPCs is left to
    // the callback mechanism.
    RegisterInitializeClassCallback(NetworkView::GetClassIDStatic(), &NetworkView::RegisterClass,
                                    &RegisterNetworkViewRPCs, nullptr, nullptr);
}
