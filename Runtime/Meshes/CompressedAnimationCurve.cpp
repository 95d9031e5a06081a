/*
 * Packs a quaternion curve into three compact arrays (times, rotations, slopes) and unpacks them
 * again. Times become whole hundredths of a second stored as differences, and slopes are stored
 * once per key when both sides agree. Unpacking has to mirror this layout exactly: it tells the
 * two slope forms apart by their count alone, and it checks all counts against each other before
 * allocating anything.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

template<class T>
void CompressedAnimationCurve::CompressTimeKeys(const AnimationCurveTpl<T>& curve)
{
    const int count = curve.GetKeyCount();
    // Ticks count from the earliest key when it lies before 0, so that none is negative.
    float reference = 0.0f;
    for (int i = 0; i < count; ++i)
        reference = std::min(reference, curve.GetKey(i).time);
    std::vector<uint32_t> deltas((size_t)count);
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // The cast drops the fraction, so times are kept to a hundredth. Keys at 0, 0.5 and 1.25
        // give ticks 0, 50 and 125, stored as 0, 50 and 75. The keys are expected in time order,
        // as the differences are unsigned.
        const uint32_t tick = (uint32_t)((curve.GetKey(i).time - reference) * 100.0f);
        deltas[i] = tick - previous;
        previous = tick;
    }
    m_Times.PackInts(deltas.data(), deltas.size());
}
// The template body is only visible here, so a key type needed by other source files has to be
// instantiated here as well.
template void CompressedAnimationCurve::CompressTimeKeys<Quaternionf>(const AnimationCurveTpl<Quaternionf>&);

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const AnimationCurveTpl<Quaternionf>& curve = source.curve;
    const int count = curve.GetKeyCount();
    CompressTimeKeys(curve);

    std::vector<Quaternionf> values((size_t)count);
    std::vector<float> slopes(8 * (size_t)count);
    bool sameSlopes = true;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        values[i] = key.value;
        for (int c = 0; c < 4; ++c)
        {
            // All in-slopes come first, then all out-slopes, so that the first half can be packed
            // alone. With 2 keys, component 2 of key 1 has its in-slope at 6 and its out-slope at
            // 14.
            slopes[4 * i + c] = key.inSlope[c];
            slopes[4 * (size_t)count + 4 * i + c] = key.outSlope[c];
            // An exact comparison: one differing component in one key makes the whole curve store
            // both sets.
            sameSlopes = sameSlopes && key.inSlope[c] == key.outSlope[c];
        }
    }
    m_Values.PackQuats(values.data(), values.size());
    // Keys whose slopes agree on both sides store one set.
    const int slopeCount = (sameSlopes ? 4 : 8) * count;
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), slopeCount, 6, false);

    m_PreInfinity = curve.m_PreInfinity;
    m_PostInfinity = curve.m_PostInfinity;
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& target) const
{
    AnimationCurveTpl<Quaternionf>& curve = target.curve;
    target.path = m_Path;
    curve.m_PreInfinity = m_PreInfinity;
    curve.InvalidateCache();
    curve.m_PostInfinity = m_PostInfinity;
    curve.InvalidateCache();

    const uint32_t count = m_Times.m_NumItems;
    // Kept in 64 bits, as are the products below: in 32 bits, 4 times 0x40000000 keys would wrap
    // to 0 and match an empty slope array.
    const uint64_t slopeCount = m_Slopes.m_NumItems;
    // Counts come from the file. The rotations' payload (4 bytes a key, checked) bounds them all.
    const bool consistent = m_Times.IsConsistent() && m_Values.IsConsistent() && m_Slopes.IsConsistent() &&
                            m_Values.m_NumItems == count && (slopeCount == 4ull * count || slopeCount == 8ull * count);
    if (!consistent)
    {
        // Leaves no stale keys in the target, though its path and infinity modes have already been
        // overwritten.
        curve.GetKeys().clear();
        curve.InvalidateCache();
        const std::string message = Format("Corrupt compressed animation curve '%s'; it has no keys.", m_Path.c_str());
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }

    std::vector<uint32_t> ticks(count);
    m_Times.UnpackInts(ticks.data());
    std::vector<Quaternionf> values(count);
    m_Values.UnpackQuats(values.data());
    std::vector<float> slopes((size_t)slopeCount);
    m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float));

    dynamic_array<KeyframeTpl<Quaternionf> >& keys = curve.GetKeys();
    keys.resize_initialized(count);
    uint32_t time = 0;
    // For an empty curve both counts are 0 and this is true, but then the loop does not run.
    const bool separateOut = slopeCount == 8ull * count;
    for (uint32_t i = 0; i < count; ++i)
    {
        KeyframeTpl<Quaternionf>& key = keys[i];
        // Summed as whole ticks and scaled afterwards, so rounding does not build up along the
        // curve: 0, 50, 75 gives 0, 0.5 and 1.25.
        time += ticks[i];
        key.time = (float)time * 0.01f;
        key.value = values[i];
        for (int c = 0; c < 4; ++c)
        {
            key.inSlope[c] = slopes[4 * i + c];
            key.outSlope[c] = separateOut ? slopes[4 * (size_t)count + 4 * i + c] : key.inSlope[c];
        }
    }
    // The keys were written through a direct reference, so whatever the curve had cached must be
    // dropped once they are complete.
    curve.InvalidateCache();
    return true;
}
