using OstraEngine;

// Plays the demo's two tones on the DSP clock: the 2D speaker's 440 Hz half a second ahead, the 3D
// beacon's 880 Hz half a second after it. They are scheduled once the first frames (shader builds,
// first uploads) are behind, and well ahead, so the mixer never passes a start before the
// audio update has set it: a start already passed plays at once, late. The speaker plays into the
// "Tones" group of "Demo Mixer": 0.4 s after its tone starts the script halves the group's exposed
// volume and plays the tone again 1.0 s after its first start; 1.3 s after it, the script doubles
// the group's pitch, lets half the tone through the group's low-pass (its wet level at -6.02 dB) and
// plays it a third time 1.9 s after the first start. Each step is taken by the first frame after its
// moment on the DSP clock, with 0.6 s to spare before what it schedules, and an end is judged on the
// DSP clock, not by catching a frame while the tone plays, so slow frames (a loaded machine) give the
// same sound. With OSTRA_DEMO_AUDIO_QUIT=1 in the player's environment, the game quits once all four
// have ended.
public class DemoAudio : DavaVurudirov
{
    bool quitWhenDone;
    AudioSource speaker;
    AudioSource beacon;
    bool started;
    int framesBeforeScheduling = 3;
    double speakerStart;
    bool mixerSet;
    bool pitchSet;
    bool bothPlayed;

    void Start()
    {
        quitWhenDone = System.Environment.GetEnvironmentVariable("OSTRA_DEMO_AUDIO_QUIT") == "1";
        speaker = GetComponent<AudioSource>();
        GameObject beaconObject = GameObject.Find("Demo Beacon");
        beacon = beaconObject != null ? beaconObject.GetComponent<AudioSource>() : null;
        Debug.Log("DemoAudio: output " + AudioSettings.outputSampleRate + " Hz");
    }

    void Update()
    {
        if (speaker == null || beacon == null)
            return;
        if (framesBeforeScheduling > 0 && --framesBeforeScheduling == 0)
        {
            double start = AudioSettings.dspTime + 0.5;
            speakerStart = start;
            speaker.PlayScheduled(start);
            beacon.PlayScheduled(start + 0.5);
            started = true;
            return;
        }
        if (!started)
            return;
        if (!mixerSet && AudioSettings.dspTime >= speakerStart + 0.4)
        {
            mixerSet = true;
            OstraEngine.Audio.AudioMixer mixer = speaker.outputAudioMixerGroup != null ? speaker.outputAudioMixerGroup.audioMixer : null;
            float level;
            if (mixer != null && mixer.SetFloat("TonesVolume", -6.0206f) && mixer.GetFloat("TonesVolume", out level))
                Debug.Log("DemoAudio: mixer TonesVolume " + level.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + " dB");
            speaker.PlayScheduled(speakerStart + 1.0);
        }
        if (mixerSet && !pitchSet && AudioSettings.dspTime >= speakerStart + 1.3)
        {
            pitchSet = true;
            OstraEngine.Audio.AudioMixer mixer = speaker.outputAudioMixerGroup.audioMixer;
            float pitch, wet;
            if (mixer.SetFloat("TonesPitch", 2.0f) && mixer.SetFloat("TonesFilterWet", -6.0206f) && mixer.GetFloat("TonesPitch", out pitch) &&
                mixer.GetFloat("TonesFilterWet", out wet))
                Debug.Log("DemoAudio: mixer TonesPitch " + pitch.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) +
                          ", TonesFilterWet " + wet.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + " dB");
            speaker.PlayScheduled(speakerStart + 1.9);
        }
        double beaconEnd = speakerStart + 0.5 + (beacon.clip != null ? beacon.clip.length : 0.0f);
        if (!bothPlayed && AudioSettings.dspTime > beaconEnd && !beacon.isPlaying)
        {
            bothPlayed = true;
            Debug.Log("DemoAudio: both tones played");
        }
        // A quarter second past the last stretch's end, so that what follows it is heard too.
        if (bothPlayed && pitchSet && !speaker.isPlaying && AudioSettings.dspTime > speakerStart + 2.3)
        {
            started = false;
            if (quitWhenDone)
            {
                Debug.Log("DemoAudio: quitting");
                Application.Quit();
            }
        }
    }
}
