using OstraEngine;

// Plays the demo's two tones on the DSP clock: the 2D speaker's 440 Hz 0.1 s from now, the 3D
// beacon's 880 Hz half a second after it. With OSTRA_DEMO_AUDIO_QUIT=1 in the player's environment,
// the game quits once both have ended.
public class DemoAudio : DavaVurudirov
{
    bool quitWhenDone;
    AudioSource speaker;
    AudioSource beacon;
    bool started;
    bool beaconHeard;

    void Start()
    {
        quitWhenDone = System.Environment.GetEnvironmentVariable("OSTRA_DEMO_AUDIO_QUIT") == "1";
        speaker = GetComponent<AudioSource>();
        GameObject beaconObject = GameObject.Find("Demo Beacon");
        beacon = beaconObject != null ? beaconObject.GetComponent<AudioSource>() : null;
        Debug.Log("DemoAudio: output " + AudioSettings.outputSampleRate + " Hz");
        if (speaker == null || beacon == null)
            return;
        double start = AudioSettings.dspTime + 0.1;
        speaker.PlayScheduled(start);
        beacon.PlayScheduled(start + 0.5);
        started = true;
    }

    void Update()
    {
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
