using OstraEngine;

// Plays the demo's two tones on the DSP clock: the 2D speaker's 440 Hz half a second ahead, the 3D
// beacon's 880 Hz half a second after it. They are scheduled once the first frames (shader builds,
// first uploads) are behind, and well ahead, so the mixer never passes a start before the
// audio update has set it: a start already passed plays at once, late. With OSTRA_DEMO_AUDIO_QUIT=1 in the player's environment,
// the game quits once both have ended.
public class DemoAudio : DavaVurudirov
{
    bool quitWhenDone;
    AudioSource speaker;
    AudioSource beacon;
    bool started;
    bool beaconHeard;
    int framesBeforeScheduling = 3;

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
            speaker.PlayScheduled(start);
            beacon.PlayScheduled(start + 0.5);
            started = true;
            return;
        }
        if (!started)
            return;
        if (beacon.isPlaying)
            beaconHeard = true;
        else if (beaconHeard)
        {
            started = false;
            Debug.Log("DemoAudio: both tones played");
            if (quitWhenDone)
            {
                Debug.Log("DemoAudio: quitting");
                Application.Quit();
            }
        }
    }
}
