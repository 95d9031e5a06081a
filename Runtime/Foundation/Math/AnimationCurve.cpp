/*
 * Samples keyframed curves and edits their keys. Evaluate and EvaluateClamp first test their own
 * cached time interval; on a miss they pick a segment or a constant stretch, store it as a cubic
 * and read the value from that. Modes that a shifted cubic is not used for go through
 * EvaluateWithoutCache, which wraps the time and blends the segment directly. Searches rely on
 * keys sorted by time, and the caches hold numbers derived from keys and wrap modes, so a change
 * to either must be followed by invalidation. Sampling writes the mutable caches even on a const
 * curve, so threads must not sample one curve at the same time.
 */
#include "Runtime/Foundation/Math/AnimationCurve.h"

#include <float.h>
#include <math.h>

#include "Runtime/Foundation/Math/ScalarMath.h"

static const float kInfinity = __builtin_huge_valf();

// Only +infinity steps; -infinity and NaN never do.
static inline bool IsStepSlope(float slope)
{
    return slope > FLT_MAX;
}

// Infinity and NaN are the values whose exponent bits are all ones, so one mask test rules out
// both. Copying with memcpy reads the bits without breaking the aliasing rules.
static inline bool IsFiniteBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// ---------------------------------------------------------------------------------------------
// Step rules

void SetupStepped(float* coeff, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs)
{
    // An infinite slope leaves infinities or NaN in the cubic, so all four coefficients are
    // replaced. With the upper three at zero the cubic gives lhs.value across the whole segment.
    if (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope))
    {
        coeff[0] = coeff[1] = coeff[2] = 0.0f;
        coeff[3] = lhs.value;
    }
}

void SetupStepped(Vector3f* coeff, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs)
{
    for (int c = 0; c < 3; ++c)
    {
        if (IsStepSlope(lhs.outSlope[c]) || IsStepSlope(rhs.inSlope[c]))
        {
            coeff[0][c] = coeff[1][c] = coeff[2][c] = 0.0f;
            coeff[3][c] = lhs.value[c];
        }
    }
}

static inline bool QuaternionSteps(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs)
{
    for (int c = 0; c < 4; ++c)
        if (IsStepSlope(lhs.outSlope[c]) || IsStepSlope(rhs.inSlope[c]))
            return true;
    return false;
}

void SetupStepped(Quaternionf* coeff, const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs)
{
    if (QuaternionSteps(lhs, rhs))
    {
        coeff[0] = coeff[1] = coeff[2] = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        coeff[3] = lhs.value;
    }
}

// The same step rule applied to a finished value instead of to coefficients, as
// EvaluateWithoutCache needs after its blend.
void HandleSteppedCurve(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value)
{
    if (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope))
        value = lhs.value;
}

void HandleSteppedCurve(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value)
{
    for (int c = 0; c < 3; ++c)
        if (IsStepSlope(lhs.outSlope[c]) || IsStepSlope(rhs.inSlope[c]))
            value[c] = lhs.value[c];
}

void HandleSteppedCurve(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& value)
{
    if (QuaternionSteps(lhs, rhs))
        value = lhs.value;
}

// The result uses the same mark as the key slopes, so a tangent written here reads as a step again
// if it is stored back in a key.
void HandleSteppedTangent(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& tangent)
{
    if (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope))
        tangent = kInfinity;
}

void HandleSteppedTangent(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& tangent)
{
    for (int c = 0; c < 3; ++c)
        if (IsStepSlope(lhs.outSlope[c]) || IsStepSlope(rhs.inSlope[c]))
            tangent[c] = kInfinity;
}

void HandleSteppedTangent(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& tangent)
{
    for (int c = 0; c < 4; ++c)
        if (IsStepSlope(lhs.outSlope[c]) || IsStepSlope(rhs.inSlope[c]))
            tangent[c] = kInfinity;
}

// ---------------------------------------------------------------------------------------------
// Cache

template<class T>
AnimationCurveTpl<T>::Cache::Cache() : index(0), time(kInfinity), timeEnd(0.0f)
{
    coeff[0] = coeff[1] = coeff[2] = coeff[3] = AnimationCurveValueTraits<T>::Zero();
}

// Moving the start to +infinity is enough to empty the cache: a hit needs time <= t and t <
// timeEnd, which then fails for every t, infinite ones included. The old coefficients and timeEnd
// may stay, since they are not read before the next fill.
template<class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    index = 0;
    time = kInfinity;
}

// Describes a flat stretch in the same form as a segment, so EvaluateCache needs no special case:
// with zero upper coefficients each finite time in the interval gives `value`.
template<class T>
static inline void SetConstantCache(typename AnimationCurveTpl<T>::Cache& cache, int index, float start, float end, const T& value)
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = AnimationCurveValueTraits<T>::Zero();
    cache.coeff[3] = value;
}

// ---------------------------------------------------------------------------------------------
// Curve

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp), m_RotationOrder(math::kOrderZXY)
{
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    // Both caches are built from the same keys, so they go stale together.
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted pair is neutral when ranges are merged with min and max: joined with 0..2 it
    // gives 0..2.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

template<class T>
bool AnimationCurveTpl<T>::IsValid() const
{
    // Testing the two end times is enough for sorted keys, since the others lie between them. Key
    // values are not looked at here; StripInvalidKeys checks those.
    return !m_Curve.empty() && IsFiniteBits(m_Curve[0].time) && IsFiniteBits(m_Curve.back().time);
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptWrapMode)
{
    m_PreInfinity = ToInternalInfinity(scriptWrapMode);
    // The cache may hold a stretch outside the key range that was built under the previous mode.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptWrapMode)
{
    m_PostInfinity = ToInternalInfinity(scriptWrapMode);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return FromInternalInfinity(m_PreInfinity);
}

template<class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return FromInternalInfinity(m_PostInfinity);
}

// Times from begin to end, both included, come back unchanged. Evaluate differs at the end itself:
// in repeat mode it already passes time == end to Repeat.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    if (m_Curve.empty())
        return time;
    const float begin = m_Curve[0].time;
    const float end = m_Curve.back().time;
    int code;
    if (time < begin)
    {
        code = m_PreInfinity;
        if (code == kInternalClamp)
            return begin;
    }
    else if (time > end)
    {
        code = m_PostInfinity;
        if (code == kInternalClamp)
            return end;
    }
    else
    {
        return time;
    }
    if (code == kInternalPingPong)
        return PingPong(time, begin, end);
    return Repeat(time, begin, end);
}

// Index of the first key whose time is greater than `time` (n if none).
template<class T>
static inline int UpperBoundKey(const typename AnimationCurveTpl<T>::KeyframeContainer& keys, float time)
{
    // With key times 0, 1, 2 and time 1 the result is 2, so the key before it, 1, starts the
    // segment that holds the time.
    int lo = 0, hi = (int)keys.size();
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (time < keys[mid].time)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Index of the first key whose time is not less than `time` (n if none).
template<class T>
static inline int LowerBoundKey(const typename AnimationCurveTpl<T>::KeyframeContainer& keys, float time)
{
    // With key times 0, 1, 2 and time 1 the result is 1, the matching key itself. AddKey uses this
    // to find duplicates.
    int lo = 0, hi = (int)keys.size();
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (keys[mid].time < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Finds the keys around `time`, trying the neighbours of the cached index before a binary search,
// since successive samples tend to be close. A time exactly on a key selects the segment that
// starts there. The curve must have at least one key, otherwise rhs becomes -1.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int n = (int)m_Curve.size();
    const int last = n - 1;
    const int i = cache.index;
    // A hint is used only when it still names a key (the keys may have changed under it).
    if (i >= 0 && i < n)
    {
        if (time > m_Curve[i].time)
        {
            // Looks for the first later key among the next three. From hint 2, a time between keys
            // 3 and 4 stops at j = 4 and gives lhs 3, rhs 4.
            for (int j = i + 1; j <= i + 3; ++j)
            {
                if (j < n && time < m_Curve[j].time)
                {
                    lhs = j - 1;
                    rhs = j < last ? j : last;
                    return;
                }
            }
        }
        else if (time <= m_Curve[i].time)
        {
            for (int j = i; j >= i - 2 && j >= 0; --j)
            {
                if (time >= m_Curve[j].time)
                {
                    lhs = j;
                    rhs = j + 1 < last ? j + 1 : last;
                    return;
                }
            }
        }
    }

    // At or past the last key k is n, and both outputs name the last key. Callers must therefore
    // cope with a segment of zero length.
    const int k = UpperBoundKey<T>(m_Curve, time);
    // Wrapped times can round a hair below the first key; sample the first segment then.
    lhs = k > 0 ? k - 1 : 0;
    rhs = k < last ? k : last;
}

// Turns a Hermite segment into a cubic in time since the left key, not in a 0..1 fraction. For
// keys (0, 0) and (2, 4) with zero slopes, dx is 2 and dy is 4, giving coefficients -1, 3, 0, 0;
// at s = 1 the value is 2 and at s = 2 it is 4. The offset moves the interval into unwrapped time,
// so later samples in the same repetition hit the cache without wrapping.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    float dx = r.time - l.time;
    // Keeps the divisions below finite when both indices name the same key or two keys nearly
    // touch.
    if (dx < 0.0001f)
        dx = 0.0001f;
    const T dy = r.value - l.value;
    const T m1 = l.outSlope;
    const T m2 = r.inSlope;
    const float length = 1.0f / (dx * dx);
    const T d1 = m1 * dx;
    const T d2 = m2 * dx;

    cache.coeff[0] = ((d1 + d2 - dy - dy) * length) / dx;
    cache.coeff[1] = (dy + dy + dy - d1 - d1 - d2) * length;
    cache.coeff[2] = m1;
    cache.coeff[3] = l.value;
    // Must come last, because it overwrites whatever infinite slopes left in the coefficients.
    SetupStepped(cache.coeff, l, r);
}

// NaN also ends at the start, so a degenerate range never yields a NaN offset.
static inline float ClampIntoRange(float t, float begin, float end)
{
    if (!(t >= begin))
        return begin;
    if (!(t <= end))
        return end;
    return t;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float time) const
{
    const int n = (int)m_Curve.size();
    if (n == 1)
        return m_Curve[0].value;

    T output;
    // This test runs before the empty-curve check, so after keys are removed only an invalidated
    // cache stops the old segment from being returned.
    if (m_Cache.time <= time && time < m_Cache.timeEnd)
    {
        EvaluateCache<T>(m_Cache, time, output);
        return output;
    }

    // Non-finite end times would spoil the wrapping arithmetic below, so such a curve evaluates to
    // zero.
    if (n == 0 || !IsFiniteBits(m_Curve[0].time) || !IsFiniteBits(m_Curve[n - 1].time))
        return AnimationCurveValueTraits<T>::Zero();

    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    float wrapped;
    float offset;
    if (time >= end)
    {
        if (m_PostInfinity == kInternalClamp)
        {
            // The interval has no upper limit, so once time has passed the end, later finite
            // samples all hit the cache.
            SetConstantCache<T>(m_Cache, n - 1, end, kInfinity, m_Curve[n - 1].value);
            EvaluateCache<T>(m_Cache, time, output);
            return output;
        }
        // Ping-pong runs backwards on alternate passes, which a segment shifted by a constant
        // offset cannot express. kInternalDefaultRepeat also comes this way and is repeated by
        // WrapTime, but without caching.
        if (m_PostInfinity != kInternalRepeat)
        {
            EvaluateWithoutCache(time, output);
            return output;
        }
        // The clamp catches rounding in Repeat. If time 5 wraps to 1 in a segment from 0 to 2, the
        // offset is 4 and the segment is cached as 4 to 6.
        wrapped = ClampIntoRange(Repeat(time, begin, end), begin, end);
        offset = time - wrapped;
    }
    else if (time < begin)
    {
        if (m_PreInfinity == kInternalClamp)
        {
            // The start is finite because s is measured from it, and zero times an infinite s
            // would be NaN. Time -5 with begin 0 caches -1005 to 0, which leaves room for samples
            // that move backwards.
            SetConstantCache<T>(m_Cache, 0, time - 1000.0f, begin, m_Curve[0].value);
            EvaluateCache<T>(m_Cache, time, output);
            return output;
        }
        if (m_PreInfinity != kInternalRepeat)
        {
            EvaluateWithoutCache(time, output);
            return output;
        }
        wrapped = ClampIntoRange(Repeat(time, begin, end), begin, end);
        offset = time - wrapped;
    }
    else
    {
        wrapped = time;
        offset = 0.0f;
    }

    int lhs, rhs;
    // The search reads the old index as its hint, so it has to run before CalculateCacheData
    // overwrites the cache.
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, offset);
    EvaluateCache<T>(m_Cache, time, output);
    return output;
}

// Holds the end values whatever the wrap modes say. It has its own cache because the same time
// outside the key range can give a different result in Evaluate.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float time) const
{
    const int n = (int)m_Curve.size();
    if (n == 1)
        return m_Curve[0].value;
    if (n == 0)
        return AnimationCurveValueTraits<T>::Zero();

    T output;
    if (m_ClampCache.time <= time && time < m_ClampCache.timeEnd)
    {
        EvaluateCache<T>(m_ClampCache, time, output);
        return output;
    }

    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    // Time equal to end goes to the segment branch instead, where both indices name the last key
    // and s is 0, giving that key's value. The interval cached then is empty, so the next call
    // searches again.
    if (time > end)
    {
        SetConstantCache<T>(m_ClampCache, n - 1, end, kInfinity, m_Curve[n - 1].value);
    }
    else if (time < begin)
    {
        SetConstantCache<T>(m_ClampCache, 0, time - 1000.0f, begin, m_Curve[0].value);
    }
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, time, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    EvaluateCache<T>(m_ClampCache, time, output);
    return output;
}

// Blends the segment with Hermite weights over a 0..1 fraction. It agrees with the cached cubic up
// to rounding, except where CalculateCacheData widens a very short segment.
template<class T>
void AnimationCurveTpl<T>::EvaluateWithoutCache(float time, T& output) const
{
    const int n = (int)m_Curve.size();
    if (n == 1)
    {
        output = m_Curve[0].value;
        return;
    }
    if (n == 0)
    {
        output = AnimationCurveValueTraits<T>::Zero();
        return;
    }

    const float wrapped = WrapTime(time);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];

    const float dx = r.time - l.time;
    float s;
    T m0, m1;
    // The weights expect slopes per segment rather than per unit of time, hence the factor dx. A
    // zero dx arises when the wrapped time equals the last key's time; s = 0 then returns the left
    // value.
    if (dx != 0.0f)
    {
        s = (wrapped - l.time) / dx;
        m0 = l.outSlope * dx;
        m1 = r.inSlope * dx;
    }
    else
    {
        s = 0.0f;
        m0 = m1 = AnimationCurveValueTraits<T>::Zero();
    }

    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h10 = s3 - 2.0f * s2 + s;
    // h00 and h01 sum to 1. Halfway between values 0 and 4 with zero slopes both are 0.5, giving
    // 2.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    output = m0 * h10 + l.value * h00 + m1 * h11 + r.value * h01;
    // Comes after the blend because an infinite slope has already turned the output into infinity
    // or NaN.
    HandleSteppedCurve(l, r, output);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int n = (int)m_Curve.size();
    if (n == 0 || time <= m_Curve[0].time || time >= m_Curve[n - 1].time)
        return -1;
    // Stepping back from the lower bound means a time exactly on a key selects the segment that
    // ends there: for key times 0, 1, 2 and time 1 the result is 0.
    int i = LowerBoundKey<T>(m_Curve, time) - 1;
    if (i > n - 2)
        i = n - 2;
    return i < 0 ? 0 : i;
}

// Never returns -1, unlike the overload without a cache: times outside the range get the first or
// last segment, and an empty curve gives 0.
template<class T>
int AnimationCurveTpl<T>::FindIndex(const Cache& cache, float time) const
{
    const int n = (int)m_Curve.size();
    const int i = cache.index;
    if (i >= 0 && i < n)
    {
        // The probes read up to three keys to either side of the hint, so they run only where all
        // three exist; near the ends the binary search takes over.
        if (time > m_Curve[i].time && i + 3 < n)
        {
            for (int j = 0; j < 3; ++j)
                if (time < m_Curve[i + j + 1].time)
                    return i + j;
        }
        else if (time <= m_Curve[i].time && i > 2)
        {
            for (int j = 1; j <= 3; ++j)
                if (time > m_Curve[i - j].time)
                    return i - j;
        }
    }
    int k = LowerBoundKey<T>(m_Curve, time) - 1;
    if (k > n - 2)
        k = n - 2;
    return k < 0 ? 0 : k;
}

// Returns the index of the new key, so adding time 1 between keys at 0 and 2 gives 1. Neighbouring
// slopes are left as they are.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const int n = (int)m_Curve.size();
    const int p = LowerBoundKey<T>(m_Curve, key.time);
    // Equal time, or a NaN time that compares with nothing: rejected.
    if (p < n && !(key.time < m_Curve[p].time))
        return -1;
    m_Curve.insert(m_Curve.begin() + p, key);
    return p;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(iterator first, iterator last)
{
    InvalidateCache();
    m_Curve.erase(first, last);
}

// Compacts in place: `out` trails `i`, so each kept key moves down at most once and the order is
// preserved. Slopes are not tested, because +infinity is a legal step mark there.
template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    typedef AnimationCurveValueTraits<T> Traits;
    size_t out = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        const Keyframe& key = m_Curve[i];
        bool valid = IsFiniteBits(key.time);
        for (int c = 0; valid && c < (int)Traits::kComponentCount; ++c)
            valid = IsFiniteBits(Traits::Get(key.value, c));
        if (valid)
        {
            if (out != i)
                m_Curve[out] = key;
            ++out;
        }
    }
    m_Curve.erase(m_Curve.begin() + out, m_Curve.end());
}

// ---------------------------------------------------------------------------------------------
// Float helpers

void ScaleCurveValue(AnimationCurveTpl<float>& curve, float scale)
{
    // Slopes are value per unit of time, so they scale with the value. A positive scale also keeps
    // +infinity step marks intact.
    for (KeyframeTpl<float>& key : curve.GetKeys())
    {
        key.value *= scale;
        key.inSlope *= scale;
        key.outSlope *= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveValue(AnimationCurveTpl<float>& curve, float offset)
{
    for (KeyframeTpl<float>& key : curve.GetKeys())
        key.value += offset;
    curve.InvalidateCache();
}

void ScaleCurveTime(AnimationCurveTpl<float>& curve, float scale)
{
    // Stretching time flattens the slopes: scale 2 moves a key from 3 to 6 and turns slope 4 into
    // 2. The scale must be positive, since zero merges the keys and a negative one reverses their
    // order.
    for (KeyframeTpl<float>& key : curve.GetKeys())
    {
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveTime(AnimationCurveTpl<float>& curve, float offset)
{
    // A common shift leaves the slopes valid, but cached intervals are in absolute time and have
    // to be dropped.
    for (KeyframeTpl<float>& key : curve.GetKeys())
        key.time += offset;
    curve.InvalidateCache();
}

// The member templates are defined in this source file, so these instantiations are what other
// code links against. A further value type needs its own line here, traits, and overloads of
// SetupStepped and HandleSteppedCurve.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
