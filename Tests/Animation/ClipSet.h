/*
 * Builds in-memory clips and their binding lists for tests, then hands them to
 * CreateAnimationSetBindings. The helpers make one stored binding each, rows pair such a binding
 * with its values, and AddClip turns a list of rows into a muscle clip and a binding list kept at
 * the same index. Build reads both lists, so it comes after the AddClip calls.
 */
#pragma once
// Clips for the animation set and its bindings, made from (binding, animated?, constant values)
// rows: animated curves go to the dense part in row order, constant ones to the constant part, and
// the binding list follows the clip's layout (dense curves first), as a built clip's does.
#include <stdint.h>

#include <vector>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/GenericBinding.h"

namespace ClipSetSupport
{
using namespace OstraEngine::Animation;

struct SetCurveRow
{
    StoredGenericBinding binding;
    bool animated;
    // Not read for an animated row; AddClip does not check the length against the binding's curve
    // count.
    std::vector<float> constants; // one per curve of a constant row
};

inline StoredGenericBinding TransformCurve(const char* path, uint32_t type, uint8_t customType = 0)
{
    GenericBinding binding;
    CreateTransformBinding(path, (int)type, binding);
    binding.customType = customType;
    return ToStoredGenericBinding(binding);
}

inline StoredGenericBinding OtherCurve(int classID, uint32_t attribute, int script = 0, bool pptr = false, const char* path = "Arm")
{
    StoredGenericBinding binding;
    binding.path = trelim::HashKeyString(path);
    binding.attribute = attribute;
    // Keeps the low 16 bits only: 65536 + 111 is stored as 111.
    binding.classID = (uint16_t)classID;
    binding.script = PPtr<Object>(script);
    binding.isPPtrCurve = pptr ? 1 : 0;
    return binding;
}

class ClipSet
{
public:
    ClipSet() : m_Allocator(1 << 16) { trelim::crc32_table_t::init_table(); }

    void Clear()
    {
        m_Muscles.clear();
        m_Bindings.clear();
    }

    void AddClip(const std::vector<SetCurveRow>& rows)
    {
        std::vector<StoredGenericBinding> animated, constant;
        std::vector<float> constants;
        uint32_t denseCurves = 0;
        for (const SetCurveRow& row : rows)
        {
            // Counted in curves, not rows: a position binding adds 3 and a rotation 4.
            const uint32_t count = (uint32_t)GetCurveCount(ToGenericBinding(row.binding));
            if (row.animated)
                animated.push_back(row.binding), denseCurves += count;
            else
            {
                constant.push_back(row.binding);
                constants.insert(constants.end(), row.constants.begin(), row.constants.end());
            }
        }
        // Two frames of samples, each 0.5: one animated position row gives 3 dense curves and 6
        // samples.
        trelim::animation::Clip* clip = AnimationTest::MakeClip(m_Allocator, {}, 0, 2, denseCurves, 30.0f, 0.0f,
                                                                std::vector<float>(denseCurves * 2, 0.5f), constants);
        m_Muscles.push_back(trelim::animation::CreateClipMuscleConstant(clip, m_Allocator));
        m_Bindings.emplace_back();
        m_Bindings.back().genericBindings = animated;
        // Constant bindings go last whatever the row order: rows constant A, animated B are listed
        // as B, A, matching the curve order in the clip.
        m_Bindings.back().genericBindings.insert(m_Bindings.back().genericBindings.end(), constant.begin(), constant.end());
    }

    AnimationSetBindings* Build(const trelim::ValueArrayConstant* controllerValues = nullptr, uint32_t layers = 1)
    {
        std::vector<AnimationSetClipSource> sources;
        // Each clip is identified by its index plus one, so the first gets 1 rather than null. The
        // sources point into m_Bindings, and a later AddClip or Clear can invalidate those
        // pointers.
        for (size_t i = 0; i < m_Muscles.size(); ++i)
            sources.push_back(AnimationSetClipSource{(void*)(uintptr_t)(i + 1), m_Muscles[i], &m_Bindings[i]});
        return CreateAnimationSetBindings(sources.data(), (uint32_t)sources.size(), layers, controllerValues, m_Allocator);
    }

    trelim::memory::ChainedAllocator m_Allocator;
    std::vector<trelim::animation::ClipMuscleConstant*> m_Muscles;
    std::vector<AnimationClipBindingConstant> m_Bindings;
};
} // namespace ClipSetSupport
