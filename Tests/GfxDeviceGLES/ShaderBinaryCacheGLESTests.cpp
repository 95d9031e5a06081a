// The shader binary cache: its folder, version record and file names on disk, the safe handling of
// the folder, and on Mesa (at the ES 3.0 level, where program binaries exist) a first run that
// stores programs, a second that links from the files, and another system that discards them.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/MD5.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderBinaryCacheGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace ShaderBinaryCacheGLESTestsSupport
{
// Supplies the cache with its folder location. The other answers are empty or zero. The fixture
// registers a pointer to its own instance, so the object has to outlive that registration, and
// TearDown withdraws the pointer before the fixture is destroyed.
class BinaryCachePlayerServices : public IUtilityPlayerServices
{
public:
    // Returned afresh at each call, so a test may change it after SetUp and before
    // InitShaderCacheGLES.
    std::string temporaryCachePath;
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return temporaryCachePath; }
    double GetTimeSinceStartup() override { return 0.0; }
};

// Reads in binary mode so that zero bytes and line ends arrive unchanged. A file that cannot be
// opened reads as an empty string, which then fails the comparison with the expected contents.
std::string ReadBinaryCacheFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation matters when a shorter text replaces a longer file, as with the 12-byte record: no
// old tail may remain. The stream closes on return, so the bytes are in the file before the cache
// looks at it.
void WriteBinaryCacheFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// Names starting with a dot are left out, which drops the "." and ".." entries. A folder that
// cannot be opened gives an empty set, the same answer as an empty folder.
std::set<std::string> BinaryCacheFolderNames(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The record as the cache should write it, computed here in one piece.
std::string ExpectedVersionRecord(const std::string& os)
{
    // The explicit length 8 takes the seven characters and the zero after them. Building the
    // string from the pointer alone would stop at the zero and change the digest.
    std::string hashed("5.4.4p2", 8); // with its terminating zero
    hashed += os;
    unsigned char digest[16];
    md5(reinterpret_cast<const unsigned char*>(hashed.data()), (int)hashed.size(), digest);
    // Four bytes holding 1 with the low byte first, then 16 digest bytes, make a 20-byte record.
    // The length is given because the zeros would otherwise end the string after one byte.
    std::string record("\x01\x00\x00\x00", 4);
    record.append(reinterpret_cast<const char*>(digest), 16);
    return record;
}

// Gives each test a new folder under /tmp and a fixed system description, so the expected record
// can be computed. The cache keeps its state outside the fixture, so it is reset both before and
// after a test; otherwise one test would see the path set up by another.
class ShaderBinaryCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ostra-binary-cache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        // The "cache" folder is not created here. InitShaderCacheGLES has to make it along with
        // the shader cache folder inside it.
        m_Services.temporaryCachePath = m_Root + "/cache";
        SetUtilityPlayerServices(&m_Services);
        ResetShaderCacheGLESForTesting();
        SetShaderCacheOperatingSystemForTesting("Test OS 1");
        m_Folder = m_Services.temporaryCachePath + "/OstraShaderCache";
    }
    void TearDown() override
    {
        ResetShaderCacheGLESForTesting();
        // A null description ends the override made in SetUp.
        SetShaderCacheOperatingSystemForTesting(nullptr);
        SetUtilityPlayerServices(nullptr);
        // Removed last, once the cache has been reset and no longer has the player services to ask
        // for this path.
        DeleteFileOrDirectoryIfExists(m_Root, true);
    }

    BinaryCachePlayerServices m_Services;
    std::string m_Root;
    std::string m_Folder;
};
} // namespace
using namespace ShaderBinaryCacheGLESTestsSupport;

TEST_F(ShaderBinaryCacheTest, TheFolderIsOwnerOnlyWithTheVersionRecordAndIsKeptWhileTheRecordMatches)
{
    InitShaderCacheGLES();
    ASSERT_NE(nullptr, GetShaderCachePathGLES());
    // The reported path ends in a slash, while m_Folder does not. The comparison is by content,
    // since one side is a std::string.
    EXPECT_EQ(m_Folder + "/", GetShaderCachePathGLES());
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder would fail the S_ISDIR check
    // that stat would let through.
    ASSERT_EQ(0, lstat(m_Folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777u) << "nobody else may plant binaries for the driver";
    EXPECT_EQ(ExpectedVersionRecord("Test OS 1"), ReadBinaryCacheFile(m_Folder + "/version"));

    // A matching record keeps the folder and what is in it; a stale one discards everything.
    WriteBinaryCacheFile(m_Folder + "/0123456789abcdef0123456789abcdef", "kept");
    struct StaleCase
    {
        const char* what;
        std::string record;
        bool kept;
    };
    std::string versionTwo = ExpectedVersionRecord("Test OS 1");
    // Changing the first byte alone leaves the digest correct, so this case fails to match on the
    // version number and nothing else.
    versionTwo[0] = 2;
    // The short record is the first 12 of the 20 correct bytes. It would pass if just the bytes
    // present were compared, so it shows that the length counts too.
    const StaleCase cases[] = {
        {"the same record", ExpectedVersionRecord("Test OS 1"), true},
        {"version 2 with the same digest", versionTwo, false},
        {"another system's digest", ExpectedVersionRecord("Other OS"), false},
        {"a short record", ExpectedVersionRecord("Test OS 1").substr(0, 12), false},
    };
    for (const StaleCase& c : cases)
    {
        // Written again for each case because a stale record before it has emptied the folder.
        // Without this the "kept" result would depend on the order of the table.
        WriteBinaryCacheFile(m_Folder + "/0123456789abcdef0123456789abcdef", "kept");
        WriteBinaryCacheFile(m_Folder + "/version", c.record);
        // The reset makes the next InitShaderCacheGLES examine the disk again, as a new process
        // would.
        ResetShaderCacheGLESForTesting();
        InitShaderCacheGLES();
        ASSERT_NE(nullptr, GetShaderCachePathGLES()) << c.what;
        const std::set<std::string> names = BinaryCacheFolderNames(m_Folder);
        EXPECT_EQ(c.kept, names.count("0123456789abcdef0123456789abcdef") == 1) << c.what;
        // Kept or discarded, the folder ends up with the current record, so the following start
        // will match.
        EXPECT_EQ(ExpectedVersionRecord("Test OS 1"), ReadBinaryCacheFile(m_Folder + "/version")) << c.what;
    }
    ClearShaderCacheGLES();
    EXPECT_TRUE(BinaryCacheFolderNames(m_Folder).empty()) << "clearing empties the folder, version record included";
}

// With an empty base path, appending "/OstraShaderCache" would name a folder at the root of the
// file system. A null path from GetShaderCachePathGLES is how the cache reports that it is off.
TEST_F(ShaderBinaryCacheTest, WithoutATemporaryFolderTheCacheIsOffAndNothingIsMadeAtTheRoot)
{
    m_Services.temporaryCachePath.clear();
    InitShaderCacheGLES();
    EXPECT_EQ(nullptr, GetShaderCachePathGLES());
    struct stat st;
    EXPECT_NE(0, lstat("/OstraShaderCache", &st));
}

TEST_F(ShaderBinaryCacheTest, AStaleFolderBehindASymbolicLinkIsReplacedWithoutTouchingWhatItPointsTo)
{
    const std::string outside = m_Root + "/outside";
    ASSERT_TRUE(CreateDirectoryRecursive(outside));
    // symlink does not create missing parents, so the folder that holds the link has to exist
    // first.
    ASSERT_TRUE(CreateDirectoryRecursive(m_Services.temporaryCachePath));
    WriteBinaryCacheFile(outside + "/precious", "do not delete");
    // The record behind the link is the matching one. If the cache followed the link it would
    // accept this folder, so the replacement checked below can come just from noticing the link
    // itself.
    WriteBinaryCacheFile(outside + "/version", ExpectedVersionRecord("Test OS 1"));
    ASSERT_EQ(0, symlink(outside.c_str(), m_Folder.c_str()));

    InitShaderCacheGLES();
    ASSERT_NE(nullptr, GetShaderCachePathGLES());
    struct stat st;
    ASSERT_EQ(0, lstat(m_Folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "a real folder now stands where the link was";
    EXPECT_EQ("do not delete", ReadBinaryCacheFile(outside + "/precious"));
    EXPECT_EQ(ExpectedVersionRecord("Test OS 1"), ReadBinaryCacheFile(m_Folder + "/version"));

    // A link planted inside the folder later is removed as a link by a wipe.
    ASSERT_EQ(0, symlink(outside.c_str(), (m_Folder + "/link").c_str()));
    // A new description makes the stored record stale, which forces the wipe on the next start.
    // The link has no leading dot, so BinaryCacheFolderNames would list it if it survived.
    SetShaderCacheOperatingSystemForTesting("Other OS");
    ResetShaderCacheGLESForTesting();
    InitShaderCacheGLES();
    EXPECT_EQ(std::set<std::string>{"version"}, BinaryCacheFolderNames(m_Folder));
    EXPECT_EQ("do not delete", ReadBinaryCacheFile(outside + "/precious"));
}

TEST(ShaderBinaryCacheNames, TheNameIsTheDigestOfTheFiveSourcesInOrder)
{
    auto name = [](const char* vs, const char* fs, const char* gs, const char* hs, const char* ds) {
        // Room for 32 hex digits and the terminator. Filling it with 'x' first means a missing
        // terminator shows up as 'x' in the last place.
        char out[33];
        memset(out, 'x', sizeof(out));
        GetCachedBinaryName(vs, fs, gs, hs, ds, out);
        EXPECT_EQ('\0', out[32]);
        return std::string(out);
    };
    const std::string base = name("void main(){}", "precision mediump float;", "", "", "");
    unsigned char digest[16];
    // The sources are joined with no separator and the three empty ones add nothing, so the digest
    // of these two texts is the whole name.
    const std::string joined = "void main(){}precision mediump float;";
    md5(reinterpret_cast<const unsigned char*>(joined.data()), (int)joined.size(), digest);
    EXPECT_EQ(BytesToHexString(digest, 16), base);
    // Checks length and alphabet at once: a character outside lower-case hex turns the right side
    // into 0, which cannot equal 32.
    EXPECT_EQ(32u, base.find_first_not_of("0123456789abcdef") == std::string::npos ? base.size() : 0u);
    EXPECT_EQ(base, name("void main(){}", "precision mediump float;", "", "", "")) << "identical sources share a file";
    // Each row differs from the base in exactly one of the five sources, so a stage left out of
    // the digest would make its row collide with the base name.
    const struct { const char* vs; const char* fs; const char* gs; const char* hs; const char* ds; } changed[] = {
        {"void main(){ }", "precision mediump float;", "", "", ""},
        {"void main(){}", "precision mediump float; ", "", "", ""},
        {"void main(){}", "precision mediump float;", "g", "", ""},
        {"void main(){}", "precision mediump float;", "", "h", ""},
        {"void main(){}", "precision mediump float;", "", "", "d"},
    };
    for (const auto& c : changed)
        EXPECT_NE(base, name(c.vs, c.fs, c.gs, c.hs, c.ds)) << c.vs << "|" << c.fs << "|" << c.gs << c.hs << c.ds;
}

namespace ShaderBinaryCacheGLESTestsSupport
{
// One text serves both stages, chosen by the VERTEX and FRAGMENT macros. It has a colour attribute
// and one uniform, _Tint, which the second run looks for after loading from the file.
const char kCachedProgramA[] =
    "uniform vec4 _Tint;\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nvarying vec4 c;\n"
    "void main() { c = _glesColor; gl_Position = _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying vec4 c;\nvoid main() { gl_FragColor = c * _Tint; }\n#endif\n";
// Uses neither a colour nor a uniform. Its sources differ from program A's, so it gets a file of
// its own.
const char kCachedProgramB[] =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex * 0.5; }\n#endif\n"
    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";

// Adds a real ES 3.0 device to the folder set-up. A test brackets each simulated process with
// StartRun and EndRun, while the cache folder on disk lives on between them.
class ShaderBinaryCacheMesaTest : public ShaderBinaryCacheTest
{
protected:
    void SetUp() override
    {
        ShaderBinaryCacheTest::SetUp();
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        // Copied into a string because the pointer from getenv need not stay valid once the
        // variable is unset.
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        // Mesa's own cache (which its program binaries need) goes to the test's folder too.
        setenv("MESA_SHADER_CACHE_DIR", (m_Root + "/mesa").c_str(), 1);
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        SetContextGLESSettings(settings);
        SetRequestedGLESDeviceLevel(kGfxLevelES3);
    }
    void TearDown() override
    {
        // Comes first so that the device goes before its settings and folder do. It also ends a
        // run that a test left open by returning early or failing an assertion; after a finished
        // run it finds no programs and a null device, which is harmless.
        EndRun();
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
        ShaderBinaryCacheTest::TearDown();
    }

    // One run of the player: a device, which sets the cache up, as a fresh process would.
    GfxDeviceGLES* StartRun()
    {
        // Must precede the device, whose creation sets the cache up; otherwise the path from the
        // previous run would still stand.
        ResetShaderCacheGLESForTesting();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        if (m_Device)
            SetGfxDevice(m_Device);
        return m_Device;
    }
    // The order matters: programs are destroyed through the device while it exists, then the
    // global device pointer is cleared, and then the device is deleted.
    void EndRun()
    {
        for (GpuProgram* p : m_Programs)
            m_Device->DestroyGpuProgram(p);
        m_Programs.clear();
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        SDL_Quit();
    }
    // The blob holds the text without its terminating zero. The program goes into m_Programs and
    // belongs to the fixture, so callers must not destroy it, and the pointer is dead after
    // EndRun.
    GlslGpuProgramGLES* Make(const char* text, CreateGpuProgramOutput& output)
    {
        dynamic_array<uint8_t> blob;
        blob.resize_uninitialized(strlen(text));
        memcpy(blob.data(), text, strlen(text));
        GlslGpuProgramGLES* p = static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(5, blob, output));
        m_Programs.push_back(p);
        return p;
    }

    GfxDeviceGLES* m_Device = nullptr;
    std::vector<GpuProgram*> m_Programs;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};
} // namespace
using namespace ShaderBinaryCacheGLESTestsSupport;

TEST_F(ShaderBinaryCacheMesaTest, ASecondRunLinksFromTheFilesAndAnotherSystemStartsAfresh)
{
    ASSERT_NE(nullptr, StartRun());
    const int formats = m_Device->GetApi().Get(GL_NUM_PROGRAM_BINARY_FORMATS);
    if (formats <= 0)
    {
        // The driver offers no program binaries: the cache is off and leaves no folder.
        EXPECT_FALSE(GetGraphicsCaps().gles.hasBinaryShaderCache);
        EXPECT_EQ(nullptr, GetShaderCachePathGLES());
        struct stat st;
        EXPECT_NE(0, lstat(m_Folder.c_str(), &st));
        return;
    }
    ASSERT_TRUE(GetGraphicsCaps().gles.hasBinaryShaderCache);
    ASSERT_NE(nullptr, GetShaderCachePathGLES());

    // Kept outside the block so the second run can compare its files with these names.
    std::set<std::string> firstNames;
    {
        CreateGpuProgramOutput a, b;
        GlslGpuProgramGLES* programA = Make(kCachedProgramA, a);
        GlslGpuProgramGLES* programB = Make(kCachedProgramB, b);
        ASSERT_TRUE(programA->IsSupported());
        ASSERT_TRUE(programB->IsSupported());
        EXPECT_FALSE(programA->WasLoadedFromBinaryCache());
        firstNames = BinaryCacheFolderNames(m_Folder);
        EXPECT_EQ(3u, firstNames.size()) << "the version record and one file per program";
        EXPECT_EQ(1u, firstNames.count("version"));
        for (const std::string& n : firstNames)
            if (n != "version")
            {
                // A program file begins with a four-byte format, so one that holds a binary must
                // be longer than 4 bytes.
                EXPECT_GT(ReadBinaryCacheFile(m_Folder + "/" + n).size(), 4u) << n;
            }
    }
    EndRun();

    // The second run links from the files, binds the same attributes and reflects the same uniform.
    ASSERT_NE(nullptr, StartRun());
    {
        CreateGpuProgramOutput a;
        GlslGpuProgramGLES* programA = Make(kCachedProgramA, a);
        ASSERT_TRUE(programA->IsSupported());
        EXPECT_TRUE(programA->WasLoadedFromBinaryCache());
        // Loading from a file skips the compile, yet attribute locations, channel assignments and
        // parameters must still come out as the device expects.
        EXPECT_EQ(1, m_Device->GetApi().glGetAttribLocation(programA->GetGLProgram(), "_glesColor"));
        EXPECT_EQ(kShaderChannelColor, a.GetChannelAssigns()->GetSourceForTarget(kVertexCompColor));
        ASSERT_EQ(1u, a.GetParams()->GetValueParams().size());
        EXPECT_STREQ("_Tint", a.GetParams()->GetValueParams()[0].m_Name.GetName());
        EXPECT_EQ(firstNames, BinaryCacheFolderNames(m_Folder)) << "nothing was rewritten";

        // A stale file (too short, or of a format the driver no longer lists) is replaced by a compile.
        const struct { const char* what; std::string bytes; } staleCases[] = {
            {"three bytes", std::string("abc")},
            {"an unknown format", std::string("\xEF\xBE\xAD\xDE" "binarybytes", 15)},
        };
        // The second case is 4 format bytes plus 11 letters, 15 in total. Its literal is split
        // because the "b" of "binarybytes" is a hex digit and would be read as part of the last
        // escape.
        for (const auto& c : staleCases)
        {
            // Names are digests, so the test does not know which file is program A's and spoils
            // both.
            for (const std::string& n : firstNames)
                if (n != "version")
                    WriteBinaryCacheFile(m_Folder + "/" + n, c.bytes);
            CreateGpuProgramOutput again;
            GlslGpuProgramGLES* program = Make(kCachedProgramA, again);
            EXPECT_TRUE(program->IsSupported()) << c.what;
            EXPECT_FALSE(program->WasLoadedFromBinaryCache()) << c.what;
            size_t replaced = 0;
            // Program B is not made again, so its file keeps the stale size and is not counted.
            // Just A's file grows past it, which gives 1.
            for (const std::string& n : firstNames)
                if (n != "version" && ReadBinaryCacheFile(m_Folder + "/" + n).size() > c.bytes.size())
                    ++replaced;
            EXPECT_EQ(1u, replaced) << c.what << ": the compiled program's file is written anew";
        }
    }
    EndRun();

    // Another system description discards the folder and starts a new one.
    SetShaderCacheOperatingSystemForTesting("Another OS 2");
    ASSERT_NE(nullptr, StartRun());
    EXPECT_EQ(std::set<std::string>{"version"}, BinaryCacheFolderNames(m_Folder));
    EXPECT_EQ(ExpectedVersionRecord("Another OS 2"), ReadBinaryCacheFile(m_Folder + "/version"));
    CreateGpuProgramOutput b;
    EXPECT_FALSE(Make(kCachedProgramB, b)->WasLoadedFromBinaryCache());
    // The version record and the new file for program B.
    EXPECT_EQ(2u, BinaryCacheFolderNames(m_Folder).size());
}
