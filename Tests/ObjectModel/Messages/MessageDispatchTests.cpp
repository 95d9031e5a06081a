/*
 * Checks how the message table is built and how a message sent to a game object reaches its
 * components. Probes attached to an object append an entry to the shared Events() list when a
 * handler runs, so a test clears that list, sends, and compares what was recorded, order included.
 * The message list and the handler table are reached through static functions of MessageIdentifier
 * and GameObject, so a test that registers more has to build them again before it sends. The
 * second fixture adds handlers of its own to study inheritance between classes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "ObjectModel/GameObjects/GameObjectTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

using namespace GameObjectTests;

namespace MessageDispatchTestsSupport
{
// One row of the table below, checked against the identifier itself and against the lookups of the
// message handler.
struct ExpectedMessage
{
    // Compared by address: the registered list must hold this very identifier at the row's index,
    // not another one with the same text.
    const MessageIdentifier* identifier;
    const char* name;
    int options;
    int parameter;
    // Null where the message names no script type; SameText lets null match nothing but null.
    const char* scriptType;
    // Position of the name in plain character order, counted from 0, so "OnCollisionEnter" (17)
    // comes just before "OnCollisionEnter2D" (18). It is -1 for the one message that is given no
    // ID.
    int id;
};

// Registration order, options, parameter types and the IDs start-up assigns.
const ExpectedMessage kExpectedMessages[] = {
        {&kEnterTrigger, "OnTriggerEnter", 1, 56, nullptr, 64},
        {&kExitTrigger, "OnTriggerExit", 1, 56, nullptr, 66},
        {&kStayTrigger, "OnTriggerStay", 1, 56, nullptr, 68},
        {&kEnterContact, "OnCollisionEnter", 1, 100004, nullptr, 17},
        {&kExitContact, "OnCollisionExit", 1, 100004, nullptr, 19},
        {&kStayContact, "OnCollisionStay", 1, 100004, nullptr, 21},
        {&kCollisionEnter2D, "OnCollisionEnter2D", 1, 100007, nullptr, 18},
        {&kCollisionExit2D, "OnCollisionExit2D", 1, 100007, nullptr, 20},
        {&kCollisionStay2D, "OnCollisionStay2D", 1, 100007, nullptr, 22},
        {&kTriggerEnter2D, "OnTriggerEnter2D", 1, 53, nullptr, 65},
        {&kTriggerExit2D, "OnTriggerExit2D", 1, 53, nullptr, 67},
        {&kTriggerStay2D, "OnTriggerStay2D", 1, 53, nullptr, 69},
        {&kJointBreak2D, "OnJointBreak2D", 1, 230, nullptr, 44},
        {&kJointBreak, "OnJointBreak", 1, 100002, nullptr, 43},
        {&kTransformChanged, "OnTransformChanged", 0, 100000, nullptr, 61},
        {&kBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 1, 0, nullptr, 9},
        {&kTransformParentChanged, "OnTransformParentChanged", 1, 0, nullptr, 63},
        {&kTransformChildrenChanged, "OnTransformChildrenChanged", 1, 0, nullptr, 62},
        {&kParticleCollisionEvent, "OnParticleCollision", 1, 1, nullptr, 49},
        {&kParticleTriggerEvent, "OnParticleTrigger", 1, 0, nullptr, 50},
        {&kDidModifyValidity, "OnDidModifyMeshValidity", 0, 0, nullptr, 35},
        {&kDidDeleteMesh, "OnDidModifyMeshDelete", 0, 43, nullptr, 34},
        {&kDidModifyBounds, "OnDidModifyMeshBounds", 0, 0, nullptr, 33},
        {&kDidModifyMesh, "OnDidModifyMesh", 0, 0, nullptr, 32},
        {&kLayerChanged, "OnLayersChanged", 0, 0, nullptr, 45},
        {&kDestroyedComponentNotification, "OnDestroyedComponent", 2, 0, nullptr, -1},
        {&kDidAddComponent, "OnDidAddComponent", 0, 2, nullptr, 25},
        {&kDidRemoveComponent, "OnDidRemoveComponent", 0, 2, nullptr, 37},
        {&kBecameVisible, "OnBecameVisible", 1, 0, nullptr, 8},
        {&kBecameInvisible, "OnBecameInvisible", 1, 0, nullptr, 7},
        {&kOnWillRenderObject, "OnWillRenderObject", 5, 0, nullptr, 70},
        {&kPreCull, "OnPreCull", 5, 0, nullptr, 54},
        {&kPostRender, "OnPostRender", 5, 0, nullptr, 53},
        {&kPreRender, "OnPreRender", 5, 0, nullptr, 55},
        {&kControllerColliderHit, "OnControllerColliderHit", 1, 100003, nullptr, 24},
        {&kAnimatorMove, "OnAnimatorMove", 5, 0, nullptr, 2},
        {&kAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, 100006, nullptr, 3},
        {&kAnimatorIK, "OnAnimatorIK", 5, 100000, nullptr, 1},
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, 0, nullptr, 0},
        {&kServerInitialized, "OnServerInitialized", 1, 100000, "NetworkPlayer", 58},
        {&kPlayerConnected, "OnPlayerConnected", 1, 100000, "NetworkPlayer", 51},
        {&kConnectedToServer, "OnConnectedToServer", 1, 0, nullptr, 23},
        {&kPlayerDisconnected, "OnPlayerDisconnected", 1, 100000, "NetworkPlayer", 52},
        {&kDisconnectedFromServer, "OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection", 40},
        {&kConnectionAttemptFailed, "OnFailedToConnect", 1, 100000, "NetworkConnectionError", 41},
        {&kMasterServerConnectionAttemptFailed, "OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError", 42},
        {&kDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection", 39},
        {&kMasterServerEvent, "OnMasterServerEvent", 1, 100000, "MasterServerEvent", 47},
        {&kLevelWasLoaded, "OnLevelWasLoaded", 1, 100000, nullptr, 46},
        {&kPlayerPause, "OnApplicationPause", 1, 100001, nullptr, 5},
        {&kPlayerFocus, "OnApplicationFocus", 1, 100001, nullptr, 4},
        {&kPlayerQuit, "OnApplicationQuit", 1, 0, nullptr, 6},
        {&kTerrainChanged, "OnTerrainChanged", 1, 100000, "TerrainChangedFlags", 60},
        {&kDidModifyAnimatorController, "OnDidModifyAnimatorController", 0, 0, nullptr, 28},
        {&kDidModifyMotion, "OnDidModifyMotion", 0, 0, nullptr, 36},
        {&kDidDeleteMotion, "OnDidDeleteMotion", 0, 0, nullptr, 27},
        {&kDidVelocityChange, "OnDidVelocityChange", 4, 100005, nullptr, 38},
        {&kDidModifyAvatar, "OnDidModifyAvatar", 0, 0, nullptr, 30},
        {&kOnRectTransformRemoved, "OnRectTransformRemoved", 1, 0, nullptr, 57},
        {&kDidModifyAudioMixer, "OnDidModifyAudioMixer", 0, 0, nullptr, 29},
        {&kChangeAudioMixerFloat, "OnChangeAudioMixerFloat", 0, 100008, nullptr, 14},
        {&kChangeAudioMixerMute, "OnChangeAudioMixerMute", 0, 100009, nullptr, 15},
        {&kChangeAudioMixerSolo, "OnChangeAudioMixerSolo", 0, 100009, nullptr, 16},
        {&kChangeAudioMixerBypassGroupEffects, "OnChangeAudioMixerBypassGroupEffects", 0, 100009, nullptr, 12},
        {&kChangeAudioMixerBypassSingleEffect, "OnChangeAudioMixerBypassSingleEffect", 0, 100009, nullptr, 13},
        {&kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 1, 0, nullptr, 56},
        {&kMovieEvent, "OnMovieEvent", 1, 100000, nullptr, 48},
        {&kCanvasGroupChanged, "OnCanvasGroupChanged", 1, 0, nullptr, 10},
        {&kCanvasHierarchyChanged, "OnCanvasHierarchyChanged", 1, 0, nullptr, 11},
        {&kDidDeleteBillboard, "OnDidDeleteBillboard", 0, 226, nullptr, 26},
        {&kDidModifyBillboardBounds, "OnDidModifyBillboardBounds", 0, 226, nullptr, 31},
        {&kSetPolygon2D, "OnSetPolygon2D", 0, 100010, nullptr, 59},
};

// strcmp must not be given a null pointer, so nulls are settled first by comparing the pointers:
// two nulls are equal, while null and "" are not.
bool SameText(const char* a, const char* b)
{
    return a == nullptr || b == nullptr ? a == b : strcmp(a, b) == 0;
}

// Gives the tests one object whose three components differ in how they handle messages.
class MessageDispatch : public GameObjectFixture
{
protected:
    // The order of the three additions is the component order and so the order of delivery:
    // renderer at index 0, filter at 1, script at 2. The pointers go back to the caller, who sets
    // hooks and flags on them.
    GameObject* MakeObject(Probe*& meshRenderer, Probe*& filter, FakeScript*& script)
    {
        GameObject* gameObject = NewGameObject("go");
        meshRenderer = NewComponent<FakeMeshRenderer>("renderer");
        filter = NewComponent<Probe>("filter");
        script = NewComponent<FakeScript>("script");
        gameObject->AddComponentInternal(meshRenderer);
        gameObject->AddComponentInternal(filter);
        gameObject->AddComponentInternal(script);
        // Adding a component records entries of its own, such as an awake entry, which would
        // otherwise stand in front of whatever the test sends.
        Events().clear();
        return gameObject;
    }
};
} // namespace
using namespace MessageDispatchTestsSupport;

// Walks the expected rows beside the registered list, then checks both directions of the handler's
// lookup, from name to ID and from ID back to name and parameter.
TEST_F(MessageDispatch, EveryMessageHasItsTableEntryAndSortedID)
{
    const MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    const size_t count = sizeof(kExpectedMessages) / sizeof(kExpectedMessages[0]);
    // This has to stop the test on failure, because the loop below indexes the registered list
    // with the row number and would run past the end of a shorter one.
    ASSERT_EQ(count, registered.size());
    const MessageHandler& handler = GameObject::GetMessageHandler();
    EXPECT_EQ(count - 1, handler.GetMessageCount()); // the notification message has no ID
    for (size_t i = 0; i < count; ++i)
    {
        const ExpectedMessage& e = kExpectedMessages[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.identifier, registered[i]);
        EXPECT_STREQ(e.name, e.identifier->messageName);
        EXPECT_EQ(e.options, e.identifier->options);
        EXPECT_EQ(e.parameter, e.identifier->parameterClassId);
        EXPECT_TRUE(SameText(e.scriptType, e.identifier->scriptParamName));
        EXPECT_EQ(e.id, e.identifier->messageID);
        EXPECT_EQ(e.id, handler.MessageNameToID(e.name));
        // The row without an ID has no slot to look up, so the way back from ID to name is checked
        // for the others alone.
        if (e.id >= 0)
        {
            EXPECT_STREQ(e.name, handler.MessageIDToName(e.id));
            EXPECT_EQ(e.parameter, handler.MessageIDToParameter(e.id));
        }
    }
    // These pin the two ends of the sorted order by hand: 72 rows less the one without an ID leave
    // 71 IDs, 0 to 70.
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(1, kAnimatorIK.messageID);
    EXPECT_EQ(70, kOnWillRenderObject.messageID);
    EXPECT_EQ(-1, kDestroyedComponentNotification.messageID);
    EXPECT_EQ(-1, handler.MessageNameToID("NoSuchMessage"));
    // 71 is the first value past the end and -1 the first below the start; both must answer null
    // instead of reading outside the table.
    EXPECT_EQ(nullptr, handler.MessageIDToMessageIdentifier(71));
    EXPECT_EQ(nullptr, handler.MessageIDToMessageIdentifier(-1));

    // The flag splits the messages into two groups: the one without an ID, and all the others,
    // which together make up the full count.
    EXPECT_EQ(1u, MessageIdentifier::GetSortedMessages(true).size());
    EXPECT_EQ(count - 1, MessageIdentifier::GetSortedMessages(false).size());
}

// Adds rival definitions of an existing name and builds the identifiers again. The rivals stand
// behind kLayerChanged in the list, which makes kLayerChanged the definition that counts.
TEST_F(MessageDispatch, ConflictingDefinitionsKeepTheFirstAndReportEachDifference)
{
    // Each rival differs from kLayerChanged in a single respect, so each logged error can be
    // traced to one of them.
    MessageIdentifier otherParameter("OnLayersChanged", 0, kMessageParameterInt);
    MessageIdentifier otherScriptType("OnLayersChanged", 0, 0, "Flags");
    MessageIdentifier otherOptions("OnLayersChanged", 1);
    MessageIdentifier fresh("AAA", 0);
    MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    registered.push_back(&otherParameter);
    registered.push_back(&otherScriptType);
    registered.push_back(&otherOptions);
    registered.push_back(&fresh);
    // Drops what was logged earlier, so the counts below cover this build alone.
    LoggedErrors().clear();
    GameObject::InitializeMessageIdentifiers();

    const std::string conflict = "There are conflicting definitions of the message: OnLayersChanged. The parameter of "
                                 "one message has to be the same across all definitions of that message.";
    // One error comes from the int parameter against none, the other from the script type "Flags"
    // against none. A differing script type is thus reported as a parameter conflict even though
    // both parameter numbers are 0.
    EXPECT_EQ(2u, CountLogged(conflict));
    EXPECT_EQ(1u, CountLogged("There are conflicting options of the message: OnLayersChanged"));
    const MessageHandler& handler = GameObject::GetMessageHandler();
    // Upper case sorts first: the new name takes ID 0 and every later one moves up by one.
    EXPECT_EQ(0, fresh.messageID);
    EXPECT_EQ(1, kForceRecreateCollider.messageID);
    // Definitions with the same name share one ID, here 46 instead of the usual 45 because "AAA"
    // pushed everything up.
    EXPECT_EQ(kLayerChanged.messageID, otherOptions.messageID);
    // The values kept are those of the first definition: parameter 0 and options 0, although
    // rivals asked for an int parameter and for options 1.
    EXPECT_EQ(0, handler.MessageIDToParameter(kLayerChanged.messageID));
    EXPECT_EQ(0, handler.MessageIDToMessageIdentifier(kLayerChanged.messageID)->options);
}

// Sends messages of different kinds to the same three components and compares who recorded what,
// then asks the same questions through WillHandleMessage and direct delivery.
TEST_F(MessageDispatch, EachComponentReceivesOnlyWhatItsClassHandles)
{
    Probe *renderer, *filter;
    FakeScript* script;
    GameObject* gameObject = MakeObject(renderer, filter, script);

    struct Case
    {
        const MessageIdentifier* message;
        // The complete list of entries expected, in order; an empty list means that no component
        // may react.
        std::vector<std::string> received;
    };
    const Case cases[] = {
        // Inherited from the renderer; the script misses it (not for scripts), the filter has nothing.
        {&kLayerChanged, {"renderer:msg:OnLayersChanged"}},
        // For scripts only through the catch-all.
        {&kBecameVisible, {"script:script:OnBecameVisible"}},
        {&kOnWillRenderObject, {"script:script:OnWillRenderObject"}},
        {&kForceRecreateCollider, {}},
        // Never dispatched.
        {&kDestroyedComponentNotification, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message->messageName);
        Events().clear();
        gameObject->SendMessage(*c.message);
        // Comparing the whole list also catches a delivery to a component that should have stayed
        // silent.
        EXPECT_EQ(c.received, Events());
    }
    EXPECT_TRUE(gameObject->WillHandleMessage(kLayerChanged));
    EXPECT_TRUE(gameObject->WillHandleMessage(kBecameVisible));
    // The script is the only receiver of kBecameVisible on this object, so once it declines, the
    // object as a whole no longer handles the message. No rebuild lies between the two calls, so
    // the flag has to be read at the time of asking.
    script->handlesScriptMessages = false;
    EXPECT_FALSE(gameObject->WillHandleMessage(kBecameVisible));
    EXPECT_FALSE(gameObject->WillHandleMessage(kForceRecreateCollider));

    // Direct delivery picks the class by the object's own class ID.
    Events().clear();
    MessageData data;
    // Neither call goes through the game object. The filter's class has no handler for this
    // message, so its call must leave the list with the renderer's entry alone.
    SendMessageDirect(*renderer, kLayerChanged, data);
    SendMessageDirect(*filter, kLayerChanged, data);
    EXPECT_EQ(std::vector<std::string>{"renderer:msg:OnLayersChanged"}, Events());

    // The data now holds an int. That matches kTransformChanged, whose parameter is the int type
    // 100000, and not kLayerChanged, which has parameter 0.
    data.SetInt(7);
    EXPECT_TRUE(CheckMessageDataType(kTransformChanged.messageID, data));
    EXPECT_FALSE(CheckMessageDataType(kLayerChanged.messageID, data));
}

// Switches one pair of class and message off and on again, and checks that both sending and asking
// follow the switch.
TEST_F(MessageDispatch, AMessageSwitchedOffForAClassIsSkippedUntilSwitchedBackOn)
{
    Probe *renderer, *filter;
    FakeScript* script;
    GameObject* gameObject = MakeObject(renderer, filter, script);
    MessageHandler& handler = GameObject::GetMessageHandler();
    // The switch is keyed by the class of the component itself, not by the base class from which
    // it inherits the handler.
    const int rendererClass = renderer->GetClassID();

    // The renderer is the only component here that handles this message, so switching it off
    // leaves the object with no receiver at all.
    handler.SetMessageEnabled(rendererClass, kLayerChanged.messageID, false);
    gameObject->SendMessage(kLayerChanged);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(gameObject->WillHandleMessage(kLayerChanged));

    // Switching back on needs no new registration, so the handler must have been kept while it was
    // off.
    handler.SetMessageEnabled(rendererClass, kLayerChanged.messageID, true);
    gameObject->SendMessage(kLayerChanged);
    EXPECT_EQ(std::vector<std::string>{"renderer:msg:OnLayersChanged"}, Events());

    // Out-of-range pairs change nothing.
    handler.SetMessageEnabled(-1, kLayerChanged.messageID, false);
    // IDs run from 0 to the count less one, so the count itself is the first invalid message ID;
    // the next line does the same for classes.
    handler.SetMessageEnabled(rendererClass, (int)handler.GetMessageCount(), false);
    handler.SetMessageEnabled((int)handler.GetClassCount(), 0, true);
    // A pair that is valid must still be on after the three calls, two of which tried to switch
    // something off.
    EXPECT_TRUE(handler.HasMessageCallback(rendererClass, kLayerChanged.messageID));
}

// A handler appends a component while the send is walking the list, and the newcomer must still be
// reached in the same send.
TEST_F(MessageDispatch, ComponentAddedDuringSendGetsTheSameMessage)
{
    Probe *renderer, *filter;
    FakeScript* script;
    GameObject* gameObject = MakeObject(renderer, filter, script);
    // The hook removes itself before it does anything else, so the renderer adds one component and
    // no more.
    renderer->onMessage = [](Probe& self, MessageData&) {
        self.onMessage = nullptr;
        // Asking for ID 0 yields a new runtime ID. Class 25 handles the layer message, so the
        // newcomer can show that the send reached it.
        Probe* added = static_cast<Probe*>(Object::Produce(25, 0, kMemBaseObject, kCreateObjectDefault));
        added->label = "late";
        self.GetGameObject()->AddComponentInternal(added);
    };
    // Grow the list far enough that the component array moves during the send.
    for (int i = 0; i < 40; ++i)
        gameObject->AddComponentInternal(NewComponent<Probe>("filler"));
    Events().clear();
    // The renderer, filter, script and 40 fillers fill indices 0 to 42, so the late component
    // lands at index 43. To reach it, the send has to read the list and its length afresh after a
    // handler has run. The fillers have no handler for this message and stay silent.
    gameObject->SendMessage(kLayerChanged);
    EXPECT_EQ((std::vector<std::string>{"renderer:msg:OnLayersChanged", "late:awake8", "late:msg:OnLayersChanged"}),
              Events());
}

// Fixes the result of shrinking the list during a send: the walk goes by index and does not step
// back after a removal.
TEST_F(MessageDispatch, RemovingDuringSendSkipsTheEntryThatMovesUp)
{
    GameObject* gameObject = NewGameObject("go");
    Probe* first = NewComponent<FakeRenderer>("first");
    Probe* second = NewComponent<FakeRenderer>("second");
    Probe* third = NewComponent<FakeRenderer>("third");
    gameObject->AddComponentInternal(first);
    gameObject->AddComponentInternal(second);
    gameObject->AddComponentInternal(third);
    // The type test confines the hook to a message sent without data, as the layer message is, so
    // a message that carries data never triggers another removal.
    first->onMessage = [](Probe& self, MessageData& data) {
        if (data.type == 0)
            self.GetGameObject()->RemoveComponentAtIndex(0);
    };
    Events().clear();
    // After index 0 is handled and removed, the list is second, third. The send goes on with index
    // 1, which is now third.
    gameObject->SendMessage(kLayerChanged);
    // The removal notifies the rest first; "second" then sits at index 0 and is skipped.
    EXPECT_EQ((std::vector<std::string>{"first:msg:OnLayersChanged", "second:msg:OnDidRemoveComponent",
                                        "third:msg:OnDidRemoveComponent", "third:msg:OnLayersChanged"}),
              Events());
    // The component is still read here, so removal detaches it and clears its link to the object
    // but does not delete it.
    EXPECT_EQ(nullptr, first->GetGameObject());
    EXPECT_EQ(2u, gameObject->GetComponentCount());
}

// The middle of three handlers destroys the object whose list is being walked, so the send must
// not touch that list again.
TEST_F(MessageDispatch, AHandlerThatDestroysItsGameObjectEndsTheSend)
{
    GameObject* gameObject = NewGameObject("go");
    const char* const labels[] = {"first", "second", "third"};
    for (const char* label : labels)
        gameObject->AddComponentInternal(NewComponent<FakeRenderer>(label));
    // The ID is noted beforehand because the pointer may not be followed once the send has
    // destroyed the object.
    const int id = gameObject->GetInstanceID();
    static_cast<Probe&>(gameObject->GetComponentAtIndex(1)).onMessage = [](Probe& self, MessageData& data) {
        if (data.type == 0)
            DestroyObjectHighLevel(self.GetGameObject());
    };
    Events().clear();
    gameObject->SendMessage(kLayerChanged);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The component after the one that destroyed the object is gone with it and hears nothing.
    for (const std::string& event : Events())
        EXPECT_NE("third:msg:OnLayersChanged", event);
    // The handler that did the destroying ran, and ran once. Other entries are not compared, so
    // whatever destruction itself records does not matter here.
    EXPECT_EQ(1u, std::count(Events().begin(), Events().end(), std::string("second:msg:OnLayersChanged")));
}

namespace MessageDispatchTestsSupport
{
// Records "own" instead of the "msg:" text of Probe::OnMessage, so the log tells which of the two
// handlers ran. The cast requires that it be registered just for classes whose objects are probes.
void OwnHandler(Object* receiver, int messageID, MessageData&)
{
    static_cast<Probe*>(receiver)->Record("own");
}

// Adds handlers to the standard set so that a class and its base compete for one message and
// another message has a handler of the wrong type.
class MessageInheritance : public GameObjectFixture
{
protected:
    // Calls the base version first, so the handlers below join the standard ones instead of
    // replacing them.
    void RegisterHandlers() override
    {
        GameObjectFixture::RegisterHandlers();
        // The mesh renderer's own handler wins over the renderer's.
        GameObject::RegisterMessageHandler(23, kBecameInvisible, &OwnHandler, 0);
        // This is the base class of 23. Although it is registered later, it must not displace the
        // handler that class 23 has already been given.
        GameObject::RegisterMessageHandler(25, kBecameInvisible, &Probe::OnMessage, 0);
        // Declared with a parameter the message does not carry: never delivered.
        GameObject::RegisterMessageHandler(25, kBecameVisible, &Probe::OnMessage, kMessageParameterInt);
    }
};
} // namespace
using namespace MessageDispatchTestsSupport;

TEST_F(MessageInheritance, OwnHandlerWinsAndMismatchedParameterIsRefused)
{
    // The text holds a single %d for the class ID. 100000 is the int type the handler was
    // registered with, and 0 is what the message declares.
    const std::string mismatch = std::string("The message: OnBecameVisible in the class with classID: ") +
                                 "%d uses a parameter type that is different from the message's parameter type: "
                                 "100000 != 0.";
    char expected25[256], expected23[256];
    snprintf(expected25, sizeof(expected25), mismatch.c_str(), 25);
    snprintf(expected23, sizeof(expected23), mismatch.c_str(), 23);
    // The log is not cleared first, since these errors date from the building of the table before
    // the test body began. Class 23 is reported too because it inherits the refused handler from
    // class 25.
    EXPECT_EQ(1u, CountLogged(expected25));
    EXPECT_EQ(1u, CountLogged(expected23));

    GameObject* gameObject = NewGameObject("go");
    gameObject->AddComponentInternal(NewComponent<FakeMeshRenderer>("mesh"));
    gameObject->AddComponentInternal(NewComponent<FakeRenderer>("plain"));
    Events().clear();
    gameObject->SendMessage(kBecameInvisible);
    gameObject->SendMessage(kBecameVisible);
    // kBecameVisible leaves no entry for either component, and the mesh answers kBecameInvisible
    // once, with its own handler and not with the inherited one as well.
    EXPECT_EQ((std::vector<std::string>{"mesh:own", "plain:msg:OnBecameInvisible"}), Events());
}

// Covers the states in which a send has nobody to reach: a component with no game object, and an
// object whose class data has been taken down.
TEST_F(MessageDispatch, BeforeStartUpAndWhenDetachedNothingIsDelivered)
{
    Probe* detached = NewComponent<FakeRenderer>("detached");
    detached->SendMessage(kLayerChanged);
    EXPECT_TRUE(Events().empty());

    GameObject* gameObject = NewGameObject("go");
    gameObject->AddComponentInternal(NewComponent<FakeRenderer>("r"));
    // A class ID beyond the handler's table is simply not handled.
    EXPECT_FALSE(GameObject::GetMessageHandler().HasMessageCallback(Object::ms_MaxClassID + 5, 0));
    // From here until InitializeClass below there is no message handling to consult, so sending
    // and asking must both come back quietly with nothing done.
    GameObject::CleanupClass();
    Events().clear();
    gameObject->SendMessage(kLayerChanged);
    EXPECT_FALSE(gameObject->WillHandleMessage(kLayerChanged));
    EXPECT_TRUE(Events().empty());
    // Starts the class up again, so the fixture finishes in the state in which it began the test.
    GameObject::InitializeClass();
}

// A build of the handler table after more handlers were registered holds them beside every earlier
// one, and a handler a base class gained since reaches the class below it.
TEST_F(MessageDispatch, ABuildAfterMoreRegistrationsKeepsTheEarlierHandlers)
{
    // The registration has to come before the build in the next line, which is what puts it into
    // the table.
    GameObject::RegisterMessageHandler(25, kBecameInvisible, &Probe::OnMessage, 0);
    GameObject::InitializeMessageHandlers();
    GameObject* gameObject = NewGameObject("go");
    gameObject->AddComponentInternal(NewComponent<FakeMeshRenderer>("mesh"));
    gameObject->AddComponentInternal(NewComponent<FakeRenderer>("plain"));
    Events().clear();
    gameObject->SendMessage(kLayerChanged);
    gameObject->SendMessage(kBecameInvisible);
    // The first two entries come from handlers that were there before the second build. In the
    // last two, the mesh answers through the handler its base class has just gained.
    EXPECT_EQ((std::vector<std::string>{"mesh:msg:OnLayersChanged", "plain:msg:OnLayersChanged", "mesh:msg:OnBecameInvisible",
                                        "plain:msg:OnBecameInvisible"}),
              Events());
}
