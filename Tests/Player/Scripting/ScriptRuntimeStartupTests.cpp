// The scripting runtime as the player starts it: through the player's own start-up hook (which
// installs the player's binding files), and through the host for a damaged engine assembly.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Tests/Player/PlayerScriptRuntime.h"
#include "Tests/Support/SuiteProgram.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Player/PlayerScriptingHooks.h"

namespace
{
// "Namespace.Class::member", nested classes as "Namespace.Outer/Inner::member".
std::string InternalCallTypeName(MonoClass* klass)
{
    // Built from the inside out: for C nested in B nested in A of namespace N, the name grows from
    // "C" to "B/C" to "A/B/C", and the last step gives "N.A/B/C".
    std::string name = mono_class_get_name(klass);
    MonoClass* outermost = klass;
    for (MonoClass* outer = mono_class_get_nesting_type(klass); outer; outer = mono_class_get_nesting_type(outer))
    {
        name = std::string(mono_class_get_name(outer)) + "/" + name;
        outermost = outer;
    }
    // The namespace is read from the outermost class, since metadata gives a nested class an empty
    // namespace of its own.
    const std::string nameSpace = mono_class_get_namespace(outermost);
    // A class in the global namespace gets no leading dot.
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

// Every method of the image implemented as an internal call, with its internal-call name.
std::vector<std::pair<std::string, MonoMethod*>> DeclaredInternalCalls(MonoImage* image)
{
    // The bit is tested in the implementation flags, which are separate from the ordinary method
    // flags (access, static, virtual).
    const uint32_t kInternalCallImplementation = 0x1000;
    // Names carry no signature, so overloads give equal names paired with different methods. The
    // callers that need distinct names put them into sets.
    std::vector<std::pair<std::string, MonoMethod*>> names;
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, hence the inclusive end. Row 1 is the "<Module>" pseudo-class
    // that holds global members, so the walk begins at 2.
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        // A row that yields no class adds no names, and the walk goes on with the next one.
        if (klass == nullptr)
            continue;
        // Mono keeps its position in this pointer: it must be null before the first call for each
        // class, and a null method ends the walk.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            // The implementation flags come back through the second argument; the return value
            // holds the ordinary flags and is not needed.
            mono_method_get_flags(method, &implementation);
            if ((implementation & kInternalCallImplementation) != 0)
                names.emplace_back(InternalCallTypeName(klass) + "::" + mono_method_get_name(method), method);
        }
    }
    return names;
}

// Through the player's hook every internal call the engine assembly declares has its native
// function, registered once, before the assembly loads; no script call fails for want of one.
TEST(PlayerScriptRuntime, EveryInternalCallOfTheEngineAssemblyIsRegisteredAtStartUp)
{
    OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD();
    // The start is the suite's one start of the runtime, which kept what it registered.
    const PlayerTest::SharedScriptRuntime& runtime = PlayerTest::StartSharedScriptRuntime();
    // Both assertions are fatal because everything below reads the loaded engine image and the
    // names recorded during the start.
    ASSERT_TRUE(runtime.started);
    ASSERT_EQ(MonoManager::kReloadOK, runtime.reload);
    const std::vector<std::string>& registered = runtime.namesRegisteredByTheStart;
    MonoManager* manager = &GetMonoManager();
    // Holds the recorded list against the count taken after the start, since all later checks rest
    // on that list being complete.
    EXPECT_EQ((int)registered.size(), runtime.registeredCountAfterTheStart);

    // A set drops repeats, so three recorded names of which two are equal leave a set of two, and
    // the sizes differ.
    const std::set<std::string> registeredSet(registered.begin(), registered.end());
    EXPECT_EQ(registered.size(), registeredSet.size()) << "a name is registered twice";
    const auto declared = DeclaredInternalCalls(manager->GetImage(MonoManager::kEngineAssemblyIndex));
    // A lower bound, so that an image yielding few or no methods cannot let the loops below pass
    // with nothing to check.
    EXPECT_GT(declared.size(), 300u);
    // The runtime resolves each one; all but the runtime extension's log writer come from the
    // binding tables.
    std::string unresolved, outsideTables;
    // Offending names are gathered into strings and compared once at the end, so one failure shows
    // the whole list instead of the first name only.
    for (const auto& entry : declared)
    {
        // Asks the runtime itself by method, which also finds functions registered outside the
        // binding tables; the set lookup below covers the tables alone.
        if (mono_lookup_internal_call(entry.second) == nullptr)
            unresolved += entry.first + "\n";
        if (registeredSet.count(entry.first) == 0)
            outsideTables += entry.first + "\n";
    }
    EXPECT_EQ("", unresolved);
    // An exact match works in both directions: a second name outside the tables fails, and so does
    // the log writer turning up inside them.
    EXPECT_EQ("System.IO.OstraLogWriter::WriteStringToOstraLog\n", outsideTables);

    // The navigation module's tables name exactly the calls its classes declare.
    const char* const kNavigationTypes[] = {"OstraEngine.NavMesh::", "OstraEngine.NavMeshPath::", "OstraEngine.OffMeshLink::", "OstraEngine.NavMeshAgent::", "OstraEngine.NavMeshObstacle::",
                                            "OstraEngine.OffMeshLinkData::"};
    // The trailing "::" in each prefix matters: "OstraEngine.NavMesh::" does not match
    // "OstraEngine.NavMeshPath::", which has an entry of its own. A name shorter than the prefix
    // compares as unequal.
    const auto isNavigation = [&](const std::string& name) {
        for (const char* type : kNavigationTypes)
            if (name.compare(0, strlen(type), type) == 0)
                return true;
        return false;
    };
    std::set<std::string> navigationRegistered, navigationDeclared;
    for (const std::string& name : registered)
        if (isNavigation(name))
            navigationRegistered.insert(name);
    for (const auto& entry : declared)
        if (isNavigation(entry.first))
            navigationDeclared.insert(entry.first);
    // Equality covers a declaration without a row as well as a row without a declaration. Sets
    // carry no order, so the order of the navigation rows is left open.
    EXPECT_EQ(navigationDeclared, navigationRegistered);
    // Named separately because the equality above would also hold if the call were absent from
    // both sides.
    EXPECT_EQ(1u, navigationDeclared.count("OstraEngine.OffMeshLinkData::GetOffMeshLinkInternal"));
    // The obstacle's calls by name: what its class declares, and each one registered.
    const char* const kObstacleCalls[] = {
        "get_height", "set_height", "get_radius", "set_radius", "INTERNAL_get_velocity", "INTERNAL_set_velocity",
        "get_carving", "set_carving", "get_carveOnlyStationary", "set_carveOnlyStationary",
        "get_carvingMoveThreshold", "set_carvingMoveThreshold", "get_carvingTimeToStationary",
        "set_carvingTimeToStationary", "get_shape", "set_shape", "INTERNAL_get_center", "INTERNAL_set_center",
        "INTERNAL_get_size", "INTERNAL_set_size", "FitExtents",
    };
    // The fixed list of 21 calls is a third, independent side: a call dropped from the class and
    // from the table together would still leave those two equal.
    std::set<std::string> obstacleExpected, obstacleDeclared, obstacleRegistered;
    for (const char* call : kObstacleCalls)
        obstacleExpected.insert(std::string("OstraEngine.NavMeshObstacle::") + call);
    const std::string obstacleType = "OstraEngine.NavMeshObstacle::";
    // The obstacle names are filtered out of the navigation sets, so the obstacle prefix has to
    // remain among the navigation types above; otherwise both of these sets would be empty.
    for (const std::string& name : navigationDeclared)
        if (name.compare(0, obstacleType.size(), obstacleType) == 0)
            obstacleDeclared.insert(name);
    for (const std::string& name : navigationRegistered)
        if (name.compare(0, obstacleType.size(), obstacleType) == 0)
            obstacleRegistered.insert(name);
    EXPECT_EQ(obstacleExpected, obstacleDeclared);
    EXPECT_EQ(obstacleExpected, obstacleRegistered);

    // The legacy network layer's table (one run of rows) names exactly the internal calls its script
    // classes declare: a declaration without a row would fail in a game, a row without a declaration
    // would bind nothing.
    const std::set<std::string> kNetworkClasses = {"Network",    "NetworkPlayer", "NetworkViewID", "NetworkView",
                                                   "BitStream",  "MasterServer",  "NetworkMessageInfo",
                                                   "HostData"};
    // Takes the class name from between the prefix and the "::". For
    // "OstraEngine.NetworkView::SetScope" the prefix has 12 characters and the colons stand at 23,
    // so the 11 characters from 12 on give "NetworkView". The whole class name must match, so a
    // longer class name that merely begins with "Network" is not taken in.
    const auto isNetwork = [&](const std::string& name) {
        const std::string prefix = "OstraEngine.";
        const size_t colons = name.find("::");
        return name.compare(0, prefix.size(), prefix) == 0 && colons != std::string::npos &&
               kNetworkClasses.count(name.substr(prefix.size(), colons - prefix.size())) != 0;
    };
    std::set<std::string> networkRegistered, networkDeclared;
    // Starting values for a minimum and a maximum. If no network row turns up, the first index
    // stays at the size of the list, which the fatal check below recognises.
    size_t firstNetworkRow = registered.size(), lastNetworkRow = 0;
    for (size_t i = 0; i < registered.size(); ++i)
        if (isNetwork(registered[i]))
        {
            networkRegistered.insert(registered[i]);
            firstNetworkRow = std::min(firstNetworkRow, i);
            lastNetworkRow = i;
        }
    for (const auto& entry : declared)
        if (isNetwork(entry.first))
            networkDeclared.insert(entry.first);
    EXPECT_EQ(networkDeclared, networkRegistered);
    // Fatal because the length of the run and the loop over it need a real first index; with none,
    // the loop could read past the end of the list.
    ASSERT_LT(firstNetworkRow, registered.size());
    // Rows at indexes 40 to 42 span 42 - 40 + 1 = 3 positions and need three different names. A
    // foreign row between them, or a repeated name, makes the span longer than the set.
    EXPECT_EQ(networkRegistered.size(), lastNetworkRow - firstNetworkRow + 1) << "the network rows are one run";
    // The run holds exactly these rows, in this order (class by class, "OstraEngine." left out).
    const char* const kNetworkRows[] = {
        "NetworkPlayer::Internal_GetIPAddress", "NetworkPlayer::Internal_GetPort", "NetworkPlayer::Internal_GetExternalIP",
        "NetworkPlayer::Internal_GetExternalPort", "NetworkPlayer::Internal_GetLocalIP", "NetworkPlayer::Internal_GetLocalPort",
        "NetworkPlayer::Internal_GetPlayerIndex", "NetworkPlayer::Internal_GetGUID", "NetworkPlayer::Internal_GetLocalGUID",
        "NetworkViewID::INTERNAL_get_unassigned", "NetworkViewID::INTERNAL_CALL_Internal_IsMine",
        "NetworkViewID::INTERNAL_CALL_Internal_GetOwner", "NetworkViewID::INTERNAL_CALL_Internal_GetString",
        "NetworkViewID::INTERNAL_CALL_Internal_Compare",
        "NetworkView::Internal_RPC", "NetworkView::Internal_RPC_Target", "NetworkView::get_observed", "NetworkView::set_observed",
        "NetworkView::get_stateSynchronization", "NetworkView::set_stateSynchronization", "NetworkView::Internal_GetViewID",
        "NetworkView::INTERNAL_CALL_Internal_SetViewID", "NetworkView::get_group", "NetworkView::set_group",
        "NetworkView::SetScope", "NetworkView::INTERNAL_CALL_Find",
        "Network::InitializeServer", "Network::Internal_InitializeServerDeprecated", "Network::get_incomingPassword",
        "Network::set_incomingPassword", "Network::get_logLevel", "Network::set_logLevel", "Network::InitializeSecurity",
        "Network::Internal_ConnectToSingleIP", "Network::Internal_ConnectToGuid", "Network::Internal_ConnectToIPs",
        "Network::Disconnect", "Network::CloseConnection", "Network::get_connections", "Network::Internal_GetPlayer",
        "Network::Internal_AllocateViewID", "Network::INTERNAL_CALL_Instantiate", "Network::INTERNAL_CALL_Destroy",
        "Network::DestroyPlayerObjects", "Network::INTERNAL_CALL_Internal_RemoveRPCs", "Network::get_isClient",
        "Network::get_isServer", "Network::get_peerType", "Network::SetLevelPrefix", "Network::GetLastPing",
        "Network::GetAveragePing", "Network::get_sendRate", "Network::set_sendRate", "Network::get_isMessageQueueRunning",
        "Network::set_isMessageQueueRunning", "Network::SetReceivingEnabled", "Network::Internal_SetSendingGlobal",
        "Network::Internal_SetSendingSpecific", "Network::Internal_GetTime", "Network::get_minimumAllocatableViewIDs",
        "Network::set_minimumAllocatableViewIDs", "Network::get_useNat", "Network::set_useNat",
        "Network::get_natFacilitatorIP", "Network::set_natFacilitatorIP", "Network::get_natFacilitatorPort",
        "Network::set_natFacilitatorPort", "Network::TestConnection", "Network::TestConnectionNAT",
        "Network::get_connectionTesterIP", "Network::set_connectionTesterIP", "Network::get_connectionTesterPort",
        "Network::set_connectionTesterPort", "Network::HavePublicAddress", "Network::get_maxConnections",
        "Network::set_maxConnections", "Network::get_proxyIP", "Network::set_proxyIP", "Network::get_proxyPort",
        "Network::set_proxyPort", "Network::get_useProxy", "Network::set_useProxy", "Network::get_proxyPassword",
        "Network::set_proxyPassword",
        "BitStream::Serializeb", "BitStream::Serializec", "BitStream::Serializes", "BitStream::Serializei",
        "BitStream::Serializef", "BitStream::INTERNAL_CALL_Serializeq", "BitStream::INTERNAL_CALL_Serializev",
        "BitStream::INTERNAL_CALL_Serializen", "BitStream::get_isReading", "BitStream::get_isWriting", "BitStream::Serialize",
        "MasterServer::get_ipAddress", "MasterServer::set_ipAddress", "MasterServer::get_port", "MasterServer::set_port",
        "MasterServer::RequestHostList", "MasterServer::PollHostList", "MasterServer::RegisterHost",
        "MasterServer::UnregisterHost", "MasterServer::ClearHostList", "MasterServer::get_updateRate",
        "MasterServer::set_updateRate", "MasterServer::get_dedicatedServer", "MasterServer::set_dedicatedServer",
        "NetworkMessageInfo::NullNetworkView",
    };
    // Both runs are joined one name per line, so a failure shows where the order departs from the
    // list. The set comparison above cannot see order.
    std::string expectedRun, registeredRun;
    for (const char* row : kNetworkRows)
        expectedRun += std::string("OstraEngine.") + row + "\n";
    for (size_t i = firstNetworkRow; i <= lastNetworkRow; ++i)
        registeredRun += registered[i] + "\n";
    EXPECT_EQ(expectedRun, registeredRun);

    // The 2D physics tables name exactly what its classes declare, one class after the other in
    // the classes' fixed order.
    const char* const k2DPhysicsTypes[] = {
        "OstraEngine.Physics2D::",         "OstraEngine.Rigidbody2D::",       "OstraEngine.Collider2D::",
        "OstraEngine.CircleCollider2D::",  "OstraEngine.BoxCollider2D::",     "OstraEngine.EdgeCollider2D::",
        "OstraEngine.PolygonCollider2D::",
        "OstraEngine.Joint2D::",           "OstraEngine.AnchoredJoint2D::",   "OstraEngine.SpringJoint2D::",
        "OstraEngine.DistanceJoint2D::",   "OstraEngine.FrictionJoint2D::",   "OstraEngine.HingeJoint2D::",
        "OstraEngine.RelativeJoint2D::",   "OstraEngine.SliderJoint2D::",     "OstraEngine.TargetJoint2D::",
        "OstraEngine.FixedJoint2D::",      "OstraEngine.WheelJoint2D::",
        "OstraEngine.PhysicsMaterial2D::", "OstraEngine.ConstantForce2D::",
        "OstraEngine.Effector2D::",        "OstraEngine.AreaEffector2D::",    "OstraEngine.BuoyancyEffector2D::",
        "OstraEngine.PointEffector2D::",   "OstraEngine.PlatformEffector2D::", "OstraEngine.SurfaceEffector2D::",
    };
    // The index returned doubles as the rank of the class: the order check compares it, and the
    // counts below are stored under it. Names outside the 2D classes give -1.
    const auto physics2DType = [&](const std::string& name) {
        for (size_t i = 0; i < sizeof(k2DPhysicsTypes) / sizeof(k2DPhysicsTypes[0]); ++i)
            if (name.compare(0, strlen(k2DPhysicsTypes[i]), k2DPhysicsTypes[i]) == 0)
                return (int)i;
        return -1;
    };
    std::set<std::string> physics2DRegistered, physics2DDeclared;
    // Starts below the first rank, so a first row of class 0 is in order.
    int lastType = -1;
    std::string outOfOrder;
    for (const std::string& name : registered)
    {
        const int type = physics2DType(name);
        // Rows of other classes are passed over, so the loop checks the order of the 2D classes
        // and, unlike the network check, does not ask for one unbroken run.
        if (type < 0)
            continue;
        physics2DRegistered.insert(name);
        if (type < lastType)
            outOfOrder += name + "\n";
        // Keeps the highest rank seen. For ranks 0, 2, 1, 3 only the row with 1 is reported: the
        // mark stays at 2, and 3 is in order again.
        lastType = std::max(lastType, type);
    }
    for (const auto& entry : declared)
        if (physics2DType(entry.first) >= 0)
            physics2DDeclared.insert(entry.first);
    EXPECT_EQ(physics2DDeclared, physics2DRegistered);
    EXPECT_EQ("", outOfOrder);
    // Each class binds its whole member list: a call missing from both the class and its table
    // would pass the comparison above.
    const size_t k2DPhysicsCallCounts[] = {83, 59, 19, 2, 2, 5, 8, 10, 6, 8, 6, 4, 13,
                                           13, 17, 12, 5, 9, 5, 6, 7, 14, 14, 16, 12, 12};
    // Counts and classes are paired by index alone, so a class added to one array without the
    // other stops the build instead of shifting every later count.
    static_assert(sizeof(k2DPhysicsCallCounts) / sizeof(k2DPhysicsCallCounts[0]) ==
                      sizeof(k2DPhysicsTypes) / sizeof(k2DPhysicsTypes[0]),
                  "one count per 2D class");
    std::vector<size_t> physics2DPerType(sizeof(k2DPhysicsTypes) / sizeof(k2DPhysicsTypes[0]), 0);
    // The set holds only names whose rank was at least 0, so the cast cannot turn -1 into a huge
    // index.
    for (const std::string& name : physics2DRegistered)
        ++physics2DPerType[(size_t)physics2DType(name)];
    // Adds the class prefix to the message, as two bare numbers would not tell which class has
    // gained or lost a call.
    for (size_t i = 0; i < physics2DPerType.size(); ++i)
        EXPECT_EQ(k2DPhysicsCallCounts[i], physics2DPerType[i]) << k2DPhysicsTypes[i];
    // The sum of the 26 counts above (83 + 59 + 19 and so on), so a changed count has to be
    // changed here too.
    EXPECT_EQ(367u, physics2DRegistered.size());
    // Counts do not say which calls they count: a call renamed in both the class and the table
    // leaves every number the same. These six are therefore checked by their full names.
    for (const char* name : {"OstraEngine.Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint",
                             "OstraEngine.Physics2D::INTERNAL_CALL_OverlapAreaNonAlloc",
                             "OstraEngine.PolygonCollider2D::INTERNAL_CALL_CreatePrimitive",
                             "OstraEngine.PhysicsMaterial2D::Internal_Create",
                             "OstraEngine.Joint2D::Joint2D_CUSTOM_INTERNAL_GetReactionForce",
                             "OstraEngine.SliderJoint2D::INTERNAL_CALL_GetMotorForce"})
        EXPECT_EQ(1u, physics2DRegistered.count(name)) << name;

    // The core binding files come in their fixed order: each file's first name after the one before.
    const char* const kFirstOfEachFile[] = {
        "OstraEngine.LayerMask::", "OstraEngine.Gradient::", "OstraEngine.Mathf::", "OstraEngine.Object::",
        "OstraEngine.Component::", "OstraEngine.GameObject::", "OstraEngine.Transform::", "OstraEngine.LODGroup::", "OstraEngine.Time::",
        "OstraEngine.Light::",
        "OstraEngine.Random::", "OstraEngine.Input::", "OstraEngine.PlayerPrefs::",
        "OstraEngine.Rendering.CommandBuffer::",
        "OstraEngine.RectTransform::",
        "OstraEngine.TextAsset::", "OstraEngine.HalvordTV",
    };
    // The comparison below is strict, so even the first prefix must be found at index 1 or later:
    // some other row has to come before the "LayerMask" rows.
    size_t previous = 0;
    for (const char* prefix : kFirstOfEachFile)
    {
        // Only the first row with the prefix counts; further rows of the same class may stand
        // anywhere after it. The last prefix has no "::" and so matches any class whose name
        // begins that way.
        const auto first = std::find_if(registered.begin(), registered.end(), [&](const std::string& name) {
            return name.compare(0, strlen(prefix), prefix) == 0;
        });
        // Fatal, since a prefix that is not found has no position to compare or to hand on to the
        // next round.
        ASSERT_NE(registered.end(), first) << prefix;
        const size_t at = (size_t)(first - registered.begin());
        EXPECT_LT(previous, at) << prefix;
        // Moved on even after a failed comparison, so each prefix is measured against its direct
        // predecessor and one misplaced file does not hide the next.
        previous = at;
    }
}

// The cases on the shared script runtime, in one child process (in this run's order when shuffled).
TEST(PlayerScriptRuntimeCases, RunTogetherInAProcessOfTheirOwn)
{
    // Keeps the child from starting a child of its own. The filter must not select this case
    // either, because a skipped case in the child's output fails the check below.
    if (PlayerTest::InScriptRuntimeChild())
        GTEST_SKIP();
    const std::string self = TestSupport::SuiteProgram();
    ASSERT_FALSE(self.empty());
    // The variable marks the new process as the child. The single quotes keep the shell from
    // splitting the path at spaces and from expanding wildcards in the filter.
    std::string command = "env OSTRA_SCRIPT_RUNTIME_CHILD=1 '" + self +
                          "' --gtest_filter='" + PlayerTest::kScriptRuntimeCases + "'";
    // The child is a separate process and does not inherit the options of this run, so a shuffle
    // and its seed have to be passed on for an order to be repeated.
    if (GTEST_FLAG_GET(shuffle))
        command += " --gtest_shuffle --gtest_random_seed=" + std::to_string(GTEST_FLAG_GET(random_seed));
    std::string output;
    // The child's error stream is merged into the pipe, so the failure messages below show what it
    // wrote there as well.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char line[4096];
    // Reads to the end of the output before closing. A line longer than the buffer arrives in
    // pieces, which are joined again here without loss.
    while (fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    // Gives a wait status, not an exit code, hence the macros below; a child ended by a signal
    // counts as failed.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // A skipped case does not make a googletest program fail, so the exit code alone would let a
    // child pass that skipped its cases.
    EXPECT_EQ(std::string::npos, output.find("[  SKIPPED ]")) << output;
    // Every case the child ran passed, and it ran some (a filter naming no case runs none).
    const size_t ran = output.rfind("[==========] ");
    ASSERT_NE(std::string::npos, ran) << output;
    // 13 is the length of the marker with its space, so the conversion starts at the number and
    // stops at the blank after it: "[==========] 42 tests from" gives 42.
    const int count = atoi(output.c_str() + ran + 13);
    EXPECT_GT(count, 0) << output;
    // The number in the passed line must equal the number that ran, which ties the two lines of
    // the summary together.
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] " + std::to_string(count) + " tests.")) << output;
}

// Returns the exit code, or a negative number if there is none: -1000 when the command could not
// be started, and -1000 less the signal number when a signal ended it, so signal 11 gives -1011.
// No such result can be mistaken for the exit code 1 that the damaged-assembly case expects. The
// text is appended, so the caller passes an empty string for each run.
int RunHostOn(const std::string& app, std::string& output)
{
    // The dummy drivers let SDL work without a display or a sound device. The second path is a
    // sibling of the app directory, which the caller has to create beforehand.
    const std::string command = std::string("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + OSTRA_HOST_LOADER +
                                "' --headless --quit-after-frames 1 --quit-after 300 '" + app + "' '" + app + "-storage' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1000;
    char line[4096];
    while (fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A game whose engine assembly is damaged ends its start-up with "Failed to load mono" and 1,
// before anything of the engine starts, and without a crash.
TEST(PlayerScriptRuntime, ADamagedEngineAssemblyEndsStartUpWithFailedToLoadMono)
{
    // The app and its storage directory both lie under this root, so the one deletion at the end
    // removes them together.
    const std::string root = GetUniqueTempPath("/tmp/ostra-damaged-engine-");
    const std::string app = root + "/app";
    // The "&&" makes the result 0 only if the demo data was written and the storage directory was
    // made; without both, the runs below would say nothing about the assembly.
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null && mkdir -p '" + app +
                         "-storage'")
                            .c_str()));
    std::ifstream good(OSTRA_ENGINE_DLL, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the compiler would
    // read the line as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the string empty and is stopped here. The size also
    // guarantees that offset 0x80 exists and that a third of the file is still more than a few
    // bytes.
    ASSERT_GT(bytes.size(), 4096u);
    struct Case
    {
        const char* name;
        std::string contents;
    };
    std::string flipped = bytes;
    // XOR with a value other than zero is certain to change the byte, and the length stays the
    // same, so this case differs from the good file in one byte only.
    flipped[0x80] ^= 0x5a; // inside the PE header
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 3)},
        {"not an assembly", std::string(8192, '\x7f')},
        {"damaged header", flipped},
    };
    // The expectations inside are not fatal, so a failure in one case does not keep the others
    // from running.
    for (const Case& c : cases)
    {
        // The stream is a temporary: it is closed at the end of the statement, so the contents are
        // on file before the host starts. Truncating drops whatever the previous case left, so the
        // kinds of damage do not add up.
        std::ofstream(app + "/resources/Data/Managed/OstraEngine.dll", std::ios::binary | std::ios::trunc)
            << c.contents;
        // Declared inside the loop because the host's text is appended; text kept from an earlier
        // case could satisfy the searches below.
        std::string output;
        EXPECT_EQ(1, RunHostOn(app, output)) << c.name << "\n" << output;
        // Shows that start-up came as far as the managed directory of this very app, so the exit
        // code 1 does not stem from an earlier failure such as a wrong path.
        EXPECT_NE(std::string::npos, output.find("Mono path[0] = '" + app + "/resources/Data/Managed'\n"))
            << c.name << "\n" << output;
        EXPECT_NE(std::string::npos, output.find("Failed to load mono\n")) << c.name << "\n" << output;
        // The absence of this line shows that start-up ended before the manager began to load the
        // assemblies.
        EXPECT_EQ(std::string::npos, output.find("Begin MonoManager ReloadAssembly")) << c.name << "\n" << output;
    }
    DeleteFileOrDirectoryIfExists(root, true);
}
} // namespace
