/*
 * Holds a clip's curves, events and muscle constant, and keeps what is derived from them in step.
 * Transfer reads or writes it all, and after reading drops a muscle constant that doesn't fit its
 * bindings. SetCurve, ClearCurves and the event setters lead to ClipWasModified, which clears the
 * cached range and tells the motion's users and the clip's playing states; curve edits also
 * discard the muscle data. The event setters sort by time, which GetRange and VisitAnimationEvents
 * rely on. ClipAnimation and CopyAnimation fill one clip from another.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/Math/CurveUtility.h"
#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

IMPLEMENT_OBJECT_SERIALIZE(Motion)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
// One callback for all clips, null until SetDidModifyClipCallback is called, so each use tests it
// first. It receives the clip and its list of states, or a null clip when the clip is going away.
AnimationClip::DidModifyClipCallback s_DidModifyClip = nullptr;
} // namespace

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_UserList(this) {}
Motion::~Motion() {}

void Motion::MainThreadCleanup()
{
    // The users are released before the base class cleans up. AnimationClip sends its deletion
    // notice before it calls this method, while the list is still filled.
    m_UserList.Clear();
    Super::MainThreadCleanup();
}

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SampleRate(60.0f), m_Compressed(false), m_UseHighQualityCurve(true), m_WrapMode(0),
      m_Legacy(false), m_MuscleClip(nullptr), m_MuscleClipAllocator(nullptr), m_MuscleClipSize(0), m_CachedRange(0.0f, 0.0f)
{
    // Needed although the range was initialised above: 0 to 0 would pass for a computed range, and
    // GetRange would return it without looking at the curves.
    ClearCachedRange();
}

AnimationClip::~AnimationClip()
{
    CleanupMuscleData();
}

void AnimationClip::CreateMuscleClip(uint32_t storedSize, size_t bytesLeft)
{
    // An earlier constant goes first, together with its allocator, so reading into the same clip
    // twice doesn't leave the first one behind.
    DestroyMuscleClip();
    m_MuscleClipAllocator = OSTRA_NEW(trelim::memory::ChainedAllocator, kMemAnimation)(trelim::memory::kConstantBlockSize);
    // The whole record tree in one block, so that no offset spans two allocations. The stored size
    // is the file's word: it reserves no more than the rest of the stream could fill.
    if (storedSize != 0)
        m_MuscleClipAllocator->Reserve(BoundedConstantReserve(storedSize, bytesLeft, 2, 1024));
    // The constant is built inside its allocator, which owns its memory. Nothing else may free it,
    // and pointers to it end with the allocator.
    m_MuscleClip = trelim::memory::Construct<trelim::animation::ClipMuscleConstant>(*m_MuscleClipAllocator);
}

// Decides whether a loaded constant may be kept. It checks the constant by itself first, then
// against the bindings, because the bindings say which curve drives what and must not claim more
// curves than there are.
bool AnimationClip::LoadedMuscleClipHoldsTogether() const
{
    const trelim::animation::ClipMuscleConstant* muscle = m_MuscleClip;
    // No constant is a valid state: such a clip plays from its plain curves.
    if (muscle == nullptr)
        return true;
    if (muscle->m_Clip.IsNull())
    {
        // Without curves nothing is sampled; the muscle indices still may name none.
        for (int32_t index : muscle->m_IndexArray)
            if (index != -1)
                return false;
        return true;
    }
    if (!trelim::animation::IsValidClipMuscleConstant(*muscle))
        return false;
    // A clip stored without muscle data (size 0) reads a default constant and keeps the bindings it
    // stored, which name no curve of it. Otherwise the bindings name the clip's curves in order:
    // together they may not reach past them.
    if (m_MuscleClipSize == 0)
        return true;
    // Each binding claims as many curves as its kind needs. A position (3) and a rotation (4)
    // claim 7, so a constant with 7 curves or more passes and one with 6 is refused. The sum is
    // kept in 64 bits so that a long list can't wrap around.
    const uint64_t curves = trelim::animation::GetClipCurveCount(*muscle);
    uint64_t bound = 0;
    for (const StoredGenericBinding& stored : m_ClipBindingConstant.genericBindings)
        bound += (uint64_t)OstraEngine::Animation::GetCurveCount(OstraEngine::Animation::ToGenericBinding(stored));
    return bound <= curves;
}

template<class TransferFunction>
void AnimationClip::CheckLoadedMuscleClip(TransferFunction& transfer)
{
    // A failed read is tested first, so a constant that was only partly filled is not examined at
    // all.
    if (!TransferReadFailed(transfer) && LoadedMuscleClipHoldsTogether())
        return;
    DebugStringToFile(Format("AnimationClip '%s': its stored muscle clip does not hold together and is not played", GetName()), 0,
                      __FILE__, __LINE__, kLogModeError, GetInstanceID());
    // Only the muscle data and its bindings are dropped. The rest of the clip stays loaded, and
    // its length then comes from the range of its curves and events.
    CleanupMuscleData();
}

void AnimationClip::DestroyMuscleClip()
{
    // The record tree lives in the allocator's blocks, so deleting the allocator frees it in one
    // go. Both pointers are cleared, because callers test m_MuscleClip for null to see whether
    // there is one.
    if (m_MuscleClipAllocator != nullptr)
        OSTRA_DELETE(m_MuscleClipAllocator, kMemAnimation);
    m_MuscleClipAllocator = nullptr;
    m_MuscleClip = nullptr;
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    // Writing needs something to write, so a clip without a constant gets a default one here and
    // keeps it. Its stored size remains 0, which is how GetLength and the load check tell it from
    // real muscle data.
    if (transfer.IsReading() || m_MuscleClip == nullptr)
        CreateMuscleClip(transfer.IsReading() ? m_MuscleClipSize : 0, GetTransferBytesLeft(transfer));
    // The constant's arrays are read through its own allocator, whatever the caller's transfer
    // carries in that slot.
    void* callerData = transfer.GetUserData();
    SetTransferUserData(transfer, static_cast<trelim::memory::Allocator*>(m_MuscleClipAllocator));
    transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    // The caller's data is put back, since the fields read after this one go through the same
    // transfer.
    SetTransferUserData(transfer, callerData);
}

// The order of the calls is the stored layout, so a field can't be moved without changing the
// format. Some steps also depend on earlier ones: m_Compressed decides how the rotation curves are
// stored, and the bindings must be present before the human motion test and the final check.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // Asked up front and used near the end, once the float curves and bindings that the renaming
    // depends on have been read.
    const bool motionCurvesNamedAsRoot = transfer.IsReading() && transfer.IsVersionSmallerOrEqual(4);
    transfer.Transfer(m_Legacy, "m_Legacy");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(5))
    {
        // Older data kept the kind of animation instead; without it a clip was a legacy one.
        int32_t animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        m_Legacy = animationType == 1;
    }
    transfer.Transfer(m_Compressed, "m_Compressed", (TransferMetaFlags)16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", (TransferMetaFlags)16);
    transfer.Align();
    // A compressed clip stores its rotation curves quantised, after an empty plain list; with
    // instruction bit 25 the quantised list is left out.
    std::vector<QuaternionCurve> noRotations;
    transfer.Transfer(m_Compressed ? noRotations : m_RotationCurves, "m_RotationCurves", (TransferMetaFlags)1);
    if (!m_Compressed)
    {
        // The empty list is transferred even for an uncompressed clip, so that the layout has the
        // field either way. Whatever a read finds in it is dropped.
        std::vector<CompressedAnimationCurve> none;
        transfer.Transfer(none, "m_CompressedRotationCurves", (TransferMetaFlags)1);
    }
    else if ((transfer.GetFlags() & 0x2000000) == 0)
    {
        std::vector<CompressedAnimationCurve> compressed;
        if (transfer.IsWriting())
            CompressCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", (TransferMetaFlags)1);
        // A tolerant read of data without the list keeps the rotation curves as they were.
        if (transfer.IsReading() && !compressed.empty())
            DecompressCurves(compressed);
    }
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Done only for the tolerant reader, and before the final check, which counts these added
    // bindings too.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        AppendValueArrayBindings();
    transfer.Transfer(m_Events, "m_Events", (TransferMetaFlags)1);
    if (motionCurvesNamedAsRoot && !IsHumanMotion())
        RenameMotionCurvesToRoot();
    if (transfer.IsReading())
        CheckLoadedMuscleClip(transfer);
}

// Derives bindings from the constant's value array, for data that describes its curves there.
// Values are stored one float at a time while a binding covers a whole property, so the walk
// groups them again.
void AnimationClip::AppendValueArrayBindings()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull() || m_MuscleClip->m_Clip->m_Binding.IsNull())
        return;
    const trelim::ValueArrayConstant& values = *m_MuscleClip->m_Clip->m_Binding;
    const uint32_t position = trelim::CRCKey(trelim::ePositionX);
    const uint32_t rotation = trelim::CRCKey(trelim::eQuaternionX);
    const uint32_t scale = trelim::CRCKey(trelim::eScaleX);
    const int kTransformClassID = 4;
    const int kAnimatorClassID = 95;
    for (uint32_t i = 0; i < values.m_Count;)
    {
        const trelim::ValueConstant& value = values.m_ValueArray[i];
        StoredGenericBinding binding;
        if (value.m_TypeID == position || value.m_TypeID == rotation || value.m_TypeID == scale)
        {
            binding.path = value.m_ID;
            binding.attribute = value.m_TypeID == position ? 1 : (value.m_TypeID == rotation ? 2 : 3);
            binding.classID = kTransformClassID;
            // Steps over the whole property. With a position followed by a rotation, index 0 gives
            // the position binding, index 3 the rotation, and the next property starts at 7. Only
            // the first component's type is looked at, so the components must be stored together.
            i += value.m_TypeID == rotation ? 4 : 3;
        }
        else
        {
            // Any other value is a single float on the animator. Its ID goes in as the attribute,
            // while for the transform properties the ID is the path.
            binding.attribute = value.m_ID;
            binding.classID = kAnimatorClassID;
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
    }
}

void AnimationClip::RenameMotionCurvesToRoot()
{
    const int kAnimatorClassID = 95;
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        const char* name = curve.attribute.c_str();
        static const char* const kOld[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
        for (const char* old : kOld)
            if (strcmp(name, old) == 0)
            {
                // "MotionT.x" -> "RootT.x": the same component under the root's name.
                core::string renamed("Root");
                // Skips the 6 letters of "Motion" and keeps the rest, so "MotionQ.w" becomes
                // "RootQ.w". Only the seven listed names reach this line, so the offset stays
                // inside the text.
                renamed += old + 6;
                curve.attribute = renamed;
                break;
            }
    }
}

void AnimationClip::CompressCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        out[i].CompressQuatCurve(m_RotationCurves[i]);
        const AnimationCurveTpl<Quaternionf>& curve = m_RotationCurves[i].curve;
        // Looking at the first key is enough because keys are in time order. The small tolerance
        // lets a key just below 0 through as rounding, and the flag keeps it to one message per
        // clip.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            DebugStringToFile(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, "
                                     "as negative time keys are not supported in compressed animation clips!",
                                     GetName()),
                              0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
            reported = true;
        }
    }
}

void AnimationClip::DecompressCurves(const std::vector<CompressedAnimationCurve>& in)
{
    // Replaces the rotation curves outright, one for each quantised curve, in the same order.
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i].DecompressQuatCurve(m_RotationCurves[i]);
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The muscle data has just been loaded and still matches the curves, so it is kept. Only the
    // range and the users are refreshed.
    ClipWasModified(false);
}

void AnimationClip::MainThreadCleanup()
{
    // The states playing the clip lose it here, on the main thread.
    if (s_DidModifyClip != nullptr)
        s_DidModifyClip(nullptr, m_StateList);
    m_StateList.clear();
    NotifyObjectUsers(kDidDeleteMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base class stores the new name. A null name counts as empty, and setting
    // the same name again notifies nobody.
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        NotifyObjectUsers(kDidModifyMotion);
}

void AnimationClip::GetStats(AnimationClipStats& stats)
{
    stats = AnimationClipStats();
    // Filled in before the early return, so the size is reported even when there is no runtime
    // constant to count curves from.
    stats.size = (int32_t)m_MuscleClipSize;
    const trelim::animation::ClipMuscleConstant* muscle = GetRuntimeAsset();
    if (muscle == nullptr)
        return;
    using namespace OstraEngine::Animation;
    for (const StoredGenericBinding& stored : m_ClipBindingConstant.genericBindings)
    {
        const GenericBinding binding = ToGenericBinding(stored);
        if (binding.classID == kClassTransform)
        {
            // Counts one property and its number of floats. A clip with one position and one
            // rotation binding reports 1 and 1, with 7 curves in total. An unknown transform
            // attribute adds nothing.
            switch (binding.attribute)
            {
                case 1: stats.positionCurves += 1; stats.totalCurves += 3; break;
                case 2: stats.quaternionCurves += 1; stats.totalCurves += 4; break;
                case 3: stats.scaleCurves += 1; stats.totalCurves += 3; break;
                case 4: stats.eulerCurves += 1; stats.totalCurves += 3; break;
                default: break;
            }
            continue;
        }
        if (binding.isPPtrCurve)
            stats.pptrCurves += 1;
        else if (IsMuscleBinding(binding))
            stats.muscleCurves += 1;
        else
            stats.genericCurves += 1;
        stats.totalCurves += 1;
    }
    if (!muscle->m_Clip.IsNull())
    {
        const trelim::animation::Clip& stored = *muscle->m_Clip;
        // A second view of the same clip: how its curves are divided by storage form, as opposed
        // to what they animate.
        stats.constantCurves = (int32_t)stored.m_ConstantClip.curveCount;
        stats.denseCurves = (int32_t)stored.m_DenseClip.m_CurveCount;
        stats.streamCurves = (int32_t)stored.m_StreamedClip.curveCount;
    }
}

float AnimationClip::GetAverageDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_MuscleClip->m_AverageSpeed;
}

float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float a = GetAverageAngularSpeed();
    // Turning adds to the plain speed. A speed of (3, 0, 4) has length 5; with an angular speed of
    // 2 the factor is 1 + 1 * 1 = 2, which gives 10. Without turning it is just the length of the
    // vector.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (1.0f + (a / 2.0f) * (a / 2.0f));
}

bool AnimationClip::IsHumanMotion() const
{
    // The first muscle curves are the motion and root transforms, which a generic clip may carry too.
    const int kFirstBodyMuscleCurve = 14;
    const int kAnimatorClassID = 95;
    for (const FloatCurve& c : m_FloatCurves)
    {
        if (c.classID != kAnimatorClassID)
            continue;
        // A curve names its muscle in text, so the name is hashed and looked up to get its index.
        // The stored bindings below already hold a number and are compared directly.
        const uint32_t id = CRCDone(CRCFeed(CRCBegin(), c.attribute.c_str(), c.attribute.size()));
        if (trelim::animation::FindMuscleIndex(id) >= kFirstBodyMuscleCurve)
            return true;
    }
    if (m_MuscleClip == nullptr)
        return false;
    for (const StoredGenericBinding& b : m_ClipBindingConstant.genericBindings)
        if (b.classID == kAnimatorClassID && b.attribute >= (uint32_t)kFirstBodyMuscleCurve)
            return true;
    return false;
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

std::pair<float, float> AnimationClip::GetRange()
{
    const float kInf = std::numeric_limits<float>::infinity();
    // An infinite start together with a minus infinite stop is the mark for "not computed yet",
    // set by ClearCachedRange. Any other pair is returned as it is, so an edit that skips clearing
    // keeps the old range.
    if (!(m_CachedRange.first > std::numeric_limits<float>::max() && m_CachedRange.second < -std::numeric_limits<float>::max()))
        return m_CachedRange;
    float start = kInf, stop = -kInf;
    // Order of the arguments matters: a bound that is not a number compares as false, so start and
    // stop keep the value they had.
    auto widen = [&](const std::pair<float, float>& r) {
        start = std::min(start, r.first);
        stop = std::max(stop, r.second);
    };
    for (const QuaternionCurve& c : m_RotationCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_EulerCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_PositionCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_ScaleCurves)
        widen(c.curve.GetRange());
    for (const FloatCurve& c : m_FloatCurves)
        widen(c.curve.GetRange());
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
        {
            start = std::min(start, c.curve.front().time);
            // An object reference has no value between keys, so the last one is given one frame to
            // be seen. At a sample rate of 10, a last key at 2 ends the range at 2.1.
            stop = std::max(stop, c.curve.back().time + 1.0f / m_SampleRate);
        }
    // The events are in time order, so the first and last give their extent. Times that are not
    // finite are left out, so that they can't make the range endless or look like the mark for an
    // uncomputed one.
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // Nothing widened the range, so the clip gets a length of one second and not an infinite one.
    if (start == kInf && stop == -kInf)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

float AnimationClip::GetLength()
{
    // The size is tested as well as the pointer, because writing a clip can leave a default
    // constant behind whose times say nothing about the clip.
    if (!IsLegacy() && m_MuscleClip != nullptr && m_MuscleClipSize != 0)
        return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
    return GetRange().second;
}

void AnimationClip::SetSampleRate(float rate)
{
    // Written as a negated comparison so that a rate that is not a number is refused too. GetRange
    // divides by this value, so it has to stay above 0.
    if (!(rate >= 0.00001f))
    {
        DebugStringToFile("Framerate of 0 or less is not allowed", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    m_SampleRate = rate;
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    // Finds the first event that is not earlier and inserts there. Among events at the same time
    // the newest therefore comes first.
    auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                               [](const AnimationEvent& e, float t) { return e.time < t; });
    m_Events.insert(at, event);
    ClipWasModified(false);
}

// Calls back for each event passed while playing from one time to another, where the times may run
// on over several cycles. Forward steps go through the events from first to last and backward
// steps from last to first. A forward step with `reverse` set visits nothing.
void AnimationClip::VisitAnimationEvents(float from, float to, bool reverse, const std::function<void(AnimationEvent&, double)>& visit)
{
    const bool forward = from < to;
    // An endless step would fire without end.
    if (from == to || (forward && reverse) || m_Events.empty() || std::isinf(from) || std::isinf(to))
        return;
    // A looping clip repeats its events every cycle up to the one holding `to` (a step ending exactly
    // on a cycle's end holds the next cycle's start: an event at 0 fires then, and not again from
    // there); a duration of 0 (or one that is not a number) has one cycle, as a clip that does not loop.
    const double d = GetAverageDuration();
    const bool cycling = IsLooping() && d > 0.0 && std::isfinite(d) && to >= d;
    const double cycles = cycling ? std::floor(double(to) / d) + 1.0 : 1.0;
    // The scan starts at the first cycle that can reach past `from` (one early against rounding), so
    // a late step does not walk every cycle before it.
    double first = 0.0;
    if (cycling)
    {
        float edge = forward ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        for (const AnimationEvent& event : m_Events)
            if (std::isfinite(event.time))
                edge = forward ? std::max(edge, event.time) : std::min(edge, event.time);
        // For a clip of length 1 with one event at 0.25, a step from 10 to 10.5 gives floor(9.75)
        // - 1 = 8. The walk covers cycles 8 to 10, and the event fires once, at 10.25.
        if (std::isfinite(edge))
            first = std::max(0.0, std::floor((forward ? double(from) - edge : edge - double(from)) / d) - 1.0);
    }
    // Past whole-number precision the cycles cannot be counted apart: the walk stops there.
    for (double c = first; c < cycles && c + 1.0 != c; c += 1.0)
    {
        bool any = false;
        // The events are read again every step: a script may change them from a call.
        for (size_t n = 0; n < m_Events.size(); ++n)
        {
            const size_t i = forward ? n : m_Events.size() - 1 - n;
            const double t = forward ? double(m_Events[i].time) + c * d : double(m_Events[i].time) - c * d;
            // The events are in time order, so once one lies past the end of the step the rest of
            // this cycle does too.
            if (forward ? t > to : t < to)
                break;
            any = true;
            // The start of the step is left out and its end is included. Steps that follow on from
            // each other thus fire an event on their border once, in the earlier step.
            if (forward ? (from < t && t <= to) : (to <= t && t < from))
            {
                // A copy, because the call may add or remove events, which would move the list's
                // storage and leave a reference dangling.
                AnimationEvent event = m_Events[i];
                visit(event, t);
            }
        }
        // Later cycles fall further past `to`.
        if (!any)
            break;
    }
}

void AnimationClip::FireAnimationEvents(float from, float to, Ostra::Component& component, bool reverse,
                                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    // The visited time is ignored here; the component receives the event itself with the state and
    // clip information of this step.
    VisitAnimationEvents(from, to, reverse,
                         [&](AnimationEvent& event, double) { FireAnimationEvent(event, component, nullptr, stateInfo, clipInfo); });
}

void AnimationClip::SetRuntimeEvents(const std::vector<AnimationEvent>& events)
{
    m_Events = events;
    // Sorted here so that scripts may pass events in any order. The sort is not stable, so events
    // at the same time may end up in a different order than they were passed in.
    std::sort(m_Events.begin(), m_Events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    ClipWasModified(false);
}

void AnimationClip::ClipWasModified(bool cleanupMuscleData)
{
    // True after a curve edit, since the muscle data then no longer describes the curves. Event
    // edits and loading pass false and keep it.
    if (cleanupMuscleData)
        CleanupMuscleData();
    // The range first: a user that rebuilds at once reads the new one.
    ClearCachedRange();
    NotifyObjectUsers(kDidModifyMotion);
    if (s_DidModifyClip != nullptr)
        s_DidModifyClip(this, m_StateList);
}

void AnimationClip::ClipWasModifiedAndUpdateClipSettings()
{
    ClipWasModified(true);
    // Called for its side effect: it fills the cache that ClipWasModified has just emptied, so the
    // next reader doesn't have to go through the curves.
    GetRange();
}

namespace
{
bool BeginsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

void ReportCurveError(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Separates a removal that found nothing from a real edit. SetCurve notifies only on
// kCurveChanged, so the other two leave the clip's users undisturbed.
enum CurveEdit
{
    kCurveUnchanged,
    kCurveChanged,
    kCurveRefused,
};

// One component of the transform record at the path (a default record made first when there is
// none), or, without a curve, the whole record, which only the property's full name removes.
template<class Record, class Value>
CurveEdit SetTransformCurve(std::vector<Record>& records, const core::string& path, const core::string& attribute,
                            const AnimationCurveTpl<float>* curve, const char* storedName, const char* scriptName,
                            const char* removalKind, int componentCount, const Value& defaultValue)
{
    size_t found = 0;
    while (found < records.size() && records[found].path != path)
        ++found;
    if (curve == nullptr)
    {
        // The components share one record, so one of them can't be taken out alone. A null curve
        // with "m_LocalPosition" removes the record, while "m_LocalPosition.x" is refused with a
        // message.
        if (attribute != storedName && attribute != scriptName)
        {
            ReportCurveError(std::string("Can't remove individual ") + removalKind + " " + attribute.c_str() +
                             " you must remove the entire animation curve with " + storedName + ".");
            return kCurveRefused;
        }
        if (found == records.size())
            return kCurveUnchanged;
        records.erase(records.begin() + long(found));
        return kCurveChanged;
    }
    if (found == records.size())
    {
        records.push_back(Record());
        records.back().path = path;
    }
    const char last = attribute.empty() ? '\0' : attribute[attribute.size() - 1];
    // Only the last letter counts here, as SetCurve has already matched the beginning:
    // "m_LocalPosition.y" gives component 1. A 'w' is valid only for a rotation, the one property
    // with four components.
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' && componentCount == 4 ? 3 : -1;
    if (component < 0)
    {
        ReportCurveError(std::string("Can't assign curve because ") + attribute.c_str() + " is not a valid Transform property.");
        return kCurveRefused;
    }
    CombineCurve(*curve, component, records[found].curve, defaultValue);
    return kCurveChanged;
}
} // namespace

void AnimationClip::SetCurve(const core::string& path, int classID, PPtr<MonoScript> script, const core::string& attribute,
                             const AnimationCurveTpl<float>* curve, bool, bool notify)
{
    if (!IsLegacy())
    {
        ReportCurveError("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ReportCurveError("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    // Each branch below picks the record list by class and by how the attribute begins. What
    // matches none of them is kept as a float curve under its full name.
    const bool transform = OstraEngine::Animation::IsTransformType(classID);
    CurveEdit edit = kCurveUnchanged;
    bool euler = false;
    if (transform && (BeginsWith(attribute, "m_LocalRotation") || BeginsWith(attribute, "localRotation")))
        edit = SetTransformCurve(m_RotationCurves, path, attribute, curve, "m_LocalRotation", "localRotation",
                                 "animation rotation curve", 4, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    else if (transform && (BeginsWith(attribute, "m_LocalEuler") || BeginsWith(attribute, "localEuler")))
    {
        euler = true;
        edit = SetTransformCurve(m_EulerCurves, path, attribute, curve, "m_LocalEuler", "localEuler", "rotation animation curve", 3,
                                 Vector3f(0.0f, 0.0f, 0.0f));
    }
    // A rect transform's position is its own property, not the transform's.
    else if (classID == 4 && (BeginsWith(attribute, "m_LocalPosition") || BeginsWith(attribute, "localPosition")))
        edit = SetTransformCurve(m_PositionCurves, path, attribute, curve, "m_LocalPosition", "localPosition",
                                 "position animation curve", 3, Vector3f(0.0f, 0.0f, 0.0f));
    else if (transform && (BeginsWith(attribute, "m_LocalScale") || BeginsWith(attribute, "localScale")))
        edit = SetTransformCurve(m_ScaleCurves, path, attribute, curve, "m_LocalScale", "localScale", "scale animation curve", 3,
                                 Vector3f(1.0f, 1.0f, 1.0f));
    else
    {
        size_t found = 0;
        // A float curve is identified by class, path, attribute and script together. Leaving the
        // script out would make two script classes with an equally named property on one object
        // share a curve.
        while (found < m_FloatCurves.size() &&
               !(m_FloatCurves[found].classID == classID && m_FloatCurves[found].path == path &&
                 m_FloatCurves[found].attribute == attribute && m_FloatCurves[found].script == script))
            ++found;
        if (curve == nullptr && found < m_FloatCurves.size())
        {
            m_FloatCurves.erase(m_FloatCurves.begin() + long(found));
            edit = kCurveChanged;
        }
        else if (curve != nullptr && found < m_FloatCurves.size())
        {
            m_FloatCurves[found].curve = *curve;
            edit = kCurveChanged;
        }
        else if (curve != nullptr)
        {
            FloatCurve added;
            added.path = path;
            added.attribute = attribute;
            added.classID = classID;
            added.script = script;
            added.curve = *curve;
            m_FloatCurves.push_back(added);
            edit = kCurveChanged;
        }
    }
    if (edit != kCurveChanged)
        return;
    // A removed Euler record always counts as a change: its rotations are gone from the clip.
    if (euler && curve == nullptr)
        ClipWasModified(true);
    else if (notify)
        ClipWasModifiedAndUpdateClipSettings();
}

namespace
{
// The component of the path's first record the attribute's last letter names, through `expand`.
template<class Record, class Expand>
bool GetTransformComponent(const std::vector<Record>& records, const core::string& path, const core::string& attribute,
                           int componentCount, Expand expand, AnimationCurveTpl<float>& out)
{
    const Record* found = nullptr;
    for (const Record& record : records)
        if (record.path == path)
        {
            found = &record;
            break;
        }
    if (found == nullptr)
        return false;
    const char last = attribute.empty() ? '\0' : attribute[attribute.size() - 1];
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' && componentCount == 4 ? 3 : -1;
    if (component < 0)
    {
        ReportCurveError(std::string("Can't get curve because ") + attribute.c_str() + " is not a valid Transform property.");
        return false;
    }
    // The stored curve is split into all its components and the wanted one is copied out. `out` is
    // written only on success, so a caller's curve survives a failed lookup.
    AnimationCurveTpl<float> parts[4];
    AnimationCurveTpl<float>* outs[4] = {&parts[0], &parts[1], &parts[2], &parts[3]};
    expand(found->curve, outs);
    out = parts[component];
    return true;
}
} // namespace

bool AnimationClip::GetCurve(const core::string& path, int classID, PPtr<MonoScript> script, const core::string& attribute,
                             AnimationCurveTpl<float>& out)
{
    // Only the transform class itself: Euler and rect transform curves are found as float curves.
    if (classID == 4 && BeginsWith(attribute, "m_LocalRotation"))
        return GetTransformComponent(m_RotationCurves, path, attribute, 4,
                                     [](const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>** o) {
                                         ExpandQuaternionCurve(q, o);
                                     },
                                     out);
    const bool position = BeginsWith(attribute, "m_LocalPosition");
    if (classID == 4 && (position || BeginsWith(attribute, "m_LocalScale")))
        return GetTransformComponent(position ? m_PositionCurves : m_ScaleCurves, path, attribute, 3,
                                     [](const AnimationCurveTpl<Vector3f>& v, AnimationCurveTpl<float>** o) {
                                         ExpandVector3Curve(v, o);
                                     },
                                     out);
    // Searches by the same four fields that SetCurve uses, so a float curve stored there is found
    // again here.
    for (const FloatCurve& c : m_FloatCurves)
        if (c.classID == classID && c.path == path && c.attribute == attribute && c.script == script)
        {
            out = c.curve;
            return true;
        }
    return false;
}

// Appends without looking for a record with the same path and without announcing a change. It and
// the other Add methods suit filling a clip in bulk, followed by one ClipWasModified. If a path is
// added twice, GetCurve finds the first.
void AnimationClip::AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, const core::string& path)
{
    QuaternionCurve record;
    record.path = path;
    record.curve = curve;
    m_RotationCurves.push_back(record);
}

namespace
{
void AddVector3Record(std::vector<Vector3Curve>& records, const AnimationCurveTpl<Vector3f>& curve, const core::string& path)
{
    Vector3Curve record;
    record.path = path;
    record.curve = curve;
    records.push_back(record);
}
} // namespace

void AnimationClip::AddEulerCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path)
{
    AddVector3Record(m_EulerCurves, curve, path);
}

void AnimationClip::AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path)
{
    AddVector3Record(m_PositionCurves, curve, path);
}

void AnimationClip::AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path)
{
    AddVector3Record(m_ScaleCurves, curve, path);
}

void AnimationClip::AddFloatCurve(const AnimationCurveTpl<float>& curve, const core::string& path, int classID,
                                  const core::string& attribute)
{
    // The script is left empty, so this suits built-in components. Curves of script components go
    // through SetCurve, which stores their script.
    FloatCurve record;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
    record.curve = curve;
    m_FloatCurves.push_back(record);
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& rotation : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(rotation.curve);
    // Only the playing states are told. The cached range, the muscle data and the motion's other
    // users are left as they are.
    if (s_DidModifyClip != nullptr)
        s_DidModifyClip(this, m_StateList);
}

void AnimationClip::CleanupMuscleData()
{
    // The constant, its size and its bindings go together: bindings left behind would name curves
    // that no longer exist, and IsHumanMotion and GetStats read them.
    DestroyMuscleClip();
    m_MuscleClipSize = 0;
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

void AnimationClip::ClearCachedRange()
{
    // An inside-out range that no real clip can have, so it doubles as the mark that GetRange
    // tests for.
    m_CachedRange = std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback)
{
    s_DidModifyClip = callback;
}

void AnimationClip::InitializeClass()
{
    // Lets the tolerant reader accept data that has this field under the name m_UseCompression.
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void RegisterClass_Motion()
{
    RegisterInitializeClassCallback(Motion::GetClassIDStatic(), &Motion::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AnimationClip()
{
    // InitializeClass is passed along so that its name conversions are registered with the class.
    // Motion has none and passes null.
    RegisterInitializeClassCallback(AnimationClip::GetClassIDStatic(), &AnimationClip::RegisterClass,
                                    &AnimationClip::InitializeClass, nullptr, &AnimationClip::CleanupClass);
}

namespace
{
void CopyCurveIdentity(const QuaternionCurve& from, QuaternionCurve& to) { to.path = from.path; }
void CopyCurveIdentity(const Vector3Curve& from, Vector3Curve& to) { to.path = from.path; }
// A float curve needs all four fields to be found again by SetCurve and GetCurve, while a
// transform curve needs only its path.
void CopyCurveIdentity(const FloatCurve& from, FloatCurve& to)
{
    to.path = from.path;
    to.attribute = from.attribute;
    to.classID = from.classID;
    to.script = from.script;
}
// For rotations this plain function is preferred over the template below, which does nothing for
// the other types. Rotations need it because q and -q mean the same rotation, but blending between
// them goes the long way round.
void EnsureLoopFrameContinuity(AnimationCurveTpl<Quaternionf>& curve) { EnsureQuaternionContinuityLoopFrame(curve); }
template<class T>
void EnsureLoopFrameContinuity(AnimationCurveTpl<T>&)
{
}

template<class Record>
void ClipAnimations(const std::vector<Record>& source, float start, float stop, float sampleRate, bool addLoopFrame,
                    std::vector<Record>& destination)
{
    for (const Record& from : source)
    {
        Record cut;
        // A curve that yields nothing for this interval is left out, so the destination may
        // receive fewer records than the source has.
        if (!ClipAnimationCurve(from.curve, cut.curve, start, stop))
            continue;
        CopyCurveIdentity(from, cut);
        cut.curve.SetPreInfinity(1);
        cut.curve.SetPostInfinity(1);
        cut.curve.SetRotationOrder(from.curve.GetRotationOrder());
        if (addLoopFrame)
        {
            // The extra frame goes one frame after the end, counted from the start of the cut.
            // Cutting 1 to 3 at a sample rate of 10 puts it at 2.1.
            AddLoopingFrame(cut.curve, (stop - start) + 1.0f / sampleRate);
            EnsureLoopFrameContinuity(cut.curve);
        }
        destination.push_back(cut);
    }
}
} // namespace

// Appends the part between the two times, given in either order, to the destination's curves; what
// is already there stays. Object reference curves and events are not carried over.
void ClipAnimation(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame)
{
    const float start = std::min(time1, time2), stop = std::max(time1, time2);
    const float rate = source.GetSampleRate();
    ClipAnimations(source.GetRotationCurves(), start, stop, rate, addLoopFrame, destination.GetRotationCurves());
    ClipAnimations(source.GetEulerCurves(), start, stop, rate, addLoopFrame, destination.GetEulerCurves());
    ClipAnimations(source.GetPositionCurves(), start, stop, rate, addLoopFrame, destination.GetPositionCurves());
    ClipAnimations(source.GetScaleCurves(), start, stop, rate, addLoopFrame, destination.GetScaleCurves());
    ClipAnimations(source.GetFloatCurves(), start, stop, rate, addLoopFrame, destination.GetFloatCurves());
    destination.ClipWasModified(true);
}

// Replaces the five curve lists where ClipAnimation adds to them. The destination keeps its own
// events, object reference curves, sample rate and wrap mode. Copying a clip onto itself returns
// early, so its muscle data isn't thrown away for nothing.
void CopyAnimation(AnimationClip& source, AnimationClip& destination)
{
    if (&source == &destination)
        return;
    destination.GetRotationCurves() = source.GetRotationCurves();
    destination.GetEulerCurves() = source.GetEulerCurves();
    destination.GetPositionCurves() = source.GetPositionCurves();
    destination.GetScaleCurves() = source.GetScaleCurves();
    destination.GetFloatCurves() = source.GetFloatCurves();
    destination.ClipWasModified(true);
}
