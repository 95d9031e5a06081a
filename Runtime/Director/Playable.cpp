/*
 * Holds the nodes of a playable graph: their ports, their script callbacks and the checks on the
 * handles scripts hold. A node borrows a connection list from a pool of size buckets and keeps a
 * direct view of its input array, which must be refreshed whenever that list or array changes.
 * Connecting writes the source's output first and then the destination's input, and edits of the
 * links raise a shared shape count by which remembered walks are judged stale. Time, play state
 * and data spread from a node down through its inputs.
 */
#include "Runtime/Director/Playable.h"

#include <cstring>
#include <new>
#include <typeinfo>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"

// Version 0 is what the handle checks below read as never created.
const HPlayable HPlayable::Null = {nullptr, 0};
ProcessChangeCount Playable::s_ShapeChangeCount;
ProcessChangeCount Playable::s_PlayStateChangeCount;

namespace
{
// The counters are figures, not a publication of the lists: relaxed adds, which need no barrier
// on ARM. A bucket's in-flight count changes only inside its free stack's lock (see Allocate).
void AtomicAdd(int& counter, int value)
{
    __atomic_add_fetch(&counter, value, __ATOMIC_RELAXED);
}

// The caller must have checked that the slot `which` is filled. An exception from the script is
// received in a local and not passed on, so the caller carries on as after a normal return.
void InvokeCallback(MonoObject* object, const PlayableMethods& methods, int which, ScriptingInvocation& invocation)
{
    invocation.method = ScriptingMethodMono(methods.methods[which], true);
    invocation.object = object;
    invocation.logException = true;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

// ---- connection pool ---------------------------------------------------------------------------

void ConnectionPool::InitializePool(int, float growthFactor)
{
    // No list is made up front: the first Allocate of each bucket finds its stack empty and
    // creates one.
    for (int b = 0; b < kBucketCount; ++b)
    {
        m_FreeStacks[b] = CreateMutexLockedStack();
        m_Created[b] = 0;
        m_InFlight[b] = 0;
    }
    m_GrowthFactor = growthFactor;
    m_GrowPending = 0;
}

// Bucket 0 reserves room for 4 inputs and 4 outputs, bucket 1 for 8 of each, doubling with each
// step. The list counts as in flight from the start, so one made only to fill a stack must go
// through Free, which takes that count back.
ConnectionList* ConnectionPool::CreateItem(int bucket)
{
    ConnectionList* list = OSTRA_NEW(ConnectionList, kMemDirector);
    list->link._next = nullptr;
    list->bucket = bucket;
    list->inputs.reserve((size_t)4 << bucket);
    list->outputs.reserve((size_t)4 << bucket);
    AtomicAdd(m_Created[bucket], 1);
    m_FreeStacks[bucket]->ChangeCount(m_InFlight[bucket], 1);
    return list;
}

ConnectionList* ConnectionPool::Allocate(int bucket)
{
    // The cast back from the popped node relies on `link` being the first member of
    // ConnectionList, since Free pushes the address of `link`.
    ConnectionList* list = reinterpret_cast<ConnectionList*>(m_FreeStacks[bucket]->Pop(m_InFlight[bucket], 1));
    if (__builtin_expect(list == nullptr, 0))
    {
        // A new list's arrays are empty already.
        __atomic_exchange_n(&m_GrowPending, 1, __ATOMIC_SEQ_CST);
        return CreateItem(bucket);
    }
    // A recycled list still holds the ports of its last user, because Free does not empty it.
    list->inputs.resize_uninitialized(0);
    list->outputs.resize_uninitialized(0);
    return list;
}

void ConnectionPool::Free(ConnectionList* list)
{
    const int bucket = list->bucket;
    m_FreeStacks[bucket]->Push(&list->link, m_InFlight[bucket], -1);
}

// The caller must store the returned list and refresh its input view: usually it is another list,
// and even when it is the same one its arrays may have moved.
ConnectionList* ConnectionPool::SwitchBucket(ConnectionList* list)
{
    int bucket = list->bucket + 1;
    // Past the last bucket the list stays in that bucket and only its own arrays double.
    if (bucket >= kBucketCount)
    {
        list->inputs.reserve(list->inputs.capacity() * 2);
        list->outputs.reserve(list->outputs.capacity() * 2);
        return list;
    }
    ConnectionList* moved = Allocate(bucket);
    moved->inputs.assign(list->inputs.begin(), list->inputs.end());
    moved->outputs.assign(list->outputs.begin(), list->outputs.end());
    // Only after both copies: once pushed, the list may be handed to another node.
    Free(list);
    return moved;
}

// Does nothing unless an Allocate has found its stack empty since the last growth.
void ConnectionPool::GrowEmptyBuckets()
{
    if (__atomic_load_n(&m_GrowPending, __ATOMIC_SEQ_CST) == 0)
        return;
    for (int b = 0; b < kBucketCount; ++b)
    {
        // A bucket never used, or one that still has free lists, needs no growth.
        if (m_Created[b] <= 0 || !m_FreeStacks[b]->IsEmpty())
            continue;
        // Taken before the loop, since CreateItem raises m_Created. With a factor of 0.5, 8 lists
        // made so far give 4 more; a single one gives none, as the fraction is cut off.
        int count = (int)(m_Created[b] * m_GrowthFactor);
        for (int i = 0; i < count; ++i)
            Free(CreateItem(b));
    }
    __atomic_store_n(&m_GrowPending, 0, __ATOMIC_SEQ_CST);
}

// Deletes only the lists lying in the free stacks. Lists held by nodes are not touched, and the
// in-flight counts stay as they are because the popped lists were not in flight.
void ConnectionPool::ClearUnsafe()
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        if (m_FreeStacks[b] == nullptr)
            continue;
        while (AtomicNode* node = m_FreeStacks[b]->Pop())
        {
            ConnectionList* list = reinterpret_cast<ConnectionList*>(node);
            AtomicAdd(m_Created[b], -1);
            OSTRA_DELETE(list, kMemDirector);
        }
    }
}

// Nodes must have given their lists back before this: Free pushes on the bucket's stack, which is
// null afterwards.
void ConnectionPool::Destruct()
{
    ClearUnsafe();
    for (int b = 0; b < kBucketCount; ++b)
    {
        if (m_FreeStacks[b] != nullptr)
            DestroyMutexLockedStack(m_FreeStacks[b]);
        m_FreeStacks[b] = nullptr;
    }
}

int ConnectionPool::NumInFlightConnections() const
{
    // The buckets are read one after another, so while other threads allocate the sum need not
    // match any single moment.
    int sum = 0;
    for (int b = 0; b < kBucketCount; ++b)
        sum += __atomic_load_n(&m_InFlight[b], __ATOMIC_RELAXED);
    return sum;
}

// ---- the node ----------------------------------------------------------------------------------

Playable::Playable(DirectorPlayerType type)
{
    Construct(nullptr, nullptr, type);
}

Playable::Playable(MonoObject* object, DirectorPlayerType type)
{
    Construct(nullptr, object, type);
}

Playable::Playable(MonoClass* klass, DirectorPlayerType type)
{
    Construct(klass, nullptr, type);
}

// Takes an existing script object, or a class to make one of, or neither for a node without
// script. The connection list comes first, since the input view and the output port are made from
// it.
void Playable::Construct(MonoClass* klass, MonoObject* object, DirectorPlayerType type)
{
    m_PlayerType = (uint8_t)type;
    m_PlayState = kPlayStatePlaying;
    m_HandleNode = nullptr;
    m_ScriptMethodsIndex = 0;
    m_ScriptHandle = 0;
    m_Duration = 0.0;
    m_CapabilityFlags = 0;
    m_DestructionFlags = 0;
    m_Connections = DirectorManager::m_ConnectionPool.Allocate(0);
    CopyInputView();
    // A new node has no inputs but one empty output, the port that a port number of -1 stands for
    // in SetOutputConnection.
    PortConnection output = {0.0f, nullptr};
    m_Connections->outputs.push_back(output);
    m_ScriptObject = object;
    GetDirectorManager().RegisterLivePlayable(this);
    if (object != nullptr)
    {
        // The collector does not see a raw pointer kept in native memory, so the handle holds the
        // script object until DeallocateResources frees it.
        m_ScriptHandle = scripting_gchandle_new(object);
        m_ScriptMethodsIndex = GetDirectorManager().CacheScriptingMethodsForClass(scripting_object_get_class(object));
    }
    else if (klass != nullptr)
    {
        m_ScriptObject = scripting_object_new(klass);
        if (m_ScriptObject != nullptr)
            m_ScriptHandle = scripting_gchandle_new(m_ScriptObject);
        // The callbacks are looked up from the class, so this works even when no object could be
        // made.
        m_ScriptMethodsIndex = GetDirectorManager().CacheScriptingMethodsForClass(klass);
    }
}

// Gives back the connection list only. The script's destroy callback and the GC handle belong to
// DeallocateResources, which the destructor does not call.
Playable::~Playable()
{
    // Its address may be taken by the next node made: a walk order naming it is stale now.
    NoteShapeChange();
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->UnregisterLivePlayable(this);
    if (m_Connections != nullptr)
        DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = nullptr;
    m_InputPorts = nullptr;
    m_InputCount = 0;
}

const PlayableMethods* Playable::Methods() const
{
    // An index of 0 or below means no callback table, which callers treat as a node without
    // script.
    if (m_ScriptMethodsIndex <= 0)
        return nullptr;
    return GetDirectorManager().GetScriptMethods(m_ScriptMethodsIndex);
}

void FillScriptFrameData(const FrameData& frameData, ScriptFrameData& out)
{
    // Cleared first, so that fields not set below reach the script as zero.
    std::memset(&out, 0, sizeof(out));
    out.frameId = (int32_t)frameData.frameId;
    out.time = frameData.time;
    out.lastTime = frameData.lastTime;
    out.timeScale = frameData.timeScale;
}

void Playable::PrepareFrame(const FrameData& frameData, Playable*)
{
    const PlayableMethods* methods = Methods();
    if (methods == nullptr || methods->methods[PlayableMethods::kPrepareFrame] == nullptr)
        return;
    ScriptFrameData data;
    FillScriptFrameData(frameData, data);
    ScriptingInvocation invocation;
    invocation.arguments.AddStruct(&data);
    InvokeCallback(m_ScriptObject, *methods, PlayableMethods::kPrepareFrame, invocation);
}

void Playable::Process(int, const FrameData& frameData, DirectorPlayer*, void*)
{
    // An index still at 0 although there is a script object means no table was found yet, so the
    // lookup is made again before the callback is sought.
    if (m_ScriptMethodsIndex == 0 && m_ScriptObject != nullptr)
        m_ScriptMethodsIndex = GetDirectorManager().CacheScriptingMethodsForClass(scripting_object_get_class(m_ScriptObject));
    const PlayableMethods* methods = Methods();
    if (methods == nullptr || methods->methods[PlayableMethods::kProcessFrame] == nullptr)
        return;
    ScriptFrameData data;
    FillScriptFrameData(frameData, data);
    ScriptingInvocation invocation;
    // The order of the arguments is that of the script method: the frame data, then the player's
    // object.
    invocation.arguments.AddStruct(&data);
    invocation.arguments.AddObject(frameData.playerData);
    InvokeCallback(m_ScriptObject, *methods, PlayableMethods::kProcessFrame, invocation);
}

// A node without a callback table passes the time straight to its inputs. One with a table but no
// set-time callback ends the spread here, and one with the callback runs it and then passes the
// time on.
void Playable::SetTime(double time)
{
    if (const PlayableMethods* methods = Methods())
    {
        if (methods->methods[PlayableMethods::kOnSetTime] == nullptr)
            return;
        ScriptingInvocation invocation;
        // The script receives the time narrowed to float, while the inputs below get the full
        // double.
        invocation.arguments.AddFloat((float)time);
        InvokeCallback(m_ScriptObject, *methods, PlayableMethods::kOnSetTime, invocation);
    }
    // The callback may have changed the ports: read them afresh each step.
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetTime(time);
}

uint32_t Playable::GetPrepareWalkTraits() const
{
    // Compares the exact class: a derived class gets 0 here even if it overrides nothing, and so
    // is not taken for plain unless it answers for itself.
    return typeid(*this) == typeid(Playable) ? kPrepareWalkPlainPlayState | kPrepareWalkPlainPrepare : 0;
}

void Playable::SetPlayState(PlayState state)
{
    // Relaxed, as the shape count: a walk kept from an earlier frame only compares it. The same
    // state again changes no walk (a script may set it every frame).
    if (m_PlayState != state)
        s_PlayStateChangeCount.Note();
    // Set before the callback, so a script that reads the state there sees the new one. A repeated
    // state skips only the count above: the callback and the inputs still receive it.
    m_PlayState = state;
    if (const PlayableMethods* methods = Methods())
    {
        if (methods->methods[PlayableMethods::kOnSetPlayState] == nullptr)
            return;
        ScriptingInvocation invocation;
        invocation.arguments.AddEnum((int)state);
        InvokeCallback(m_ScriptObject, *methods, PlayableMethods::kOnSetPlayState, invocation);
    }
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
}

// Keeps nothing in this node; the key and data only travel on to the inputs.
void Playable::SetData(uint64_t key, void* data)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetData(key, data);
}

MonoClass* Playable::GetType() const
{
    if (m_ScriptObject != nullptr)
        return scripting_object_get_class(m_ScriptObject);
    // A node without a script object reports the core playable class.
    return GetCoreScriptingClasses().playable;
}

// Only tells the script; no memory is freed here.
void Playable::Destroy()
{
    const PlayableMethods* methods = Methods();
    if (methods == nullptr || methods->methods[PlayableMethods::kOnDestroy] == nullptr)
        return;
    ScriptingInvocation invocation;
    InvokeCallback(m_ScriptObject, *methods, PlayableMethods::kOnDestroy, invocation);
}

void Playable::DeallocateResources()
{
    // The callback runs while the handle still holds the script object, so it must come before the
    // free. Zeroing the handle afterwards keeps a second call from freeing it twice.
    Destroy();
    if (m_ScriptHandle != 0)
        scripting_gchandle_free(m_ScriptHandle);
    m_ScriptHandle = 0;
}

bool Playable::SetOutputConnection(Playable* target, int port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        LogDirectorError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PortConnection& output = m_Connections->outputs[port];
    // Clearing with a null target is accepted on any existing port, but a port in use refuses a
    // new target, even the one it already names.
    if (target != nullptr && output.playable != nullptr)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                      "Disconnect it first",
                      port);
        LogDirectorError(message);
        return false;
    }
    output.playable = target;
    NoteShapeChange();
    return true;
}

bool Playable::SetInputConnection(Playable* source, int port)
{
    // Port -1 appends a new input with weight 1. Any other number must name an existing port,
    // whose weight is kept; a port past the end is not created, and the call returns false.
    if (port == -1)
    {
        // Moves up one input early: with room for 4, the first three are appended in place, and
        // the fourth (3 + 1 >= 4) first moves the list to the next bucket.
        if (m_Connections->inputs.size() + 1 >= m_Connections->inputs.capacity())
            m_Connections = DirectorManager::m_ConnectionPool.SwitchBucket(m_Connections);
        PortConnection input = {1.0f, source};
        m_Connections->inputs.push_back(input);
        // The switch or the append may have moved the array, and the count has grown, so the old
        // view would be stale.
        CopyInputView();
        NoteShapeChange();
        return true;
    }
    if (port >= 0 && port < GetInputCount())
    {
        // Read before the port is overwritten, so that IndexOfInput then searches what remains. A
        // node that still feeds another port here keeps its output.
        Playable* previous = m_InputPorts[port].playable;
        m_InputPorts[port].playable = source;
        NoteShapeChange();
        // The node this port named no longer feeds this one: its output forgets it too, so that no
        // output ever names a node that does not name it back (destruction follows outputs).
        if (previous != nullptr && previous != source && IndexOfInput(previous) < 0)
            previous->ForgetOutputTo(this);
        return true;
    }
    return false;
}

namespace
{
// True when `node` is `target` or feeds it through the inputs (bounded by the live nodes, so a
// damaged graph cannot hold the walk).
bool Reaches(const Playable* node, const Playable* target, size_t& budget)
{
    if (node == nullptr)
        return false;
    if (node == target)
        return true;
    // A spent budget counts as reached, so Connect refuses the link instead of walking on.
    if (budget == 0)
        return true;
    --budget;
    for (int i = 0; i < node->GetInputCount(); ++i)
        if (Reaches(node->GetInput(i), target, budget))
            return true;
    return false;
}
} // namespace

bool Playable::Connect(Playable* source, Playable* destination, int sourcePort, int destinationPort)
{
    if (destination == nullptr)
        return true;
    // A null source empties the destination's port, or with port -1 appends an empty one.
    if (source == nullptr)
        return destination->SetInputConnection(nullptr, destinationPort);
    // A cycle would make every traversal recurse without end.
    size_t budget = GetDirectorManager().GetLivePlayableCount() + 1;
    // Looks for the destination among what feeds the source. If A feeds B, connecting B into A
    // finds A below B and is refused; so is a node connected to itself.
    if (Reaches(source, destination, budget))
    {
        LogDirectorError("Cannot connect a playable to one of its own inputs: the graph would contain a cycle");
        return false;
    }
    // The output goes first because it can refuse a port in use, and then the destination is still
    // untouched.
    if (!source->SetOutputConnection(destination, sourcePort))
        return false;
    if (destination->SetInputConnection(source, destinationPort))
        return true;
    // Undoes the output set above. That port was empty before, or it would have been refused, so
    // null restores it.
    source->SetOutputConnection(nullptr, sourcePort);
    return false;
}

// Empties the port but does not remove it: the input count and the numbers of the other ports
// stay.
void Playable::Disconnect(Playable* destination, int port)
{
    if (destination == nullptr)
        return;
    // The unsigned comparison also catches negative ports, as -1 becomes the largest unsigned
    // value.
    if ((unsigned)port >= (unsigned)destination->GetInputCount())
    {
        char message[80];
        std::snprintf(message, sizeof(message), "Attempt to disconnect invalid input (%d)", port);
        LogDirectorError(message);
        return;
    }
    PortConnection& input = destination->m_InputPorts[port];
    if (Playable* source = input.playable)
    {
        NoteShapeChange();
        if (source->GetOutputCount() > 0)
            source->m_Connections->outputs[0].playable = nullptr;
        if (source->GetDeleteOnDisconnect())
            source->ScheduleForDestruction();
    }
    // The schedule above may have emptied the port already; the weight stays either way.
    destination->m_InputPorts[port].playable = nullptr;
}

// Only inside SetInputConnection, which notes the change.
void Playable::ForgetOutputTo(Playable* destination)
{
    for (int i = 0; i < GetOutputCount(); ++i)
        if (m_Connections->outputs[i].playable == destination)
            m_Connections->outputs[i].playable = nullptr;
}

void Playable::SetInputWeight(int port, float weight)
{
    // A bad port or a negative weight is ignored without a message, and the old weight stays.
    if ((unsigned)port >= (unsigned)GetInputCount() || weight < 0.0f)
        return;
    m_InputPorts[port].weight = weight;
}

float Playable::GetInputWeight(int port) const
{
    if ((unsigned)port >= (unsigned)GetInputCount())
        return -1.0f;
    return m_InputPorts[port].weight;
}

// Gives the first match when a node feeds several ports; a null argument finds the first empty
// port.
int Playable::IndexOfInput(const Playable* playable) const
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (m_InputPorts[i].playable == playable)
            return i;
    return -1;
}

HPlayable Playable::Handle()
{
    // The handle node is acquired on the first request and reused, so later handles share it. Each
    // handle copies the version current when it was made.
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = DirectorManager::AcquireNode();
        m_HandleNode->target = this;
    }
    HPlayable handle = {m_HandleNode, m_HandleNode->version};
    return handle;
}

MonoObject* Playable::CastTo(MonoClass* klass)
{
    if (!DerivesFrom(klass))
        return nullptr;
    // Each successful call makes a new script object around the same node's handle.
    MonoObject* object = scripting_object_new(klass);
    HPlayable handle = Handle();
    return DirectorManager::FinishConstruction(object, handle);
}

MonoObject* Playable::GetTypeInstance() const
{
    MonoClass* type = GetType();
    return type != nullptr ? scripting_class_get_system_type_object(type) : nullptr;
}

void Playable::ScheduleForDestruction()
{
    DirectorManager::ScheduleForDestruction(this);
}

void Playable::ClearInputs(bool recursive)
{
    if (recursive)
    {
        // Works from the bottom up: an input clears its own inputs before it is scheduled.
        for (int i = 0; i < GetInputCount(); ++i)
            if (Playable* input = GetInput(i))
            {
                input->ClearInputs(true);
                input->ScheduleForDestruction();
            }
    }
    // Disconnect leaves the input count alone, so the index stays valid through the loop; the
    // ports themselves go only afterwards.
    for (int i = 0; i < GetInputCount(); ++i)
        Disconnect(this, i);
    m_Connections->inputs.resize_uninitialized(0);
    CopyInputView();
    // Empty ports go too: the input count is part of the shape.
    NoteShapeChange();
}

// Unlike the version above, this gives the list back, so a node that once had many inputs returns
// to the smallest bucket.
void Playable::ClearInputs()
{
    for (int i = 0; i < GetInputCount(); ++i)
        Disconnect(this, i);
    // A fresh list of the smallest bucket; the outputs come along, since the node still feeds what
    // it fed (and its freeing empties those ports through them).
    ConnectionList* fresh = DirectorManager::m_ConnectionPool.Allocate(0);
    fresh->outputs.assign(m_Connections->outputs.begin(), m_Connections->outputs.end());
    // The outputs must be copied before this, and the view refreshed after it, since it still
    // points into the list given back.
    DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = fresh;
    CopyInputView();
    NoteShapeChange();
}

void Playable::SetPlayableDeleteOnDisconnect(Playable* playable, bool value)
{
    if (playable == nullptr)
        return;
    // Disconnect reads this flag to decide whether the source it cuts loose is scheduled for
    // destruction.
    if (value)
        playable->m_DestructionFlags |= kDeleteOnDisconnect;
    else
        playable->m_DestructionFlags &= (uint8_t)~kDeleteOnDisconnect;
}

// ---- handle checks -----------------------------------------------------------------------------

bool PlayableValidityChecks(const HPlayable& handle)
{
    // The order separates the cases: version 0 was never created, a null node is a null playable,
    // and only then is a set handle asked whether its node still lives. A failed check raises a
    // script exception rather than returning false.
    if (handle.version == 0)
        Scripting::RaiseInvalidOperationException(
            "This playable is invalid. To create a valid playable, please use the Create method for your playable type");
    if (handle.node == nullptr)
        Scripting::RaiseNullException("This playable is null. Call IsValid() on playables to verify that they are valid "
                                      "before calling methods on them.");
    if (!handle.IsValid())
        Scripting::RaiseInvalidOperationException("This playable is invalid. It may have been deleted.");
    return true;
}

bool ParameterValidityChecks(const HPlayable& handle, bool allowNull)
{
    if (handle.version == 0)
        Scripting::RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, "
                                          "please use the appropriate Create method");
    if (handle.node == nullptr)
    {
        // Forgives only a null node with a nonzero version. HPlayable::Null has version 0, so the
        // first check turns it away even when null is allowed.
        if (allowNull)
            return true;
        Scripting::RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables "
                                              "to verify that they are valid before you use them.");
    }
    if (!handle.IsValid())
        Scripting::RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    return true;
}
