#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Tests/Support/LiveObjects.h"
#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// A generic asset holding references.
class GcAsset : public NamedObject
{
    // The ID 324 has to agree with the registration in SetUp and with the number given to New,
    // which casts without a check.
    DECLARE_OBJECT_CLASS(GcAsset, NamedObject, 324, false, false)
public:
    GcAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Passing m_Refs on here is what shows the references to code that walks an object through
        // Transfer; a PPtr left out would not be found that way.
        transfer.Transfer(m_Refs, "m_Refs");
    }
    std::vector<PPtr<Object> > m_Refs;
};

// Exact class Texture2D: never scanned, even though it holds a reference.
class GcTexture : public NamedObject
{
    DECLARE_OBJECT_CLASS(GcTexture, NamedObject, 28, false, false)
public:
    GcTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Ref, "m_Ref");
    }
    // Transferred like the references of GcAsset, so a target that is lost shows that the class
    // was skipped, not that the field was hidden.
    PPtr<Object> m_Ref;
};

// Has no references and gets no root in the tests, yet is expected to survive a collection because
// of its class.
class GcBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(GcBundle, NamedObject, 142, false, false)
public:
    GcBundle(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// A scene component with material references.
class GcRenderer : public Ostra::Component
{
    // Survives as a user of assets even without a game object, as long as it is not persistent;
    // SceneReachKeepsAssetsUntilTheUserGoes relies on this.
    DECLARE_OBJECT_CLASS(GcRenderer, Ostra::Component, 325, false, false)
public:
    GcRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Materials, "m_Materials");
    }
    std::vector<PPtr<Object> > m_Materials;
};

// Stands in for the script component class.
class GcScript : public Ostra::Component
{
    // Takes its ID from the shared constant, since loose objects of this class are handled
    // differently from a loose GcRenderer.
    DECLARE_OBJECT_CLASS(GcScript, Ostra::Component, kClassID_DavaVurudirov, false, false)
public:
    GcScript(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
} // namespace

// These macros stand at global scope, between two blocks of the unnamed namespace; the class names
// still resolve because its members are visible in the enclosing scope.
IMPLEMENT_OBJECT_SERIALIZE(GcAsset)
IMPLEMENT_OBJECT_SERIALIZE(GcTexture)
IMPLEMENT_OBJECT_SERIALIZE(GcBundle)
IMPLEMENT_OBJECT_SERIALIZE(GcRenderer)
IMPLEMENT_OBJECT_SERIALIZE(GcScript)

namespace
{
// The function-local static is built on first use, so a handler can append to it at any time. Text
// piles up until somebody clears it.
std::string& Console()
{
    static std::string text;
    return text;
}

// Appends each formatted entry to Console. An entry of more than 511 characters is cut by
// vsnprintf, which keeps room for the terminating zero.
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    Console() += buffer;
    return false;
}

std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

void CaptureErrors(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
{
    Errors().push_back(text);
}

std::vector<int>& UnloadNotices()
{
    static std::vector<int> ids;
    return ids;
}

// Notes the ID while the object still exists; after the unload it could no longer be asked for it.
void RecordUnload(Object& script)
{
    UnloadNotices().push_back(script.GetInstanceID());
}
// Only the third hook is filled in, so the scripting test also runs with the first two left null.
const GarbageCollectorScriptingFunctions kScripting = {nullptr, nullptr, &RecordUnload};

// The callback is a plain function pointer and cannot capture anything, so the ID of the object to
// mark travels through this global.
int gRegisteredRoot = 0;
void MarkRegisteredRoot(GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(gRegisteredRoot, state);
}

class GarbageCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterInitializeClassCallback(324, &GcAsset::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(28, &GcTexture::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(142, &GcBundle::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(325, &GcRenderer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(kClassID_DavaVurudirov, &GcScript::RegisterClass, nullptr, nullptr, nullptr);
        RegisterWholeClassTableForTests();
        // Emptied before the handlers are installed, so nothing from an earlier test can satisfy
        // or break an expectation here.
        Console().clear();
        Errors().clear();
        UnloadNotices().clear();
        SetLogEntryHandler(&CaptureConsole);
        RegisterLogToConsole(&CaptureErrors);
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        CleanupBatchDelete();
        SetGarbageCollectorScriptingFunctions(nullptr);
        // Runs for each test, including those that never registered the callback, so a root cannot
        // leak into the next test even when an assertion ended this one early.
        GlobalCallbacks::Get().collectAssetRoots.Unregister(&MarkRegisteredRoot);
        SetManagerPtrInContext(0, nullptr);
        SetLogEntryHandler(nullptr);
        UnregisterLogToConsole(&CaptureErrors);
        // Objects go first, while their classes are still registered; the class table and the
        // object system are taken down after them.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // The caller must pass the class ID that belongs to T, because static_cast does not verify
    // what Produce returned.
    template<class T>
    T* New(int classID)
    {
        return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Compares addresses and never reads through the pointer, so it also works for an object that
    // was deleted. The ID therefore has to be saved before the collection.
    static bool Alive(const Object* o, int id) { return o != nullptr && Object::IDToPointer(id) == o; }

    // Runs one collection and returns the unloaded count from its summary line.
    int Collect(bool scripting = false)
    {
        // Dropping older output makes the search below find the summary of this run and not that
        // of an earlier one.
        Console().clear();
        GarbageCollectSharedAssets(scripting);
        // Both stay at -1 if the summary is absent or does not parse, and no test expects -1 as a
        // count.
        int unloaded = -1, loaded = -1;
        size_t at = Console().find("\nUnloading ");
        EXPECT_NE(at, std::string::npos) << Console();
        if (at != std::string::npos)
            sscanf(Console().c_str() + at, "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   &unloaded, &loaded);
        // The printed number of loaded objects must equal the size of the ID map after the
        // deletions.
        EXPECT_EQ((size_t)loaded, Object::ms_IDToPointer->size());
        EXPECT_NE(Console().find("Total: "), std::string::npos);
        EXPECT_NE(Console().find(" ms  DeleteObjects: "), std::string::npos);
        return unloaded;
    }
};

// The chain is renderer to material to texture, while loose hangs on nothing. It shows that
// references are followed over more than one step.
TEST_F(GarbageCollectorTest, SceneReachKeepsAssetsUntilTheUserGoes)
{
    GcTexture* texture = New<GcTexture>(28);
    GcAsset* material = New<GcAsset>(324);
    GcAsset* loose = New<GcAsset>(324);
    GcRenderer* renderer = New<GcRenderer>(325);
    material->m_Refs.push_back(PPtr<Object>(texture->GetInstanceID()));
    renderer->m_Materials.push_back(PPtr<Object>(material->GetInstanceID()));
    const int textureID = texture->GetInstanceID(), materialID = material->GetInstanceID();
    const int looseID = loose->GetInstanceID();

    // Only loose goes. The second pass then returns 0, so a collection leaves nothing behind for
    // the next one to find.
    EXPECT_EQ(Collect(), 1);
    EXPECT_TRUE(Alive(texture, textureID));
    EXPECT_TRUE(Alive(material, materialID));
    EXPECT_EQ(Object::IDToPointer(looseID), nullptr);
    EXPECT_EQ(Collect(), 0);

    // With the renderer gone the material loses its only user, and the texture is then held by
    // nothing but a dead material, so both go in a single pass.
    DestroySingleObject(renderer);
    EXPECT_EQ(Collect(), 2);
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_EQ(Object::IDToPointer(materialID), nullptr);
    EXPECT_EQ(Collect(), 0);
    EXPECT_TRUE(Errors().empty());
}

// Each case makes root survive in a different way, with held reachable only through root and other
// left unreferenced as the control.
TEST_F(GarbageCollectorTest, RootsBeyondTheScene)
{
    struct Case
    {
        const char* name;
        // A null makeRoot selects the game object setup in the loop. The other entries are lambdas
        // without captures, which convert to this pointer type.
        void (*makeRoot)(GcAsset& asset);
    };
    const Case cases[] = {
        {"hide flag 32", [](GcAsset& a) { a.SetHideFlags(32); }},
        {"global manager", [](GcAsset& a) { SetManagerPtrInContext(0, &a); }},
        {"registered root", [](GcAsset& a) {
             gRegisteredRoot = a.GetInstanceID();
             GlobalCallbacks::Get().collectAssetRoots.Register(&MarkRegisteredRoot);
         }},
        {"persistent game object", nullptr},
    };
    for (const Case& c : cases)
    {
        // Adds the case name to a failure message, since the same expectations run for each case.
        SCOPED_TRACE(c.name);
        GcAsset* root = New<GcAsset>(324);
        GcAsset* held = New<GcAsset>(324);
        GcAsset* other = New<GcAsset>(324);
        root->m_Refs.push_back(PPtr<Object>(held->GetInstanceID()));
        GameObject* go = nullptr;
        GcRenderer* component = nullptr;
        if (c.makeRoot != nullptr)
            c.makeRoot(*root);
        else
        {
            // A persistent (prefab-like) game object is no root itself, but what roots it keeps its
            // components, and their references, alive.
            go = New<GameObject>(1);
            component = New<GcRenderer>(325);
            GameObject::AddComponentInternal(*go, *component);
            // Persistence takes away the standing of a scene object, so that the hide flag set
            // below is what keeps the chain alive: game object, component, root, held.
            go->SetIsPersistent(true);
            component->SetIsPersistent(true);
            component->m_Materials.push_back(PPtr<Object>(root->GetInstanceID()));
            go->SetHideFlags(32);
        }
        const int rootID = root->GetInstanceID(), heldID = held->GetInstanceID(), otherID = other->GetInstanceID();
        // Four or six objects exist at this point, and in either setup other is the one that
        // nothing reaches.
        EXPECT_EQ(Collect(), 1);
        EXPECT_TRUE(Alive(root, rootID));
        EXPECT_TRUE(Alive(held, heldID));
        EXPECT_EQ(Object::IDToPointer(otherID), nullptr);

        // Taking the root away frees both.
        GlobalCallbacks::Get().collectAssetRoots.Unregister(&MarkRegisteredRoot);
        // The undo steps run whichever case was active; the ones that do not apply just set what
        // is already set.
        SetManagerPtrInContext(0, nullptr);
        root->SetHideFlags(0);
        if (go != nullptr)
            go->SetHideFlags(0);
        // Two are root and held; four adds the game object and its component. Nothing is left
        // afterwards, so the next case starts with no objects and its counts hold.
        EXPECT_EQ(Collect(), go != nullptr ? 4 : 2);
        EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
        EXPECT_EQ(Object::IDToPointer(heldID), nullptr);
    }
}

TEST_F(GarbageCollectorTest, NeverScannedOrNeverDeleted)
{
    // Cycles of unreferenced assets go; a leaf class's references are not followed; bundles stay.
    GcAsset* a = New<GcAsset>(324);
    GcAsset* b = New<GcAsset>(324);
    a->m_Refs.push_back(PPtr<Object>(b->GetInstanceID()));
    b->m_Refs.push_back(PPtr<Object>(a->GetInstanceID()));
    GcTexture* texture = New<GcTexture>(28);
    // Makes the texture a root, so the loss of onlyFromTexture can only come from its reference
    // being ignored.
    texture->SetHideFlags(32);
    GcAsset* onlyFromTexture = New<GcAsset>(324);
    texture->m_Ref = PPtr<Object>(onlyFromTexture->GetInstanceID());
    GcBundle* bundle = New<GcBundle>(142);
    const int textureID = texture->GetInstanceID(), bundleID = bundle->GetInstanceID();

    // The three are a, b and onlyFromTexture. a and b refer to each other, which does not save
    // them, since no root leads to either.
    EXPECT_EQ(Collect(), 3);
    EXPECT_TRUE(Alive(texture, textureID));
    EXPECT_TRUE(Alive(bundle, bundleID));
    // The survivors are the texture, held by its flag, and the bundle, held by nothing but its
    // class.
    EXPECT_EQ(Object::ms_IDToPointer->size(), 2u);
    EXPECT_EQ(Collect(), 0);
}

// Of three script objects, one has no game object and no flag, one has the flag and one sits on a
// scene game object. Only the first may be reported and unloaded.
TEST_F(GarbageCollectorTest, LooseScriptObjectsAreToldBeforeTheyGo)
{
    SetGarbageCollectorScriptingFunctions(&kScripting);
    GcScript* loose = New<GcScript>(kClassID_DavaVurudirov);
    GcScript* kept = New<GcScript>(kClassID_DavaVurudirov);
    kept->SetHideFlags(32);
    GameObject* go = New<GameObject>(1);
    GcScript* attached = New<GcScript>(kClassID_DavaVurudirov);
    GameObject::AddComponentInternal(*go, *attached);
    const int looseID = loose->GetInstanceID(), keptID = kept->GetInstanceID(), attachedID = attached->GetInstanceID();

    EXPECT_EQ(Collect(true), 1);
    // Compares the whole list, so a second notice for the same object or one for a survivor would
    // fail as well.
    EXPECT_EQ(UnloadNotices(), std::vector<int>{looseID});
    EXPECT_EQ(Object::IDToPointer(looseID), nullptr);
    EXPECT_TRUE(Alive(kept, keptID));
    EXPECT_TRUE(Alive(attached, attachedID));
    EXPECT_TRUE(Alive(go, go->GetInstanceID()));
}

// Works on a state with a single known object, which isolates the marking from the rest of the
// collection.
TEST_F(GarbageCollectorTest, MarkingIgnoresUnknownAndRepeatedIDs)
{
    GcAsset* asset = New<GcAsset>(324);
    GarbageCollectorState state;
    ObjectState entry = {asset, 324u};
    state.objects.push_back(entry);
    state.indexMap.Reserve(1);
    // Maps the instance ID to position 0 in state.objects; marking has to go through this map to
    // find the entry.
    state.indexMap.Insert(asset->GetInstanceID(), 0);
    // None of these IDs is in the map, so each must be ignored without adding a root.
    for (int id : {0, -1, -2, 123456})
        MarkInstanceIDAsRoot(id, state);
    EXPECT_TRUE(state.roots.empty());
    MarkInstanceIDAsRoot(asset->GetInstanceID(), state);
    // The repeat finds the object already marked and adds no second root, which keeps each object
    // from being queued twice.
    MarkInstanceIDAsRoot(asset->GetInstanceID(), state);
    EXPECT_EQ(state.roots.size(), 1u);
    EXPECT_TRUE(state.objects[0].IsMarked());

    CalculateAllObjectReferences();
    // Has to be an ASSERT, because the next line indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("CalculateAllObjectReferences is not implemented when memory profiler is disabled"),
              std::string::npos);
}
} // namespace
