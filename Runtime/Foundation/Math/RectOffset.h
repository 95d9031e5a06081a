#pragma once
// Four edge offsets of a rectangle (borders, margins, paddings). Script objects of the "RectOffset"
// class own one of these through their pointer field.
#include <stdint.h>

#include "Runtime/Foundation/Math/Rect.h"

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    int GetHorizontal() const { return left + right; }
    int GetVertical() const { return top + bottom; }
    // Grows the rectangle by the offsets.
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - left, r.y - top, r.width + left + right, r.height + top + bottom);
    }
    // Shrinks the rectangle by the offsets.
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + left, r.y + top, r.width - left - right, r.height - top - bottom);
    }

    static const char* GetTypeString() { return "RectOffset"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};
