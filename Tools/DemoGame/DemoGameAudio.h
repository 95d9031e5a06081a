#pragma once
// The demo's sound: the audio manager in "globalgamemanagers" (48000 Hz, buffer 1024, the tests' effect
// plug-in's "Test Spatializer" named for sources that spatialize, which none of the demo's do), two sine
// clips whose WAV bytes lie in "sharedassets0.resource", an AudioListener on "Demo Camera", a 2D
// source on "Demo Speaker" and a 3D one on "Demo Beacon", and the DemoAudio script that schedules
// both on the DSP clock.
#include <string>

// With OSTRA_DEMO_AUDIO_QUIT=1 in the player's environment, DemoAudio quits the game once both
// tones have played.
bool AddDemoAudioWriters(const std::string& dataFolder, std::string* error);
