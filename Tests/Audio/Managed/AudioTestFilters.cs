using OstraEngine;

// Script filters the audio suite renders offline: one halves every sample it is given, one writes
// into its block and then throws, one writes a constant.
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

// A filter that makes its own sound: every sample 0.25, whatever came in.
public class ConstantFilter : DavaVurudirov
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = 0.25f;
    }
}
