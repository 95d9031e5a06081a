using OstraEngine;

// Plays in the demo's level through its audio: DemoMover takes the root's script slot and drives
// the audio settings, the listener's pause and the speaker's and beacon's sources through their
// refusals, plays one-shots on the beacon, then runs script filters on the speaker, then spatializes
// the beacon through the tests' effect plug-in, and quits by itself once the spatializer has heard
// the beacon's place.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    int m_Notices;
    double m_PausedAt;
    bool m_WaitingForOneShot;
    AudioClip m_Made;
    float[] m_MadeData;
    AudioSource m_Speaker;
    AudioSource m_Beacon;

    void Start()
    {
        m_Speaker = GameObject.Find("Demo Speaker").GetComponent<AudioSource>();
        m_Beacon = GameObject.Find("Demo Beacon").GetComponent<AudioSource>();
        Debug.Log("Audio: rate " + AudioSettings.outputSampleRate);
        MakeClip();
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
        m_Beacon.dopplerLevel = 9.0f;
        Debug.Log("Audio: doppler level " + m_Beacon.dopplerLevel);
        m_Speaker.SetCustomCurve((AudioSourceCurveType)7, new AnimationCurve(new Keyframe(0, 1)));
        m_Speaker.SetCustomCurve(AudioSourceCurveType.Spread, new AnimationCurve());
        // The clip's loading from script: unloaded and loaded again; curves read back; the old gain model refused.
        AudioClip tone = m_Speaker.clip;
        Debug.Log("Audio: clip ready " + tone.isReadyToPlay + ", load type " + tone.loadType + ", preload " + tone.preloadAudioData +
                  ", background " + tone.loadInBackground);
        tone.UnloadAudioData();
        AudioDataLoadState unloaded = tone.loadState;
        tone.LoadAudioData();
        Debug.Log("Audio: unloaded " + unloaded + ", loaded again " + tone.loadState);
        Debug.Log("Audio: spread curve keys " + m_Speaker.GetCustomCurve(AudioSourceCurveType.Spread).keys.Length + ", unknown curve null " +
                  (m_Speaker.GetCustomCurve((AudioSourceCurveType)9) == null));
        m_Speaker.minVolume = 0.5f;
        int bufferLength, numBuffers;
        AudioSettings.GetDSPBufferSize(out bufferLength, out numBuffers);
        Debug.Log("Audio: min volume " + m_Speaker.minVolume + ", buffer length " + bufferLength + ", speaker mode " + AudioSettings.speakerMode +
                  ", driver's " + AudioSettings.driverCapabilities);
        m_Speaker.spread = 400.0f;
        m_Speaker.reverbZoneMix = 2.0f;
        m_Speaker.bypassEffects = true;
        m_Speaker.bypassListenerEffects = true;
        Debug.Log("Audio: spread " + m_Speaker.spread + ", reverb zone mix " + m_Speaker.reverbZoneMix + ", bypasses " + m_Speaker.bypassEffects +
                  " " + m_Speaker.bypassListenerEffects);
        m_Speaker.bypassEffects = false;
        m_Speaker.bypassListenerEffects = false;
        m_Speaker.spread = 0.0f;
        m_Speaker.reverbZoneMix = 1.0f;

        // One virtual voice: the second source finds none.
        config.numVirtualVoices = 1;
        config.numRealVoices = 1;
        AudioSettings.Reset(config);
        m_Speaker.loop = true;
        m_Speaker.Play();
        m_Beacon.Play();
        Debug.Log("Audio: speaker playing " + m_Speaker.isPlaying + ", beacon playing " + m_Beacon.isPlaying);
    }

    // A clip made from code: written, read back, and refused where it has no room.
    void MakeClip()
    {
        m_Made = AudioClip.Create("made", 4800, 1, 48000, false);
        m_MadeData = new float[4800];
        for (int i = 0; i < m_MadeData.Length; ++i)
            m_MadeData[i] = 0.5f * (float)System.Math.Sin(2.0 * System.Math.PI * 440.0 * i / 48000.0);
        Debug.Log("Audio: made set " + m_Made.SetData(m_MadeData, 0) + ", samples " + m_Made.samples + ", channels " + m_Made.channels);
        Debug.Log("Audio: made read " + ReadsBack());
        try { m_Made.SetData(m_MadeData, 4800); }
        catch (System.ArgumentException e) { Debug.Log("Audio: refused " + e.Message); }
        try { m_Made.SetData(new float[0], 0); }
        catch (System.ArgumentException e) { Debug.Log("Audio: refused " + e.Message); }
        try { AudioClip.Create("empty", 0, 1, 48000, false); }
        catch (System.ArgumentException e) { Debug.Log("Audio: refused " + e.Message); }

        // A reader fills a clip that does not stream at once, here, in pieces the engine's array holds.
        AudioClip read = AudioClip.Create("read", 10000, 1, 48000, false, Generated.Fill);
        float[] back = new float[10000];
        Debug.Log("Audio: read clip in " + Generated.Reads + " calls, back " + (read.GetData(back, 0) && back[0] == 0.25f && back[9999] == 0.25f));
        Generated.MainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        Generated.Reads = 0;
    }

    bool ReadsBack()
    {
        float[] back = new float[4800];
        return m_Made.GetData(back, 0) && back[1200] == m_MadeData[1200] && back[4799] == m_MadeData[4799];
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
        }
        // A stopped channel gives its voice back at the frame's audio update.
        if (m_Frames == 31)
        {
            m_Beacon.PlayOneShot(null);
            m_Beacon.PlayOneShot(m_Beacon.clip, 0.5f);
            Debug.Log("Audio: one-shot playing " + m_Beacon.isPlaying);
            m_Beacon.Stop();
            Debug.Log("Audio: one-shot stopped, playing " + m_Beacon.isPlaying);
        }
        if (m_Frames == 32)
        {
            // The configuration resets of Start closed every sound: the made clip kept its samples.
            Debug.Log("Audio: made kept " + ReadsBack());
            // Filters added by the script join the beacon's chain at its next one-shot.
            AudioLowPassFilter lowpass = m_Beacon.gameObject.AddComponent<AudioLowPassFilter>();
            // A curve over distances in units is stored over 0..1; an empty one is refused.
            lowpass.customCutoffCurve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(500, 0));
            lowpass.customCutoffCurve = new AnimationCurve();
            Keyframe[] stored = lowpass.customCutoffCurve.keys;
            Debug.Log("Audio: cutoff curve keys " + stored.Length + ", last at " + stored[stored.Length - 1].time);
            lowpass.cutoffFrequency = 500.0f;
            AudioEchoFilter echo = m_Beacon.gameObject.AddComponent<AudioEchoFilter>();
            echo.delay = -5.0f;
            Debug.Log("Audio: low-pass " + lowpass.cutoffFrequency + " Hz, echo " + echo.delay + " ms, wet " + echo.wetMix);
            // A preset holds its fields against the script until preset 27; the chorus keeps no feedback.
            AudioReverbFilter reverbFilter = m_Beacon.gameObject.AddComponent<AudioReverbFilter>();
            reverbFilter.reverbPreset = 2;
            reverbFilter.room = -300.0f;
            AudioChorusFilter chorus = m_Beacon.gameObject.AddComponent<AudioChorusFilter>();
            chorus.feedback = 0.7f;
            chorus.delay = 0.05f;
            Debug.Log("Audio: reverb filter room " + reverbFilter.room + ", decay " + reverbFilter.decayTime + ", chorus feedback " +
                      chorus.feedback + ", delay " + chorus.delay);
            m_Beacon.loop = true;
            m_Beacon.PlayOneShot(m_Made);
            m_WaitingForOneShot = true;
        }
        // One-shots never loop: this one ends by itself.
        if (m_WaitingForOneShot && !m_Beacon.isPlaying)
        {
            m_WaitingForOneShot = false;
            Debug.Log("Audio: one-shot ended");
            StartScriptFilters();
        }
        // The mixer thread runs the script filters and the stream's reader: the game waits for blocks,
        // not for time.
        bool generatedDone = Generated.Reads >= 8 && Generated.Seeks >= 2 && GeneratedProbe.Steady >= 4;
        if (m_FilterFrames > 0 && ((FilterProbeOut.Halved >= 8 && ListenerProbe.Heard > 0 && generatedDone) || ++m_FilterFrames > 600))
        {
            m_Generated.Stop();
            float[] streamed = new float[1024];
            m_StreamA.GetOutputData(streamed, 0);
            Debug.Log("Audio: streams heard " + (FilterProbeOut.PeakOf(streamed) > 0.01f) + ", both moved " +
                      (m_StreamA.timeSamples > 0 && m_StreamB.timeSamples > 0));
            m_StreamA.Stop();
            m_StreamB.Stop();
            // What the listener and the speaker's group gave out lately, kept since the filters began.
            float[] heard = AudioListener.GetOutputData(1024, 0);
            float[] spectrum = new float[1024];
            m_Speaker.GetSpectrumData(spectrum, 1, FFTWindow.Hanning);
            Debug.Log("Audio: listener output heard " + (FilterProbeOut.PeakOf(heard) > 0.01f) + ", speaker spectrum " +
                      (FilterProbeOut.PeakOf(spectrum) > 0.01f));
            try { AudioListener.GetOutputData(heard, 5); }
            catch (System.ArgumentException e) { Debug.Log("Audio: refused " + e.Message); }
            Debug.Log("Audio: stream read on the mixer " + Generated.OffMain + ", longest read " + Generated.Longest + ", set to " +
                      Generated.LastSeek + " at each loop " + (Generated.Seeks >= 2) + ", heard steady " + (GeneratedProbe.Steady >= 4));
            m_FilterFrames = 0;
            m_Speaker.Stop();
            Debug.Log("Audio: script filters halved " + (FilterProbeOut.Halved >= 8) + ", other blocks " + FilterProbeOut.Other +
                      ", block length " + FilterProbeOut.Length + " over " + FilterProbeOut.Channels + " channels, thrower ran " +
                      (FilterThrower.Calls > 0) + ", disabled ran " + FilterHalver.DisabledCalls + ", listener's heard " +
                      (ListenerProbe.Heard > 0));
            // The stopped sources give their voices back at this frame's audio update.
            m_SpatializerStart = m_Frames + 1;
        }
        if (m_Frames == m_SpatializerStart)
            StartSpatializer();
        if (m_SpatialFrames > 0)
        {
            // The mixer thread runs the spatializer: the game waits for its blocks, not for time.
            float[] seen = new float[8];
            int blocks = SpatializerProbe.Seen(seen);
            if ((blocks >= m_SpatialBlocks + 4 && seen[0] == 1.0f) || ++m_SpatialFrames > 600)
            {
                Debug.Log("Audio: spatializer heard blend " + seen[0] + ", spread " + seen[1] + ", pan " + seen[2] + ", zone mix " +
                          seen[3] + ", source at " + seen[4].ToString("0.00") + " " + seen[5].ToString("0.00") + " " +
                          seen[6].ToString("0.00") + " from the listener, attenuation asked at " + seen[7].ToString("0.00"));
                m_Beacon.Stop();
                m_Beacon.spatialize = false;
                Debug.Log("Audio: spatializer gone, float " + m_Beacon.SetSpatializerFloat(0, 1.0f));
                m_SpatialFrames = 0;
                Debug.Log("Audio: quitting");
                Application.Quit();
            }
        }
    }

    // The beacon, moved to the listener's right, spatialized by the plug-in the audio settings name
    // (its library loads with the first call into it); its parameters through the source.
    void StartSpatializer()
    {
        float unused;
        Debug.Log("Audio: spatializer float before " + m_Beacon.SetSpatializerFloat(0, 0.5f) + " " + m_Beacon.GetSpatializerFloat(0, out unused));
        m_SpatialBlocks = SpatializerProbe.Seen(new float[8]);
        m_Beacon.transform.position = new Vector3(1.5f, 1.0f, -4.0f);
        m_Beacon.spread = 90.0f;
        m_Beacon.panStereo = 0.5f;
        m_Beacon.reverbZoneMix = 0.5f;
        m_Beacon.spatialize = true;
        m_Beacon.loop = true;
        m_Beacon.Play();
        float gain;
        bool set = m_Beacon.SetSpatializerFloat(0, 0.5f);
        bool read = m_Beacon.GetSpatializerFloat(0, out gain);
        Debug.Log("Audio: spatializer float set " + set + ", read " + read + " " + gain + ", refused " + m_Beacon.SetSpatializerFloat(7, 1.0f));
        m_SpatialFrames = 1;
    }

    int m_SpatializerStart = -1;
    int m_SpatialFrames;
    int m_SpatialBlocks;

    // Along the speaker's chain in component order: a probe, a halver, a disabled halver, a filter
    // that throws after writing into the block, and a probe comparing each block with the first's.
    void StartScriptFilters()
    {
        // Voices for the speaker and the generated stream.
        AudioConfiguration config = AudioSettings.GetConfiguration();
        config.numVirtualVoices = 4;
        config.numRealVoices = 4;
        AudioSettings.Reset(config);
        GameObject speaker = m_Speaker.gameObject;
        // A zone around the speaker, through its script calls: presets fill the fields, ranges hold.
        AudioReverbZone zone = speaker.AddComponent<AudioReverbZone>();
        zone.reverbPreset = 5;
        zone.minDistance = -1.0f;
        zone.maxDistance = 2.0f;
        zone.HFReference = 500.0f;
        Debug.Log("Audio: zone preset " + zone.reverbPreset + ", room HF " + zone.roomHF + ", distances " + zone.minDistance + " to " +
                  zone.maxDistance + ", HF reference " + zone.HFReference);
        speaker.AddComponent<FilterProbeIn>();
        speaker.AddComponent<FilterHalver>();
        speaker.AddComponent<FilterHalver>().enabled = false;
        speaker.AddComponent<FilterThrower>();
        speaker.AddComponent<FilterProbeOut>();
        // Beside the listener, a script filter hears everything mixed through the listener's effects.
        GameObject.Find("Demo Camera").AddComponent<ListenerProbe>();
        m_Speaker.loop = true;
        m_Speaker.Play();
        // The listener's and the speaker's output are kept from their first reading on.
        AudioListener.GetOutputData(1024, 0);
        m_Speaker.GetOutputData(new float[1024], 0);
        // A stereo stream of 0.1 s read by script while it plays, looping: its reader is told to go back.
        GameObject generated = new GameObject("Generated");
        m_Generated = generated.AddComponent<AudioSource>();
        m_Generated.clip = AudioClip.Create("generated", 4800, 2, 48000, true, Generated.Fill, Generated.SetPosition);
        generated.AddComponent<GeneratedProbe>();
        m_Generated.spatialBlend = 0.0f;
        m_Generated.loop = true;
        m_Generated.Play();
        // The stored clip marked to stream, played twice at once: each playback reads the file on its own.
        GameObject camera = GameObject.Find("Demo Camera");
        m_StreamA = camera.GetComponent<AudioSource>();
        m_StreamB = camera.AddComponent<AudioSource>();
        m_StreamB.clip = m_StreamA.clip;
        m_StreamB.spatialBlend = 0.0f;
        AudioDataLoadState before = m_StreamA.clip.loadState;
        m_StreamA.loop = true;
        m_StreamB.loop = true;
        m_StreamA.Play();
        m_StreamB.Play();
        m_StreamA.GetOutputData(new float[1024], 0);
        Debug.Log("Audio: stream clip " + m_StreamA.clip.loadType + ", before play " + before + ", data read " +
                  m_StreamA.clip.GetData(new float[16], 0) + ", playing " + m_StreamA.isPlaying + " " + m_StreamB.isPlaying);
        m_FilterFrames = 1;
    }

    int m_FilterFrames;
    AudioSource m_Generated;
    AudioSource m_StreamA;
    AudioSource m_StreamB;
}

public class FilterProbeIn : DavaVurudirov
{
    public static volatile float Peak;

    void OnAudioFilterRead(float[] data, int channels)
    {
        Peak = FilterProbeOut.PeakOf(data);
    }
}

public class FilterHalver : DavaVurudirov
{
    public static volatile int DisabledCalls;

    void OnAudioFilterRead(float[] data, int channels)
    {
        if (!enabled)
            ++DisabledCalls;
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
    }
}

public class FilterThrower : DavaVurudirov
{
    public static volatile int Calls;

    void OnAudioFilterRead(float[] data, int channels)
    {
        ++Calls;
        for (int i = 0; i < data.Length; ++i)
            data[i] = 1.0f;
        throw new System.InvalidOperationException("filter refused the block");
    }
}

public class FilterProbeOut : DavaVurudirov
{
    public static volatile int Halved;
    public static volatile int Other;
    public static volatile int Length;
    public static volatile int Channels;

    public static float PeakOf(float[] data)
    {
        float peak = 0.0f;
        for (int i = 0; i < data.Length; ++i)
            peak = System.Math.Max(peak, System.Math.Abs(data[i]));
        return peak;
    }

    void OnAudioFilterRead(float[] data, int channels)
    {
        Length = data.Length;
        Channels = channels;
        float before = FilterProbeIn.Peak;
        if (before < 0.01f)
            return;
        if (System.Math.Abs(PeakOf(data) - 0.5f * before) <= 1e-6f)
            ++Halved;
        else
            ++Other;
    }
}

public class ListenerProbe : DavaVurudirov
{
    public static volatile int Heard;

    void OnAudioFilterRead(float[] data, int channels)
    {
        if (FilterProbeOut.PeakOf(data) > 0.01f)
            ++Heard;
    }
}

// The script-fed clips' reader: every sample 0.25.
public static class Generated
{
    public static volatile int Reads;
    public static volatile int Longest;
    public static volatile int Seeks;
    public static volatile int LastSeek = -1;
    public static volatile bool OffMain;
    public static int MainThread = -1;

    public static void Fill(float[] data)
    {
        ++Reads;
        Longest = System.Math.Max(Longest, data.Length);
        if (MainThread >= 0 && System.Threading.Thread.CurrentThread.ManagedThreadId != MainThread)
            OffMain = true;
        for (int i = 0; i < data.Length; ++i)
            data[i] = 0.25f;
    }

    public static void SetPosition(int position)
    {
        ++Seeks;
        LastSeek = position;
    }
}

// Counts the blocks of the generated source that hold nothing but its reader's samples.
public class GeneratedProbe : DavaVurudirov
{
    public static volatile int Steady;

    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            if (data[i] != 0.25f)
                return;
        ++Steady;
    }
}

// The tests' effect plug-in's spatializer: the blocks it processed and what the last one read.
public static class SpatializerProbe
{
    [System.Runtime.InteropServices.DllImport("ostraaudioeffects", EntryPoint = "TestSpatializerSeen")]
    static extern int TestSpatializerSeen(float[] values);

    public static int Seen(float[] values)
    {
        return TestSpatializerSeen(values);
    }
}
