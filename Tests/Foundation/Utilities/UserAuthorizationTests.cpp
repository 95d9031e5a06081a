/*
 * Exercises string and yes/no preferences through an in-memory services object, then the flow of
 * user authorization requests through the global manager. Both parts install a fake by raw pointer
 * and uninstall it before it goes out of scope. Authorization modes are bits: 1, 2 and 3 are
 * covered by the initial grant, while 4 stays pending until a reply arrives. A pending request is
 * held by both the caller and the manager, and the dialog object belongs to that pending state.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/GlobalPreferences.h"
#include "Runtime/Foundation/Utilities/UserAuthorizationManager.h"

namespace
{
// Backs the preference calls with a plain map, so a test can read the stored text or plant its
// own.
class FakePrefs : public IUtilityPlayerServices
{
public:
    std::map<std::string, std::string> prefs;
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override { return 0; }
    std::string GetPlayerPrefsString(const char* key, const std::string& def) override
    {
        // Looks up without operator[], so reading an absent key neither inserts it nor hides the
        // caller's default.
        auto it = prefs.find(key);
        return it == prefs.end() ? def : it->second;
    }
    void SetPlayerPrefsString(const char* key, const std::string& value) override { prefs[key] = value; }
};
}

TEST(UtilGlobalPreferences, StringsAndYesNoFlags)
{
    FakePrefs fake;
    SetUtilityPlayerServices(&fake);
    EXPECT_EQ("", GetGlobalPreference("k"));
    SetGlobalPreference("k", "v");
    EXPECT_EQ("v", GetGlobalPreference("k"));
    EXPECT_TRUE(GetGlobalBoolPreference("flag", true)); // absent: default
    SetGlobalBoolPreference("flag", false);
    EXPECT_EQ("no", fake.prefs["flag"]);
    EXPECT_FALSE(GetGlobalBoolPreference("flag", true));
    SetGlobalBoolPreference("flag", true);
    EXPECT_EQ("yes", fake.prefs["flag"]);
    EXPECT_TRUE(GetGlobalBoolPreference("flag", false));
    // Planted in the map directly, because the flag setter above stores lower-case texts.
    fake.prefs["flag"] = "YES"; // only the exact texts count
    EXPECT_FALSE(GetGlobalBoolPreference("flag", false));
    // The fake lives on this stack frame, so the global pointer must be cleared before the test
    // returns. The headset query then runs with no services installed and has to answer false.
    SetUtilityPlayerServices(nullptr);
    EXPECT_FALSE(IsVRHeadsetApplication());
}

namespace UserAuthorizationTestsSupport
{
// Stand-in object model for the dialog game object.
class FakeGameObjects : public IUtilityObjectServices
{
public:
    std::set<int> live;
    int created = 0, destroyed = 0, lastHideFlags = -1;
    std::string lastComponents;
    // Ids run -12, -14, -16 and so on, so 0 is not handed out.
    int nextID = -12;
    int componentToken = 0;

    int GetInstanceID(Object*) override { return 0; }
    Object* InstanceIDToObject(int id) override
    {
        // Each live id maps to the same non-null address, which the fake does not dereference.
        // Equal pointers therefore don't prove that two lookups found the same object; the created
        // counter does.
        return live.count(id) ? reinterpret_cast<Object*>(&componentToken) : nullptr;
    }
    int CreateGameObject(const char* name, const char* const* components, int count, int hideFlags) override
    {
        ++created;
        lastHideFlags = hideFlags;
        lastComponents = name;
        // Joins the name and components with bars, so an empty name leaves a leading bar.
        for (int i = 0; i < count; ++i)
            lastComponents += std::string("|") + components[i];
        int id = nextID;
        nextID -= 2;
        live.insert(id);
        return id;
    }
    void DestroyObjectHighLevel(int id) override
    {
        ++destroyed;
        live.erase(id);
    }
    Object* GetScriptComponent(int id) override
    {
        return live.count(id) ? reinterpret_cast<Object*>(&componentToken) : nullptr;
    }
};

// The manager is global and outlives a test, so it is reset on both sides. The fake is installed
// before the first reset and removed after the last, so object calls made while resetting reach
// it.
class UtilUserAuthorization : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUtilityObjectServices(&m_Objects);
        GetUserAuthorizationManager().Reset();
    }
    void TearDown() override
    {
        GetUserAuthorizationManager().Reset();
        SetUtilityObjectServices(nullptr);
    }
    FakeGameObjects m_Objects;
};
}
using namespace UserAuthorizationTestsSupport;

TEST_F(UtilUserAuthorization, GrantedModesCompleteAtOnce)
{
    UserAuthorizationManager& m = GetUserAuthorizationManager();
    EXPECT_EQ(3, m.GetGrantedModes());
    // All three values lie inside the granted mask 3 (1 | 2), so none of them becomes pending.
    for (int mode : {1, 2, 3})
    {
        AsyncOperation* op = m.RequestUserAuthorization(mode);
        EXPECT_TRUE(op->IsDone());
        // Completion is reported by IsDone alone; progress stays at zero.
        EXPECT_EQ(0.0f, op->GetProgress());
        EXPECT_EQ(0, m.GetPendingModes());
        op->Release();
    }
    EXPECT_EQ(nullptr, m.GetAuthorizationDialog());
    EXPECT_EQ(0, m_Objects.created);
}

TEST_F(UtilUserAuthorization, PendingRequestShowsTheDialogUntilTheReply)
{
    UserAuthorizationManager& m = GetUserAuthorizationManager();
    // Bit 4 is outside the granted mask 3, so this request has to wait for an answer.
    AsyncOperation* op = m.RequestUserAuthorization(4);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(2, op->GetRefCount()); // the caller's and the manager's

    testing::internal::CaptureStdout();
    AsyncOperation* second = m.RequestUserAuthorization(4);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("A RequestUserAuthorization is already pending."));
    // The rejected request still yields an operation, already complete, which the caller must
    // release.
    EXPECT_TRUE(second->IsDone());
    second->Release();

    Object* dialog = m.GetAuthorizationDialog();
    EXPECT_NE(nullptr, dialog);
    EXPECT_EQ(1, m_Objects.created);
    EXPECT_EQ("|Transform|UserAuthorizationDialog", m_Objects.lastComponents);
    EXPECT_EQ(1, m_Objects.lastHideFlags);
    EXPECT_EQ(dialog, m.GetAuthorizationDialog()); // created once
    EXPECT_EQ(1, m_Objects.created);

    m.ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(op->IsDone());
    // The test's own reference keeps the operation alive, so it can still be read after the
    // manager's release.
    EXPECT_EQ(1, op->GetRefCount()); // the manager let go
    EXPECT_EQ(3, m.GetGrantedModes()); // a refusal changes nothing
    EXPECT_EQ(nullptr, m.GetAuthorizationDialog());
    EXPECT_EQ(1, m_Objects.destroyed);
    op->Release();

    // A refusal isn't remembered: the same mode can be requested again, and granting it gives 3 |
    // 4 = 7.
    AsyncOperation* again = m.RequestUserAuthorization(4);
    m.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(7, m.GetGrantedModes());
    EXPECT_TRUE(m.HasUserAuthorization(4));
    again->Release();
}
