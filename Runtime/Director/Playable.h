#pragma once
// The nodes of a playable graph: weighted input ports and output ports in pooled connection lists,
// the handles scripts hold (a recycled node and a version), and script-backed nodes whose class may
// answer five callbacks.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/AtomicContainers.h"
#include "Runtime/Foundation/Threads/ProcessChangeCount.h"
#include "Runtime/Mono/MonoIncludes.h"

class DirectorPlayer;
class Playable;
struct FrameData;

enum PlayState
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1
};

enum DirectorPlayerType
{
    kAnimationPlayerType = 0,
    kGenericPlayerType = 3
};

struct PortConnection
{
    float weight;
    Playable* playable;
};

// One item of the pool; the link word comes first so the item is its free stack's node.
struct ConnectionList
{
    AtomicNode link;
    dynamic_array<PortConnection> inputs;
    dynamic_array<PortConnection> outputs;
    int bucket;
};

// Lists of five capacities (4 << bucket entries), each bucket with a free stack. Counters stay
// exact while prepare jobs take lists: the created counts change by atomic adds, a bucket's in-flight
// count only inside its free stack's lock, which the stack's pushes and pops take anyway.
class ConnectionPool
{
public:
    enum { kBucketCount = 5 };

    void InitializePool(int count, float growthFactor);
    ConnectionList* Allocate(int bucket);
    void Free(ConnectionList* list);
    // The list moved to the next bucket (the old one freed), or the same list grown in place.
    ConnectionList* SwitchBucket(ConnectionList* list);
    // Refills, once a frame, every bucket that ran dry.
    void GrowEmptyBuckets();
    void ClearUnsafe();
    void Destruct();
    int NumInFlightConnections() const;
    int GetCreated(int bucket) const { return m_Created[bucket]; }
    int GetInFlight(int bucket) const { return m_InFlight[bucket]; }
    bool IsInitialized() const { return m_FreeStacks[0] != nullptr; }

private:
    ConnectionList* CreateItem(int bucket);

    float m_GrowthFactor = 1.0f;
    int m_GrowPending = 0;
    int m_Created[kBucketCount] = {};
    int m_InFlight[kBucketCount] = {};
    MutexLockedStack* m_FreeStacks[kBucketCount] = {};
};

struct HNode
{
    AtomicNode link;
    int version;
    Playable* target;
};

// What scripts hold: valid while the node's version is the handle's.
struct HPlayable
{
    HNode* node;
    int version;

    static const HPlayable Null;
    bool IsValid() const { return node != nullptr && node->version == version; }
    Playable* GetPlayable() const { return IsValid() ? node->target : nullptr; }
};

// The five callbacks of a script class, in this order.
struct PlayableMethods
{
    enum { kPrepareFrame, kProcessFrame, kOnSetTime, kOnSetPlayState, kOnDestroy, kCount };
    MonoMethod* methods[kCount];
    MonoClass* classes[kCount];
};

class Playable
{
public:
    enum
    {
        kCannotChangeInputs = 1 << 0,
        kCannotSetWeights = 1 << 1,
        kCannotDestroy = 1 << 2
    };
    enum
    {
        kScheduledForDestruction = 1 << 0,
        kDeleteOnDisconnect = 1 << 1
    };

    explicit Playable(DirectorPlayerType type);
    Playable(MonoObject* object, DirectorPlayerType type);
    Playable(MonoClass* klass, DirectorPlayerType type);
    virtual ~Playable();

    virtual bool IsMultithreadable() const { return m_ScriptMethodsIndex == 0; }
    virtual void PrepareFrame(const FrameData& frameData, Playable* parent);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(PlayState state);
    virtual PlayState GetPlayState() const { return m_PlayState; }
    virtual void SetData(uint64_t key, void* data);
    virtual void Process(int outputIndex, const FrameData& frameData, DirectorPlayer* player, void* userData);
    virtual MonoClass* GetType() const;
    virtual bool DerivesFrom(MonoClass* klass) const { return klass != nullptr && klass == GetType(); }
    virtual void DeallocateResources();
    virtual bool SetInputConnection(Playable* source, int port);
    virtual bool SetOutputConnection(Playable* target, int port);

    // What the frame's preparation walk may take as known about this node's class: its play state is
    // the base's field (so only SetPlayState changes it, and the play state count moves), and its
    // PrepareFrame is the base's (a node without a script does nothing there). An answer is exact
    // for the node's own class only: a subclass answers 0 unless it says otherwise.
    enum
    {
        kPrepareWalkPlainPlayState = 1 << 0,
        kPrepareWalkPlainPrepare = 1 << 1
    };
    virtual uint32_t GetPrepareWalkTraits() const;
    // No script object and no cached script class: the base PrepareFrame does nothing, now and later.
    bool HasNoScript() const { return m_ScriptObject == nullptr && m_ScriptMethodsIndex <= 0; }

    HPlayable Handle();
    static bool Connect(Playable* source, Playable* destination, int sourcePort, int destinationPort);
    static void Disconnect(Playable* destination, int port);
    void SetInputWeight(int port, float weight);
    float GetInputWeight(int port) const;
    int IndexOfInput(const Playable* playable) const;
    MonoObject* CastTo(MonoClass* klass);
    MonoObject* GetTypeInstance() const;
    void ScheduleForDestruction();
    void Destroy();
    void BeginIgnoreAllocationTracker() {}
    void EndIgnoreAllocationTracker() {}
    void ClearInputs(bool recursive);
    void ClearInputs();
    static MonoObject* GetScriptInstance(Playable* playable) { return playable ? playable->m_ScriptObject : nullptr; }
    static void SetPlayableDeleteOnDisconnect(Playable* playable, bool value);

    // The inputs are read through the node's own copy of the list's array and count, so that a walk
    // reads the node and its ports but not the list between them.
    int GetInputCount() const { return m_InputCount; }
    int GetOutputCount() const { return (int)m_Connections->outputs.size(); }
    Playable* GetInput(int port) const { return m_InputPorts[port].playable; }
    Playable* GetOutput(int port) const { return m_Connections->outputs[port].playable; }
    float GetInputWeightUnchecked(int port) const { return m_InputPorts[port].weight; }
    // GetConnections().inputs.data(), without reading the list.
    const PortConnection* GetInputPorts() const { return m_InputPorts; }
    const ConnectionList& GetConnections() const { return *m_Connections; }
    MonoObject* GetScriptObject() const { return m_ScriptObject; }
    DirectorPlayerType GetPlayerType() const { return (DirectorPlayerType)m_PlayerType; }
    HNode* GetHandleNode() const { return m_HandleNode; }
    int16_t GetScriptMethodsIndex() const { return m_ScriptMethodsIndex; }
    uint32_t GetCapabilityFlags() const { return m_CapabilityFlags; }
    void SetCapabilityFlags(uint32_t flags) { m_CapabilityFlags = flags; }
    bool CanChangeInputs() const { return (m_CapabilityFlags & kCannotChangeInputs) == 0; }
    bool CanSetWeight() const { return (m_CapabilityFlags & kCannotSetWeights) == 0; }
    bool CanDestroy() const { return (m_CapabilityFlags & kCannotDestroy) == 0; }
    bool IsScheduledForDestruction() const { return (m_DestructionFlags & kScheduledForDestruction) != 0; }
    bool GetDeleteOnDisconnect() const { return (m_DestructionFlags & kDeleteOnDisconnect) != 0; }
    void MarkScheduledForDestruction() { m_DestructionFlags |= kScheduledForDestruction; }

    // Moves on every change to any node's ports (connect, disconnect, an input added, inputs
    // cleared, an output retargeted) and on every node freed (the graph's end included), whatever the
    // node's kind. A walk order kept apart from the nodes is still the graph's while the count it was
    // made at is the count now.
    static uint64_t GetShapeChangeCount() { return s_ShapeChangeCount.Get(); }
    // Relaxed: the count orders nothing; callbacks on job threads may change ports of their own graphs.
    static void NoteShapeChange() { s_ShapeChangeCount.Note(); }
    // Moves every time the base SetPlayState changes a node's play state, whatever the node's kind.
    static uint64_t GetPlayStateChangeCount() { return s_PlayStateChangeCount.Get(); }

    // Place in the manager's list of live nodes (for the clean-up at the end of the game).
    int m_LiveIndex = -1;

private:
    void Construct(MonoClass* klass, MonoObject* object, DirectorPlayerType type);
    const PlayableMethods* Methods() const;
    // Called after every change of the list or of its inputs' array or count.
    void CopyInputView()
    {
        m_InputPorts = m_Connections->inputs.data();
        m_InputCount = (int)m_Connections->inputs.size();
    }
    // Empties every output port of this node that names `destination`.
    void ForgetOutputTo(Playable* destination);

    static ProcessChangeCount s_ShapeChangeCount;
    static ProcessChangeCount s_PlayStateChangeCount;

    // m_Connections->inputs' data and size (CopyInputView), beside the live index in the node's first
    // bytes; the player type is a byte so that the node stays as long as without them.
    int m_InputCount;
    PortConnection* m_InputPorts;
    MonoObject* m_ScriptObject;
    ConnectionList* m_Connections;
    PlayState m_PlayState;
    uint32_t m_ScriptHandle;
    HNode* m_HandleNode;
    double m_Duration;
    uint32_t m_CapabilityFlags;
    int16_t m_ScriptMethodsIndex;
    uint8_t m_PlayerType;
    uint8_t m_DestructionFlags;
};

// The script-side frame data: frame id at 0, time at 8, last time at 16, time scale at 24.
struct ScriptFrameData
{
    int32_t frameId;
    int32_t unused;
    double time;
    double lastTime;
    float timeScale;
};
void FillScriptFrameData(const FrameData& frameData, ScriptFrameData& out);

// Graph misuse is reported as an error and the operation gives false or does nothing.
void LogDirectorError(const char* message);

// The handle checks of the bindings: they raise the script exception and do not return on failure.
bool PlayableValidityChecks(const HPlayable& handle);
bool ParameterValidityChecks(const HPlayable& handle, bool allowNull);
