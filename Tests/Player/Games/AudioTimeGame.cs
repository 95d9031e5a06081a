using OstraEngine;

// Plays in the demo's level through its audio, around the player's pause: the host takes the window's
// focus away at frame 10 and gives it back 0.6 s later, and the game, no longer running in the
// background, pauses with it. The speaker loops through the pause; the beacon, without a channel, is
// moved by its time and starts there; the speaker is paused and played again; the audio system
// restarts after the pause; the beacon plays backwards. Each rule shows in a line of the log, and the game quits by itself.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    AudioSource m_Speaker;
    AudioSource m_Beacon;
    double m_DSPAtPause;
    int m_SpeakerAtPause;
    int m_ResumedFrame = -1;
    int m_PausedSamples;

    void Start()
    {
        m_Speaker = GameObject.Find("Demo Speaker").GetComponent<AudioSource>();
        m_Beacon = GameObject.Find("Demo Beacon").GetComponent<AudioSource>();
        Application.runInBackground = false;
        m_Speaker.loop = true;
        m_Speaker.Play();

        // A source without a channel keeps the time it is given, in seconds and in samples.
        m_Beacon.Stop();
        m_Beacon.time = 0.1f;
        Debug.Log("Audio: unplayed beacon at " + m_Beacon.timeSamples + " samples, " + m_Beacon.time.ToString("0.000") + " s");
        m_Beacon.time = -1.0f;
        Debug.Log("Audio: a negative time leaves it at " + m_Beacon.timeSamples);
    }

    void OnApplicationPause(bool paused)
    {
        if (paused)
        {
            m_DSPAtPause = AudioSettings.dspTime;
            m_SpeakerAtPause = m_Speaker.timeSamples;
            Debug.Log("Audio: player paused");
            return;
        }
        // The audio resumed just before this notice: the DSP time and the speaker have moved on by no
        // more than the blocks the mixer may have begun since (1024 samples each), where the 0.6 s
        // pause would have moved them by 28800 (the speaker's 0.25 s clip loops: 4800 past a loop).
        double dspMoved = AudioSettings.dspTime - m_DSPAtPause;
        int moved = ((m_Speaker.timeSamples - m_SpeakerAtPause) % 12000 + 12000) % 12000;
        Debug.Log("Audio: player resumed, DSP time held " + (dspMoved >= 0.0 && dspMoved < 0.05) + ", speaker held " + (moved <= 2048));
        m_ResumedFrame = m_Frames;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 2)
            m_Beacon.Play();
        if (m_Frames == 4)
            Debug.Log("Audio: beacon played from its time " + (m_Beacon.timeSamples >= 4800));
        if (m_ResumedFrame < 0)
            return;
        // After the pause: the speaker paused, then played again, goes on from where it was.
        if (m_Frames == m_ResumedFrame + 2)
        {
            m_Speaker.Pause();
            m_PausedSamples = m_Speaker.timeSamples;
        }
        if (m_Frames == m_ResumedFrame + 3)
        {
            m_Speaker.Play();
            Debug.Log("Audio: paused speaker played on at its place " + (m_Speaker.timeSamples == m_PausedSamples && m_PausedSamples > 0) +
                      ", playing " + m_Speaker.isPlaying);
        }
        // A restart of the audio system keeps the DSP time going on from where it was.
        if (m_Frames == m_ResumedFrame + 5)
        {
            double before = AudioSettings.dspTime;
            AudioSettings.Reset(AudioSettings.GetConfiguration());
            double after = AudioSettings.dspTime;
            Debug.Log("Audio: restarted, DSP time goes on " + (after >= before && after < before + 1.0));
        }
        // A negative pitch is kept for a clip stored uncompressed, and plays it backwards.
        if (m_Frames == m_ResumedFrame + 6)
        {
            m_Beacon.pitch = -1.0f;
            m_Beacon.Play();
            Debug.Log("Audio: backwards beacon playing " + m_Beacon.isPlaying + ", pitch " + m_Beacon.pitch.ToString("0.0"));
        }
        if (m_Frames == m_ResumedFrame + 8)
        {
            Debug.Log("Audio: quitting");
            Application.Quit();
        }
    }
}
