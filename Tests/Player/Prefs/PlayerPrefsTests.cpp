/*
 * Checks the preference store at three levels: the XML text it writes and parses, the typed values
 * and modified flag it keeps in memory, and the way it reaches the disk. XmlOptions is tested
 * directly through text and files, while PlayerPrefs is tested through its one shared store and
 * the installed player services, which supply the folder. The modified flag links the two, since
 * it decides whether a sync loads the file or saves over it. The last case kills a child process
 * during saves to show that a reader meets one whole document or the other. Every case works in a
 * temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Tests/Support/TestUtilityPlayerServices.h"

namespace
{
// Binary mode keeps every byte, so results can be compared exactly. A file that can't be opened
// gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The stream closes on return, so a following load sees the whole
// text.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives each test a fresh folder, so no preference file carries over from one case to the next.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/playerprefsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }
    std::string P(const std::string& name) const { return m_Dir + "/" + name; }
    std::string m_Dir;
};

TEST_F(PlayerPrefsTest, TheDocumentListsEveryValueInNameOrderAndReadsBackByteForByte)
{
    // The names and values are set out of order and cover escaping, an embedded zero byte, an
    // empty string, a negative number and floats that need an exponent.
    XmlOptions store;
    store.SetInt("Screenmanager Resolution Width", 1280);
    store.SetFloat("big", 2500000.0f);
    store.SetFloat("small", 0.1f);
    store.SetFloat("tiny", 0.00001f);
    // The explicit length 4 keeps the bytes after the zero. The bytes 61 00 62 become YQBi and the
    // lone FF becomes /w==, which is the base64 text expected below.
    store.SetString("bytes", std::string("a\0b\xff", 4));
    store.SetString("empty", "");
    store.SetString("a&b<c", "x");
    store.SetInt("negative", -42);
    // Order goes by byte value of the unescaped name, so the capital S comes before every
    // lower-case name. Names are XML-escaped, whereas string values are base64: "x" is written as
    // eA==.
    EXPECT_EQ("<ostra_prefs version_major=\"1\" version_minor=\"1\">\n"
              "\t<pref name=\"Screenmanager Resolution Width\" type=\"int\">1280</pref>\n"
              "\t<pref name=\"a&amp;b&lt;c\" type=\"string\">eA==</pref>\n"
              "\t<pref name=\"big\" type=\"float\">2.5e+06</pref>\n"
              "\t<pref name=\"bytes\" type=\"string\">YQBi/w==</pref>\n"
              "\t<pref name=\"empty\" type=\"string\"></pref>\n"
              "\t<pref name=\"negative\" type=\"int\">-42</pref>\n"
              "\t<pref name=\"small\" type=\"float\">0.1</pref>\n"
              "\t<pref name=\"tiny\" type=\"float\">1e-05</pref>\n"
              "</ostra_prefs>",
              store.GetAsString());

    ASSERT_TRUE(store.Save(P("PlayerPrefs")));
    EXPECT_EQ(store.GetAsString(), ReadFile(P("PlayerPrefs")));
    EXPECT_NE(0, access(P("PlayerPrefs.tmp").c_str(), F_OK)) << "no temporary file is left behind";

    XmlOptions loaded;
    ASSERT_TRUE(loaded.Load(P("PlayerPrefs")));
    // Filling a new store from a file does not count as a change.
    EXPECT_FALSE(loaded.GetModified());
    EXPECT_EQ(1280, loaded.GetInt("Screenmanager Resolution Width", 0));
    // Exact comparison is intended: the short decimal text of these floats parses back to the same
    // float.
    EXPECT_EQ(2500000.0f, loaded.GetFloat("big", 0));
    EXPECT_EQ(0.1f, loaded.GetFloat("small", 0));
    EXPECT_EQ(0.00001f, loaded.GetFloat("tiny", 0));
    EXPECT_EQ(std::string("a\0b\xff", 4), loaded.GetString("bytes", ""));
    EXPECT_EQ("x", loaded.GetString("a&b<c", ""));
    EXPECT_EQ(-42, loaded.GetInt("negative", 0));
    EXPECT_FALSE(loaded.HasValue("empty")) << "an empty string is not restored";
}

TEST_F(PlayerPrefsTest, ReadingAcceptsOtherRootsTypeCasesAndLegacyFiles)
{
    // Numbers are read as far as they make sense: "  12abc" gives 12, "x" gives 0, and 99999999999
    // is clamped to 2147483647. Floats take neither hexadecimal nor nan, so "0x10" stops at the x
    // and gives 0.
    const struct
    {
        const char* document;
        const char* name;
        int type;
        const char* expected; // int and float as text
    } cases[] = {
        {"<prefs><pref name=\"n\" type=\"INT\">  12abc</pref></prefs>", "n", XmlOptions::kInt, "12"},
        {"<prefs><pref name=\"n\" type=\"Int\">x</pref></prefs>", "n", XmlOptions::kInt, "0"},
        {"<prefs><pref name=\"n\" type=\"int\">99999999999</pref></prefs>", "n", XmlOptions::kInt, "2147483647"},
        {"<p version_major=\"1\" version_minor=\"1\"><pref name=\"f\" type=\"FLOAT\">-2.5e+06</pref></p>", "f",
         XmlOptions::kFloat, "-2500000"},
        {"<p><pref name=\"f\" type=\"float\">1.5junk</pref></p>", "f", XmlOptions::kFloat, "1.5"},
        {"<p><pref name=\"f\" type=\"float\">0x10</pref></p>", "f", XmlOptions::kFloat, "0"},
        {"<p><pref name=\"f\" type=\"float\">nan</pref></p>", "f", XmlOptions::kFloat, "0"},
        // Without both version attributes strings are the text itself.
        {"<ostra_prefs><pref name=\"s\" type=\"string\">eA==</pref></ostra_prefs>", "s", XmlOptions::kString, "eA=="},
        {"<ostra_prefs version_major=\"1\"><pref name=\"s\" type=\"string\">eA==</pref></ostra_prefs>", "s",
         XmlOptions::kString, "eA=="},
        {"<ostra_prefs version_major=\"1\" version_minor=\"1\"><pref name=\"s\" type=\"STRING\">eA== tail</pref>"
         "</ostra_prefs>",
         "s", XmlOptions::kString, "x"},
        {"<ostra_prefs><pref name=\"a&amp;b\" type=\"string\">raw &lt;text&gt;</pref></ostra_prefs>", "a&b",
         XmlOptions::kString, "raw <text>"},
    };
    for (const auto& c : cases)
    {
        XmlOptions store;
        ASSERT_TRUE(store.LoadFromText(c.document)) << c.document;
        EXPECT_FALSE(store.GetModified());
        // The fallbacks -1 and "?" match no expected value, so an entry that failed to load can't
        // pass as one that was read.
        if (c.type == XmlOptions::kInt)
            EXPECT_EQ(atoi(c.expected), store.GetInt(c.name, -1)) << c.document;
        else if (c.type == XmlOptions::kFloat)
            EXPECT_EQ(strtof(c.expected, nullptr), store.GetFloat(c.name, -1)) << c.document;
        else
            EXPECT_EQ(c.expected, store.GetString(c.name, "?")) << c.document;
    }

    // A store with a value already in it shows that failed loads leave it alone and that a
    // successful load adds to it instead of clearing it first.
    XmlOptions store;
    store.SetString("kept", "yes");
    EXPECT_FALSE(store.LoadFromText("<unclosed><pref"));
    EXPECT_FALSE(store.LoadFromText(""));
    EXPECT_FALSE(store.Load(P("missing")));
    // The document is well formed, so loading succeeds although it adds nothing: its four elements
    // lack a name, lack a type, have another tag, and have the unknown type bool.
    EXPECT_TRUE(store.LoadFromText("<p><pref type=\"int\">1</pref><pref name=\"n\">1</pref><other name=\"o\" "
                                   "type=\"int\">1</other><pref name=\"u\" type=\"bool\">1</pref></p>"));
    EXPECT_EQ(1u, store.GetMap().size()) << "entries without a name, a type or a known type are skipped";
    EXPECT_EQ("yes", store.GetString("kept", ""));
}

TEST_F(PlayerPrefsTest, ValuesAreTypedAndTheModifiedFlagOnlyEverGoesUp)
{
    XmlOptions store;
    store.DeleteAll();
    store.DeleteValue("absent");
    EXPECT_FALSE(store.GetModified()) << "deleting nothing changes nothing";
    store.SetInt("k", 3);
    // The key holds an int, so reads as float or string return their fallbacks; nothing is
    // converted.
    EXPECT_EQ(5.0f, store.GetFloat("k", 5));
    EXPECT_EQ("d", store.GetString("k", "d"));
    // A name has one value of one type: the float replaces the int 3, and the int read below falls
    // back to 7.
    store.SetFloat("k", 1.5f);
    EXPECT_EQ(7, store.GetInt("k", 7));
    EXPECT_EQ(1.5f, store.GetFloat("k", 0));
    EXPECT_TRUE(store.GetModified());
    ASSERT_TRUE(store.Save(P("PlayerPrefs")));
    EXPECT_TRUE(store.GetModified()) << "saving leaves the flag set";
    ASSERT_TRUE(store.LoadFromText("<p version_major=\"1\" version_minor=\"1\"><pref name=\"k\" "
                                   "type=\"int\">4</pref></p>"));
    EXPECT_EQ(4, store.GetInt("k", 0)) << "a loaded value replaces one of another type";
    // Loading into a store that was already changed doesn't clear the flag either.
    EXPECT_TRUE(store.GetModified());
}

TEST_F(PlayerPrefsTest, SyncLoadsUntilTheFirstChangeAndThenAlwaysSaves)
{
    TestSupport::PersistentPathPlayerServices services;
    // The services object is local to this test, so the earlier pointer is kept and put back at
    // the end; otherwise the global would point to a dead object.
    IUtilityPlayerServices* previous = GetInstalledUtilityPlayerServices();
    SetUtilityPlayerServices(&services);
    XmlOptions& store = PlayerPrefs::GetStore();
    // The store is shared by the whole process. Assigning a new one drops values and the modified
    // flag left by earlier cases, without which the first syncs would save instead of load.
    store = XmlOptions();

    PlayerPrefs::Sync(); // no path: reported, nothing touched
    services.persistentDataPath = P("storage");
    const std::string file = P("storage/PlayerPrefs");
    PlayerPrefs::Sync(); // creates the folder, finds no file
    // This write relies on the sync above having created the storage folder, as opening a stream
    // makes no directories.
    WriteFile(file, "<ostra_prefs version_major=\"1\" version_minor=\"1\">\n"
                    "\t<pref name=\"Screenmanager Resolution Width\" type=\"int\">1920</pref>\n</ostra_prefs>");
    // Deleting from an empty store leaves the flag down, so the next sync still loads and picks up
    // 1920.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Sync();
    EXPECT_EQ(1920, PlayerPrefs::GetInt("Screenmanager Resolution Width", 0));

    // The first real change raises the flag, and from here on each sync writes the store out.
    EXPECT_TRUE(PlayerPrefs::SetInt("Screenmanager Resolution Width", 1280));
    PlayerPrefs::Sync();
    const std::string saved = ReadFile(file);
    // A find result of 0 means that the file begins with this root element.
    EXPECT_EQ(0u, saved.find("<ostra_prefs version_major=\"1\" version_minor=\"1\">"));
    EXPECT_NE(std::string::npos, saved.find("name=\"Screenmanager Resolution Width\" type=\"int\">1280<"));

    // Edited on disk: overwritten, never reloaded.
    WriteFile(file, "<p><pref name=\"Screenmanager Resolution Width\" type=\"int\">1</pref></p>");
    PlayerPrefs::Sync();
    EXPECT_EQ(saved, ReadFile(file));
    EXPECT_EQ(1280, PlayerPrefs::GetInt("Screenmanager Resolution Width", 0));
    EXPECT_TRUE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    PlayerPrefs::DeleteKey("Screenmanager Resolution Width");
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));

    store = XmlOptions();
    SetUtilityPlayerServices(previous);
}

// A save killed at any moment leaves either the old file or the new one.
TEST_F(PlayerPrefsTest, ASaveKilledMidWriteLeavesTheOldOrTheNewFile)
{
    XmlOptions first, second;
    // Many long values make a save slow enough to interrupt: each 160-byte string takes 216 base64
    // characters, over 4 million in all. The second store has the same keys with ints, so the two
    // documents can't be confused.
    for (int i = 0; i < 20000; ++i)
    {
        first.SetString("key " + std::to_string(i), std::string(160, 'a' + i % 26));
        second.SetInt("key " + std::to_string(i), i);
    }
    const std::string path = P("PlayerPrefs");
    const auto start = std::chrono::steady_clock::now();
    // This save is timed and also puts a complete old file in place before the first kill.
    ASSERT_TRUE(first.Save(path));
    // Kill times spread over about two saves.
    const int64_t saveMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    const std::string firstText = first.GetAsString(), secondText = second.GetAsString();

    // Every fourth round the child reports a finished save of the second store and waits to be
    // killed, so the new file is seen however slow the machine is; the other rounds kill it at
    // spread times mid-save.
    for (int round = 0; round < 16; ++round)
    {
        const bool afterASave = round % 4 == 0;
        int done[2];
        ASSERT_EQ(0, pipe(done));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(done[0]);
            if (afterASave)
            {
                const bool saved = second.Save(path);
                // The byte carries the result of the save to the parent, which waits for it before
                // killing.
                const char byte = saved ? 1 : 0;
                // _exit ends the child at once, without running the exit handlers it inherited
                // from the test process.
                if (write(done[1], &byte, 1) != 1)
                    _exit(1);
                // The child saves nothing more, so the file must still be the second document when
                // the parent reads it.
                for (;;)
                    pause();
            }
            for (;;)
            {
                // Alternating the two stores means that a kill at any time meets a save that is
                // replacing one document with the other.
                second.Save(path);
                first.Save(path);
            }
        }
        // With the parent's write end closed, a child that dies early ends the read with 0 bytes
        // instead of leaving it blocked.
        close(done[1]);
        if (afterASave)
        {
            char byte = 0;
            ASSERT_EQ(1, read(done[0], &byte, 1)) << "round " << round;
            EXPECT_EQ(1, byte) << "round " << round << ": the save failed";
        }
        else
        {
            // If a save takes 80000 microseconds, round 1 waits 11000 and round 15 waits 151000,
            // close to two saves.
            usleep((useconds_t)(1000 + saveMicroseconds * round / 8));
        }
        // SIGKILL can't be caught, so the child gets no chance to finish or tidy up a save.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child ensures that it has ended, and can write no more, before the file
        // is read.
        waitpid(child, &status, 0);
        close(done[0]);
        const std::string text = ReadFile(path);
        // The whole text is compared, so a cut-off or mixed file fails. The message gives only its
        // size because the documents are huge.
        ASSERT_TRUE(text == firstText || text == secondText) << "round " << round << ": " << text.size() << " bytes";
        if (afterASave)
        {
            EXPECT_TRUE(text == secondText) << "round " << round << ": a finished save was not kept";
        }
    }
    // After all the kills, the file that remains must also parse.
    XmlOptions loaded;
    EXPECT_TRUE(loaded.Load(path));
}
} // namespace
