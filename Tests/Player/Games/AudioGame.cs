using OstraEngine;

// Plays in the demo's level through its audio: DemoMover takes the root's script slot and drives
// the audio settings, the listener's pause and the speaker's and beacon's sources through their
// refusals, plays one-shots on the beacon, then quits by itself once the last one-shot has ended.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    int m_Notices;
    double m_PausedAt;
    bool m_WaitingForOneShot;
    AudioSource m_Speaker;
    AudioSource m_Beacon;

    void Start()
    {
        m_Speaker = GameObject.Find("Demo Speaker").GetComponent<AudioSource>();
        m_Beacon = GameObject.Find("Demo Beacon").GetComponent<AudioSource>();
        Debug.Log("Audio: rate " + AudioSettings.outputSampleRate);
        // A handler that resets the configuration from every notice: the chain is cut after two.
        AudioSettings.OnAudioConfigurationChanged += OnChanged;
        AudioConfiguration config = AudioSettings.GetConfiguration();
        Debug.Log("Audio: buffer " + config.dspBufferSize + ", real voices " + config.numRealVoices);
        AudioSettings.Reset(config);
        AudioSettings.OnAudioConfigurationChanged -= OnChanged;
        Debug.Log("Audio: notices " + m_Notices);

        m_Speaker.pitch = float.NaN;
        m_Speaker.pitch = float.PositiveInfinity;
        Debug.Log("Audio: pitch " + m_Speaker.pitch);
        m_Speaker.SetCustomCurve((AudioSourceCurveType)7, new AnimationCurve(new Keyframe(0, 1)));
        m_Speaker.SetCustomCurve(AudioSourceCurveType.Spread, new AnimationCurve());

        // One virtual voice: the second source finds none.
        config.numVirtualVoices = 1;
        config.numRealVoices = 1;
        AudioSettings.Reset(config);
        m_Speaker.loop = true;
        m_Speaker.Play();
        m_Beacon.Play();
        Debug.Log("Audio: speaker playing " + m_Speaker.isPlaying + ", beacon playing " + m_Beacon.isPlaying);
    }

    void OnChanged(bool deviceWasChanged)
    {
        ++m_Notices;
        AudioSettings.Reset(AudioSettings.GetConfiguration());
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 5)
        {
            AudioListener.pause = true;
            m_PausedAt = AudioSettings.dspTime;
        }
        if (m_Frames == 25)
        {
            Debug.Log("Audio: held under pause " + (AudioSettings.dspTime == m_PausedAt));
            AudioListener.pause = false;
        }
        if (m_Frames == 30)
        {
            // The looping speaker holds the only voice: its one-shot finds none.
            m_Speaker.PlayOneShot(m_Speaker.clip);
            m_Speaker.Stop();
            m_Beacon.PlayOneShot(null);
            m_Beacon.PlayOneShot(m_Beacon.clip, 0.5f);
            Debug.Log("Audio: one-shot playing " + m_Beacon.isPlaying);
            m_Beacon.Stop();
            Debug.Log("Audio: one-shot stopped, playing " + m_Beacon.isPlaying);
            m_Beacon.loop = true;
            m_Beacon.PlayOneShot(m_Beacon.clip);
            m_WaitingForOneShot = true;
        }
        // One-shots never loop: this one ends by itself.
        if (m_WaitingForOneShot && !m_Beacon.isPlaying)
        {
            m_WaitingForOneShot = false;
            Debug.Log("Audio: one-shot ended");
            Debug.Log("Audio: quitting");
            Application.Quit();
        }
    }
}
