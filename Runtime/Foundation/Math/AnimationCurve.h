#pragma once
// Keyframed curve joined by cubic Hermite segments, for float, Vector3f and Quaternionf values.
// Evaluation keeps a small per-curve cache of the last segment's cubic (with the time offset of the
// current repetition), so sampling at nearby times costs one interval test and one Horner cubic.
//
// A slope component of +infinity marks a step: that component holds the left key's value up to
// the right key's time.
#include <stdint.h>

#include <utility>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The curve's value types through one interface: component count and access, and the zero value.
template<class T> struct AnimationCurveValueTraits;

template<> struct AnimationCurveValueTraits<float>
{
    enum { kComponentCount = 1 };
    static float Zero() { return 0.0f; }
    static float Get(const float& v, int) { return v; }
    static void Set(float& v, int, float c) { v = c; }
};

template<> struct AnimationCurveValueTraits<Vector3f>
{
    enum { kComponentCount = 3 };
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static void Set(Vector3f& v, int i, float c) { v[i] = c; }
};

template<> struct AnimationCurveValueTraits<Quaternionf>
{
    enum { kComponentCount = 4 };
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static void Set(Quaternionf& v, int i, float c) { v[i] = c; }
};

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0f), value(AnimationCurveValueTraits<T>::Zero()), inSlope(AnimationCurveValueTraits<T>::Zero()),
          outSlope(AnimationCurveValueTraits<T>::Zero()) {}
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(AnimationCurveValueTraits<T>::Zero()),
          outSlope(AnimationCurveValueTraits<T>::Zero()) {}

    static const char* GetTypeString() { return "Keyframe"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time", 0);
        transfer.Transfer(value, "value", 0);
        transfer.Transfer(inSlope, "inSlope", 0);
        transfer.Transfer(outSlope, "outSlope", 0);
    }
};

// Internal wrap codes stored by the curve (the script-facing numbers are translated by
// ToInternalInfinity / FromInternalInfinity). Evaluation treats every code other than ping-pong
// and clamp as repeat, including codes read from files.
enum
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
    kInternalDefaultRepeat = 3
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;
    typedef typename KeyframeContainer::iterator iterator;
    typedef typename KeyframeContainer::const_iterator const_iterator;

    struct Cache
    {
        int32_t index;  // left key of the cached segment; a search hint, -1 for none
        float time;     // cached interval [time, timeEnd) in unwrapped time
        float timeEnd;
        T coeff[4];     // highest order first: value = coeff[3] + s(coeff[2] + s(coeff[1] + s coeff[0]))

        Cache();
        void Invalidate();
    };

    AnimationCurveTpl();

    T Evaluate(float time) const;
    T EvaluateClamp(float time) const;
    // Reads m_Cache.index as a search hint and changes nothing.
    void EvaluateWithoutCache(float time, T& output) const;

    float WrapTime(float time) const;
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // Left key of the segment strictly inside the key range, else -1.
    int FindIndex(float time) const;
    int FindIndex(const Cache& cache, float time) const;

    // Keeps times strictly increasing: -1 (and nothing inserted) when the time is taken.
    int AddKey(const Keyframe& key);
    void RemoveKeys(iterator first, iterator last);
    // Drops keys whose time or value is not finite. Leaves the caches alone; callers invalidate.
    void StripInvalidKeys();
    void InvalidateCache();

    // (+infinity, -infinity) for an empty curve.
    std::pair<float, float> GetRange() const;
    bool IsValid() const;

    void SetPreInfinity(int scriptWrapMode);
    void SetPostInfinity(int scriptWrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;

    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    int GetKeyCount() const { return (int)m_Curve.size(); }
    Keyframe& GetKey(int i) { return m_Curve[i]; }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }
    iterator begin() { return m_Curve.begin(); }
    iterator end() { return m_Curve.end(); }
    const_iterator begin() const { return m_Curve.begin(); }
    const_iterator end() const { return m_Curve.end(); }
    // Direct key access; call InvalidateCache after changing keys through it.
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    static const char* GetTypeString() { return "AnimationCurve"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", 1);
        if (transfer.IsReading())
            InvalidateCache();
    }

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

template<class T>
void EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float time, T& output)
{
    const float s = time - cache.time;
    output = cache.coeff[3] + (cache.coeff[2] + (cache.coeff[1] + cache.coeff[0] * s) * s) * s;
}

// Step rules: a component steps when the left key's out-slope or the right key's in-slope is
// +infinity. Floats and vectors step per component; a quaternion steps as a whole (a partly held
// rotation would not be a rotation), except for tangents, which are marked per component.
void SetupStepped(float* coeff, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs);
void SetupStepped(Vector3f* coeff, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs);
void SetupStepped(Quaternionf* coeff, const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs);
void HandleSteppedCurve(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value);
void HandleSteppedCurve(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value);
void HandleSteppedCurve(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& value);
void HandleSteppedTangent(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& tangent);
void HandleSteppedTangent(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& tangent);
void HandleSteppedTangent(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& tangent);

// Float curves only. Each invalidates both caches.
void ScaleCurveValue(AnimationCurveTpl<float>& curve, float scale);
void OffsetCurveValue(AnimationCurveTpl<float>& curve, float offset);
void ScaleCurveTime(AnimationCurveTpl<float>& curve, float scale);
void OffsetCurveTime(AnimationCurveTpl<float>& curve, float offset);

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
