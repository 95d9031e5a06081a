// The demo's sound played as the TV plays the demo, through SDL's disk writer: DemoAudio schedules
// the 2D speaker's 440 Hz tone and, half a second later on the DSP clock, the 3D beacon's 880 Hz
// tone two units ahead of the listener; the speaker plays into the demo mixer's "Tones" group, whose
// exposed volume the script halves before playing the speaker's tone again a second after its first
// start, then doubles its pitch and half-opens its low-pass's wet level for a fourth stretch; it
// quits once all have ended (events, not times).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Support/AudioTestSignals.h"
#include "Tests/Support/PlayedGame.h"

TEST(DemoAudio, TheDiskFileHoldsBothTonesHalfASecondApartAtTheirLevels)
{
#if OSTRA_TESTS_EMULATED
    // The disk writer's output runs on in real time while an emulated frame lasts seconds: the starts
    // the game sets half a second ahead have passed before the audio update hands them over, so
    // they play at once, late, by however long the frame took (measured 12,160 and 18,303 samples
    // apart, at their right levels), and the beacon ends between two frames, unseen by the game.
    GTEST_SKIP() << "the tones' half-second lead is shorter than an emulated frame";
#endif
    char folder[] = "/tmp/ostra-demo-audio-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    const std::string raw = storage + "/demo-audio.raw";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    const std::string log = std::string(folder) + "/log.txt";
    const std::string command = "env " + TestSupport::PlayedGameEnvironment(OSTRA_HOST_LOADER) +
                                "OSTRA_DEMO_AUDIO_QUIT=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw +
                                "' SDL_DISKAUDIODELAY=20 '" + std::string(OSTRA_HOST_LOADER) +
                                "' --headless " + TestSupport::kHangGuard + " '" + app + "' '" + storage + "' > '" + log +
                                "' 2>&1";
    ASSERT_EQ(0, system(command.c_str()));
    std::ifstream logFile(log);
    const std::string text((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("DemoAudio: output 48000 Hz"));
    EXPECT_NE(std::string::npos, text.find("DemoAudio: both tones played"));
    EXPECT_NE(std::string::npos, text.find("DemoAudio: mixer TonesVolume -6.02 dB"));
    // The kit's unit types are described at its start, and no kit call fails.
    EXPECT_EQ(std::string::npos, text.find("Instantiation of FMOD effect type")) << text;
    EXPECT_EQ(std::string::npos, text.find("Error executing")) << text;

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> stereo(bytes.size() / 2);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = float(int16_t(uint16_t(uint8_t(bytes[i * 2]) | uint8_t(bytes[i * 2 + 1]) << 8))) / 32768.0f;
    const size_t first = audiotest::FirstSound(stereo, 0.002f);
    ASSERT_NE(size_t(-1), first);
    // The speaker's 0.25 s, then silence until the beacon starts exactly 0.5 s after the speaker.
    const size_t second = audiotest::FirstSound(stereo, 0.002f, first + 12000 + 100);
    ASSERT_NE(size_t(-1), second);
    EXPECT_NEAR(24000.0, double(second - first), 2.0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(0.5, audiotest::ToneAmplitude(stereo, c, 440.0, first + 1000, 4800), 0.01);
        EXPECT_LT(audiotest::ToneAmplitude(stereo, c, 880.0, first + 1000, 4800), 0.01);
        // The 3D beacon straight ahead at distance 2 (minimum 1, logarithmic): half the level, centred.
        EXPECT_NEAR(0.25, audiotest::ToneAmplitude(stereo, c, 880.0, second + 1000, 4800), 0.01);
        EXPECT_LT(audiotest::ToneAmplitude(stereo, c, 440.0, second + 1000, 4800), 0.01);
    }
    EXPECT_LT(audiotest::Peak(stereo, first + 12000 + 10, 11000), 0.002);
    // The third stretch: the speaker again, 1.0 s after its first start, through the halved group.
    const size_t third = audiotest::FirstSound(stereo, 0.002f, second + 12000 + 100);
    ASSERT_NE(size_t(-1), third);
    EXPECT_NEAR(48000.0, double(third - first), 2.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(0.25, audiotest::ToneAmplitude(stereo, c, 440.0, third + 1000, 4800), 0.01);
    // The fourth: 1.9 s after the first, an octave up under the group's doubled pitch (so half as
    // long), and only the dry path's half past the 100 Hz low-pass at a wet level of -6.02 dB.
    EXPECT_NE(std::string::npos, text.find("DemoAudio: mixer TonesPitch 2.00, TonesFilterWet -6.02 dB"));
    const size_t fourth = audiotest::FirstSound(stereo, 0.002f, third + 12000 + 100);
    ASSERT_NE(size_t(-1), fourth);
    EXPECT_NEAR(91200.0, double(fourth - first), 2.0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(0.125, audiotest::ToneAmplitude(stereo, c, 880.0, fourth + 600, 4800), 0.01);
        EXPECT_LT(audiotest::ToneAmplitude(stereo, c, 440.0, fourth + 600, 4800), 0.01);
    }
    // The clip's quarter second at twice the speed; only the low-pass's own tail follows it.
    ASSERT_GE(stereo.size() / 2, fourth + 6000 + 200 + 2400) << "the game quits a quarter second after the last stretch";
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(audiotest::ToneAmplitude(stereo, c, 880.0, fourth + 6000 + 200, 2400), 0.005);
    system(("rm -rf '" + std::string(folder) + "'").c_str());
}
