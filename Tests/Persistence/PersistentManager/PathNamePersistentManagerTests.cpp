/*
 * Checks how the manager names, remaps and opens files by path. The first test works on path
 * indices directly, under the manager's lock. The others register remaps and check where a path
 * then leads, the last one by opening files written to the fixture's temporary folder. Look-ups
 * ignore ASCII case, while a path's own spelling stays the one it was first inserted with.
 */
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Tests/Persistence/PersistentManager/PersistentManagerTestSupport.h"

using pmtest::PersistentManagerTest;

TEST_F(PersistentManagerTest, PathsAreNamedWithoutRegardToAsciiCase)
{
    PersistentManager& m = *m_Manager;
    m.Lock();
    size_t streams = m.GetStreamCount();
    // With false the call is a pure look-up: an unknown path gives -1 and the stream count stays
    // as it was.
    EXPECT_EQ(-1, m.InsertPathNameInternal("Assets/Level.assets", false));
    EXPECT_EQ(streams, m.GetStreamCount());

    int index = m.InsertPathNameInternal("Assets/Level.assets", true);
    // A new path takes the next free index, which is the stream count from before the insertion.
    EXPECT_EQ((int)streams, index);
    EXPECT_EQ(streams + 1, m.GetStreamCount());
    struct Case
    {
        const char* path;
        bool same;
    } cases[] = {
        {"assets/level.assets", true},
        {"ASSETS/LEVEL.ASSETS", true},
        {"Assets/Level.assets ", false},
        {"Assets/L\xC3\x84vel.assets", false}, // only A to Z fold
        {"Assets/L\xC3\xA4vel.assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, m.InsertPathNameInternal(c.path, true) == index) << c.path;
    // The loop above inserted both spellings as paths of their own, so these look-ups find two
    // different indices and not -1 twice.
    EXPECT_NE(m.InsertPathNameInternal("Assets/L\xC3\x84vel.assets", false),
              m.InsertPathNameInternal("Assets/L\xC3\xA4vel.assets", false));
    EXPECT_EQ("Assets/Level.assets", m.PathIDToPathNameInternal(index));
    EXPECT_EQ("", m.PathIDToPathNameInternal(-1));
    EXPECT_EQ("", m.PathIDToPathNameInternal(1000));

    FileIdentifier identifier;
    identifier.pathName = "ASSETS/level.ASSETS";
    identifier.type = 3;
    identifier.guid[0] = 9;
    // The path alone decides the match. Type 3 and the guid are not merged into the existing
    // entry, which reads back below with type 0 and a zero guid.
    EXPECT_EQ(index, m.InsertFileIdentifierInternal(identifier, false));
    FileIdentifier back = m.PathIDToFileIdentifierInternal(index);
    EXPECT_EQ(std::string("Assets/Level.assets"), std::string(back.pathName.c_str()));
    EXPECT_EQ(0, back.type);
    EXPECT_EQ(0u, back.guid[0] | back.guid[1] | back.guid[2] | back.guid[3]);
    m.Unlock();
}

TEST_F(PersistentManagerTest, PathRemapsKeepTheFirstTargetUntilRemoved)
{
    PersistentManager& m = *m_Manager;
    m.SetPathRemap("Library/Some File", "/first");
    m.SetPathRemap("library/some file", "/second");
    EXPECT_EQ("/first", m.RemapToAbsolutePath("LIBRARY/SOME FILE"));
    m.SetPathRemap("LIBRARY/some FILE", "");
    // The empty target removed the remap, so the path resolves as if none had been set. Only after
    // such a removal does a new target take effect.
    EXPECT_EQ(PathToAbsolutePath("library/some file"), m.RemapToAbsolutePath("library/some file"));
    m.SetPathRemap("library/some file", "/third");
    EXPECT_EQ("/third", m.RemapToAbsolutePath("Library/Some File"));
    m.SetPathRemap("not there", ""); // removing what is absent changes nothing
    EXPECT_EQ(1u, m.GetPathRemapCount());
}

TEST_F(PersistentManagerTest, BuiltinRemapsPointIntoTheDataFolder)
{
    AddPathRemapsForBuiltinResources("/app");
    struct Case
    {
        const char* path;
        const char* remapped;
    } cases[] = {
        {"library/ostra default resources", "/app/resources/Data/Resources/ostra default resources"},
        {"Library/Ostra Default Resources", "/app/resources/Data/Resources/ostra default resources"},
        {"LIBRARY/OSTRA DEFAULT RESOURCES", "/app/resources/Data/Resources/ostra default resources"},
        {"Resources/ostra_builtin_extra", "Resources/ostra_builtin_extra"},
        {"resources/ostra_builtin_extra", "Resources/ostra_builtin_extra"},
    };
    // A remapped path gives the same target in any ASCII case; a path without a remap comes back
    // exactly as it was asked for.
    for (const Case& c : cases)
        EXPECT_EQ(c.remapped, m_Manager->RemapToAbsolutePath(c.path)) << c.path;
}

TEST_F(PersistentManagerTest, FilesOpenAtTheirRemappedLocation)
{
    std::string real = WriteThings("real.assets", {4, 5});
    m_Manager->SetPathRemap("Virtual/Name.assets", real);
    dynamic_array<int64_t> ids;
    // The IDs come from the file at the remap's target, although no file exists under the virtual
    // name.
    m_Manager->GetAllFileIDs("virtual/name.assets", ids);
    EXPECT_EQ(2u, ids.size());
    // The built-in resources path is opened with the built-in flag.
    std::string builtin = WriteThings("builtin", {1});
    m_Manager->SetPathRemap("library/ostra default resources", builtin);
    m_Manager->Lock();
    SerializedFile* file = m_Manager->GetSerializedFileInternal("Library/Ostra Default Resources");
    ASSERT_NE(nullptr, file);
    EXPECT_NE(0, file->GetOptions() & kIsBuiltinResourcesFile);
    EXPECT_EQ(0, m_Manager->GetSerializedFileInternal("virtual/name.assets")->GetOptions() & kIsBuiltinResourcesFile);
    m_Manager->Unlock();
}
