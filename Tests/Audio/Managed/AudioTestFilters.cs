using OstraEngine;

// Script filters the audio suite renders offline: one halves every sample it is given, one writes
// into its block and then throws.
public class HalvingFilter : DavaVurudirov
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
    }
}

public class ThrowingFilter : DavaVurudirov
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = 0.0f;
        throw new System.InvalidOperationException("the filter refused its block");
    }
}
