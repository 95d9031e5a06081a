#include "Runtime/Animation/HumanDescription.h"

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& out)
{
    out.m_Min = limit.m_Min;
    out.m_Max = limit.m_Max;
    out.m_Center = limit.m_Value;
    out.m_AxisLength = limit.m_Length;
    out.m_UseDefaultValues = limit.m_Modified ? 0 : 1;
}

void HumanLimitFromMono(const MonoHumanLimit& in, SkeletonBoneLimit& limit)
{
    limit.m_Min = in.m_Min;
    limit.m_Max = in.m_Max;
    limit.m_Value = in.m_Center;
    limit.m_Length = in.m_AxisLength;
    limit.m_Modified = in.m_UseDefaultValues != 1;
}
