// Network instantiate and destroy: a prefab cloned on every peer with the same view IDs, buffered on
// the server for later players, and such objects removed everywhere.
#include <cstring>

#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// The receiving peer finds its handler by this text, so all peers must use the same spelling. The
// registration and the send both take it from here.
const char* const kNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kNetworkDestroy = "__RPCNetworkDestroy";
// Stands in the payload's component index byte for cloning the game object itself. A real
// component index must therefore stay below 255.
const unsigned char kWholeGameObject = 255;

// The views of a hierarchy in its order: a game object's components, then its children.
void CollectViews(Transform& transform, std::vector<NetworkView*>& views)
{
    // The order of the result matters: sender and receiver pair views with IDs by position. A root
    // with view A and two children with views B and C gives A, B, C on both sides.
    if (GameObject* go = transform.GetGameObjectPtr())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Ostra::Component& component = go->GetComponentAtIndex(i);
            // The type test comes before the cast, as the list holds components of every kind.
            // Several views on one object are all collected, in component order.
            if (component.IsDerivedFrom(NetworkView::GetClassIDStatic()))
                views.push_back(static_cast<NetworkView*>(&component));
        }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectViews(transform.GetChild(i), views);
}

// Gives the transform of the object itself, or of the game object a component sits on; it does not
// climb to a parent. Anything else, or an object without a transform, gives null.
Transform* RootTransform(Object& object)
{
    GameObject* go = object.IsDerivedFrom(kClassID_GameObject) ? static_cast<GameObject*>(&object)
                     : object.IsDerivedFrom(Ostra::Component::GetClassIDStatic())
                         ? static_cast<Ostra::Component&>(object).GetGameObjectPtr()
                         : nullptr;
    Ostra::Component* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    return static_cast<Transform*>(transform);
}

// Shared by local and received destroys. Outside play the object may be gone on return, so callers
// must take what they need from its view beforehand.
void DestroyViewObject(GameObject& go)
{
    // Scripts may be running on the object: in play it goes at the end of the frame, as scripts'
    // destroys do.
    if (IsWorldPlaying())
        Scripting::DestroyObjectFromScripting(go.GetInstanceID(), -1.0f);
    else
        DestroyObjectHighLevel(&go);
}

// The call is a plain function with no manager attached, so the peer that received it decides
// which manager handles it. If none belongs to that peer, the call is dropped.
void RPCNetworkInstantiate(RPCParameters* parameters)
{
    if (NetworkManager* manager = NetworkManager::FindByPeer(parameters->recipient))
        manager->OnNetworkInstantiate(*parameters);
}

void RPCNetworkDestroy(RPCParameters* parameters)
{
    if (NetworkManager* manager = NetworkManager::FindByPeer(parameters->recipient))
        manager->OnNetworkDestroy(*parameters);
}
} // namespace

// A peer can serve these two calls only after this has run for it, so it belongs in the setup of
// each new peer.
void RegisterNetworkInstantiateRPCs(RakPeerInterface& peer)
{
    peer.RegisterAsRemoteProcedureCall(kNetworkInstantiate, &RPCNetworkInstantiate);
    peer.RegisterAsRemoteProcedureCall(kNetworkDestroy, &RPCNetworkDestroy);
}

// Checks the prefab, allocates view IDs, writes everything into a payload and sends it. It then
// builds the local clone by reading that same payload, so the local object is made by the code
// that remote peers run.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    unsigned group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError(this, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    // A script may pass either a game object or one of its components; both lead to the game
    // object, whose GUID and views are used below.
    GameObject* go = prefab.IsDerivedFrom(kClassID_GameObject) ? static_cast<GameObject*>(&prefab)
                     : prefab.IsDerivedFrom(Ostra::Component::GetClassIDStatic())
                         ? static_cast<Ostra::Component&>(prefab).GetGameObjectPtr()
                         : nullptr;
    if (go == nullptr)
    {
        NetworkError(this, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    OstraGUID guid;
    // Instance IDs have no meaning on another peer, so the prefab is named by its GUID. An object
    // without one, such as one living in a scene, is refused.
    if (!GetPrefabGUID(go->GetInstanceID(), guid))
    {
        NetworkError(this, "The object %s must be a prefab in the project view.", go->GetName());
        return nullptr;
    }
    // Tells the receiver which object to clone: the marker for the game object, or the position of
    // the given component on it. The receiver returns the matching component of the clone.
    const unsigned char index = go == &prefab ? kWholeGameObject
                                              : (unsigned char)go->GetComponentIndex(static_cast<Ostra::Component*>(&prefab));
    std::vector<NetworkView*> views;
    if (Transform* root = RootTransform(*go))
        CollectViews(*root, views);
    std::vector<NetworkViewID> ids;
    // One ID for each view, allocated by this peer. That is what lets the server's ownership check
    // accept them later.
    for (size_t i = 0; i < views.size(); ++i)
        ids.push_back(AllocateViewID());

    RakNet::BitStream payload;
    // With false the packer writes and with true it reads. The sequence of Serialize calls below
    // must match the one in NetworkInstantiateImpl in order and type, or all later fields are
    // misread.
    BitstreamPacker packer(payload, false);
    uint32_t groupWord = group;
    packer.Serialize(groupWord);
    for (uint32_t& word : guid.data)
        packer.Serialize(word);
    uint8_t indexByte = index;
    packer.Serialize(indexByte);
    // Serialize takes its argument by reference because it can also read into it, so the const
    // inputs are copied first.
    Vector3f p = position;
    Quaternionf q = rotation;
    packer.Serialize(p.x);
    packer.Serialize(p.y);
    packer.Serialize(p.z);
    packer.Serialize(q.x);
    packer.Serialize(q.y);
    packer.Serialize(q.z);
    packer.Serialize(q.w);
    // The count goes before the IDs so that the receiver knows how many to read, and can check it
    // against the bits left.
    uint32_t count = (uint32_t)ids.size();
    packer.Serialize(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    PerformRPC(kNetworkInstantiate, 6, payload, ids.empty() ? NetworkViewID() : ids[0], group);
    // The payload is rewound so that the local read starts at the first field. The owner of -1
    // switches off the ownership check, as these IDs were just allocated here.
    payload.SetReadOffset(0);
    return NetworkInstantiateImpl(payload, GetOwnAddress(), RakNet::GetTime(), -1);
}

// Builds a clone from a payload, for the local caller and for received calls alike. A
// requiredOwner of 0 or more demands that every ID belong to that player; -1 skips the check.
// Gives null after logging if the payload or the prefab does not fit.
Object* NetworkManager::NetworkInstantiateImpl(RakNet::BitStream& payload, const SystemAddress& sender,
                                               RakNetTime timestamp, int requiredOwner)
{
    BitstreamPacker packer(payload, true);
    uint32_t group = 0, count = 0;
    OstraGUID guid;
    uint8_t index = 0;
    Vector3f p(0.0f, 0.0f, 0.0f);
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
        packer.Serialize(word);
    packer.Serialize(index);
    packer.Serialize(p.x);
    packer.Serialize(p.y);
    packer.Serialize(p.z);
    packer.Serialize(q.x);
    packer.Serialize(q.y);
    packer.Serialize(q.z);
    packer.Serialize(q.w);
    // Example for the check below: a count of 3 needs 48 bits, so with 40 left the payload is
    // refused. The product is taken in 64 bits, since a count of 268435456 times 16 would wrap to
    // 0 in 32.
    packer.Serialize(count);
    // The count is the sender's word: every ID takes at least 16 bits, so the packet must hold them.
    if (!packer.HasReadOK() || (uint64_t)count * 16u > payload.GetNumberOfUnreadBits())
    {
        NetworkError(this, "Network.Instantiate received a payload that does not hold what it announces.");
        return nullptr;
    }
    // Sized only after the count was checked, so a made-up count cannot ask for a huge allocation.
    std::vector<NetworkViewID> ids(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // An ID can take more than the 16 bits assumed above, so the reads themselves may still run
    // out and are checked again.
    if (!packer.HasReadOK())
    {
        NetworkError(this, "Network.Instantiate received a payload that does not hold what it announces.");
        return nullptr;
    }
    // A player's clone carries that player's IDs only: it may not take over views of others.
    for (const NetworkViewID& id : ids)
        if (requiredOwner >= 0 && !WasViewIdAllocatedByPlayer(id, requiredOwner))
        {
            NetworkError(this, "Network.Instantiate from player %d carries view ID '%s', which it does not own. Ignored.",
                         requiredOwner, id.ToString().c_str());
            // One foreign ID refuses the whole payload. This happens before cloning, so there is
            // nothing to undo.
            return nullptr;
        }
    NetworkPrefabGUID key;
    key.guid = guid;
    AssetToPrefab::const_iterator found = m_AssetToPrefab.find(key);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(this, "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                           "the project");
        return nullptr;
    }
    GameObject* go = found->second;
    // The GUID may be listed with a null game object, so finding the entry is not enough.
    if (go == nullptr)
    {
        NetworkError(this, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = go;
    if (index != kWholeGameObject)
    {
        // The index comes from the sender and is checked before use: with 4 components, 0 to 3
        // pass and 4 is refused.
        if (index >= go->GetComponentCount())
        {
            NetworkError(this, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &go->GetComponentAtIndex(index);
    }
    CloneRemapTable remap;
    // Clones without waking the objects; remap records what was cloned and is needed for the
    // activation below.
    Object* clone = InstantiateObject(*source, nullptr, p, q, remap);
    if (clone == nullptr)
        return nullptr;
    std::vector<NetworkView*> views;
    if (Transform* root = RootTransform(*clone))
        CollectViews(*root, views);
    // Views get their manager and IDs before activation, so code that runs while the clone wakes
    // already finds them in place.
    for (NetworkView* view : views)
        view->SetManager(this);
    for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
        views[i]->SetViewID(ids[i]);
    // A mismatch is reported but does not stop the clone. With 3 views and 2 IDs, the first two
    // views get theirs and the third gets none.
    if (views.size() != ids.size())
        NetworkError(this, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Only the instance ID is kept across the activation, because waking the clone may destroy it.
    // The pointer is looked up again afterwards, and once more for the return value, so a
    // destroyed clone comes back as null.
    const int cloneID = clone->GetInstanceID();
    AwakeAndActivateClonedObjects(remap);
    clone = Object::IDToPointer(cloneID);
    if (clone != nullptr)
        if (Transform* root = RootTransform(*clone))
            InvokeNetworkInstantiate(*root, sender, timestamp, *this);
    return Object::IDToPointer(cloneID);
}

// Handles a received instantiate: checks whether the sender may be heard, builds the clone, then
// passes the payload on for relay.
void NetworkManager::OnNetworkInstantiate(RPCParameters& parameters)
{
    const uint32_t bits = parameters.numberOfBitsOfData;
    RakNet::BitStream payload(parameters.input, (bits + 7) / 8, false);
    // The buffer length is rounded up to whole bytes, so 13 bits take 2 bytes. Setting the exact
    // bit count keeps reads from running into the 3 padding bits.
    payload.SetWriteOffset(bits);
    // Only the group is read at first, since the permission check needs it; the payload is rewound
    // before the full read.
    uint32_t group = 0;
    if (parameters.input == nullptr || !payload.Read(group))
    {
        NetworkError(this, "Network.Instantiate received a payload that does not hold what it announces.");
        return;
    }
    if (!MayReceiveFromPlayer(parameters.sender, (int)group))
        return;
    const int sender = AddressToPlayerID(parameters.sender);
    // The server needs a known player to check ownership against. An unknown sender would give -1,
    // which NetworkInstantiateImpl takes as no check at all.
    if (IsServer() && sender < 0)
        return;
    payload.SetReadOffset(0);
    // The server demands the sender's ownership, while a client passes -1. If the server gets no
    // clone it stops here, so a refused payload is not relayed.
    if (NetworkInstantiateImpl(payload, parameters.sender, parameters.remoteTimestamp, IsServer() ? sender : -1) ==
            nullptr &&
        IsServer())
        return;
    payload.SetReadOffset(0);
    PeformRPCRelayAll(kNetworkInstantiate, 6, NetworkViewID(), group, parameters.remoteTimestamp, parameters.sender,
                      payload);
}

// Destroys the object locally, then tells the others. viewID is still read after the object may be
// gone, so it must not refer into the view being destroyed; DestroyPlayerObjects passes its own
// copies.
void NetworkManager::DestroyDelayed(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        NetworkLog(this, "Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkError(this, "Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the destroy, since the view goes with its object and the group is still needed
    // for sending.
    const unsigned group = view->GetGroup();
    if (GameObject* go = view->GetGameObjectPtr())
        DestroyViewObject(*go);
    RakNet::BitStream stream;
    viewID.Write(stream);
    // A client tells only the server, entry 0, which checks the request and spreads it in
    // OnNetworkDestroy. The server broadcasts directly.
    if (IsClient())
    {
        if (const NetworkPlayerEntry* server = GetPlayerEntry(0))
            PerformRPCSpecificTarget(kNetworkDestroy, *server, stream, group);
    }
    else
        BroadcastRPC(kNetworkDestroy, stream, UNASSIGNED_SYSTEM_ADDRESS, 0, group);
}

void NetworkManager::OnNetworkDestroy(RPCParameters& parameters)
{
    const uint32_t bits = parameters.numberOfBitsOfData;
    RakNet::BitStream in(parameters.input, (bits + 7) / 8, false);
    // Limits reading to the bits received, as in OnNetworkInstantiate.
    in.SetWriteOffset(bits);
    NetworkViewID viewID;
    if (parameters.input == nullptr || !viewID.Read(in))
    {
        NetworkError(this, "Couldn't read the view ID of a remote Network.Destroy from %s",
                     parameters.sender.ToString().c_str());
        return;
    }
    NetworkLog(this, "Network destroying view ID '%s'", viewID.ToString().c_str());
    const int sender = AddressToPlayerID(parameters.sender);
    // A client may remove only what it made; the server's word counts everywhere.
    if (IsServer() && (sender < 0 || !WasViewIdAllocatedByPlayer(viewID, sender)))
    {
        NetworkError(this, "Player %d may not destroy the object of view ID '%s', which it does not own. Ignored.",
                     sender, viewID.ToString().c_str());
        return;
    }
    // Clients take destroys from the server's address alone, so one client cannot remove objects
    // on another directly.
    if (IsClient() && parameters.sender != m_ServerAddress)
        return;
    unsigned group = 0;
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view != nullptr)
    {
        // Taken before the destroy for the broadcast below. If the view was not found the group
        // stays 0, and the server still passes the call on.
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            DestroyViewObject(*go);
    }
    else
        NetworkError(this, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    if (IsServer())
    {
        // The ID was read from this stream, so it is rewound before being sent on unchanged.
        in.SetReadOffset(0);
        BroadcastRPC(kNetworkDestroy, in, parameters.sender, 0, group);
    }
}

// A client may name only itself, while the server may clear the objects of any player, for example
// one that has left.
void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (IsClient() && playerID != m_PlayerID)
    {
        NetworkError(this, "A client can only destroy his own player objects, %d is a remote player", playerID);
        return;
    }
    NetworkInfo(this, "Destroying objects belonging to player %d", playerID);
    // The IDs are gathered first because destroying objects can change the view lists being
    // walked. If an object carries two of the player's views, the second ID may no longer find
    // one; DestroyDelayed then logs it and returns.
    std::vector<NetworkViewID> owned;
    for (ViewList list : {kSyncViews, kNonSyncViews})
        for (NetworkView* view : m_Views[list])
            if (WasViewIdAllocatedByPlayer(view->GetViewID(), playerID))
                owned.push_back(view->GetViewID());
    for (const NetworkViewID& id : owned)
        DestroyDelayed(id);
}
