#pragma once
// The render loops' sort: an introspective quicksort. Three-way partition around a median of three
// (a ninther from 66 elements up), recursion into the smaller side, insertion sort for 31 elements or
// fewer, heap sort when the depth budget (the element count, times 3/4 per level) runs out. The
// comparators of the loops end with a unique index, so the order they give is deterministic.
#include <cstddef>
#include <utility>

namespace render_sort_detail
{
enum
{
    kInsertionSortThreshold = 31,
    kNintherThreshold = 66
};

template<class T, class Less>
inline void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        while (j > first && less(value, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

template<class T, class Less>
inline void SiftDown(T* base, ptrdiff_t root, ptrdiff_t count, Less& less)
{
    for (;;)
    {
        ptrdiff_t child = root * 2 + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(base[child], base[child + 1]))
            ++child;
        if (!less(base[root], base[child]))
            return;
        std::swap(base[root], base[child]);
        root = child;
    }
}

template<class T, class Less>
inline void HeapSort(T* first, T* last, Less& less)
{
    ptrdiff_t count = last - first;
    for (ptrdiff_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

template<class T, class Less>
inline T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}

template<class T, class Less>
void Sort(T* first, T* last, ptrdiff_t budget, Less& less)
{
    while (last - first > kInsertionSortThreshold)
    {
        if (budget <= 0)
        {
            HeapSort(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;

        ptrdiff_t count = last - first;
        T* mid = first + count / 2;
        T* pivotAt;
        if (count >= kNintherThreshold)
        {
            ptrdiff_t step = count / 8;
            T* m1 = MedianOfThree(first, first + step, first + step * 2, less);
            T* m2 = MedianOfThree(mid - step, mid, mid + step, less);
            T* m3 = MedianOfThree(last - 1 - step * 2, last - 1 - step, last - 1, less);
            pivotAt = MedianOfThree(m1, m2, m3, less);
        }
        else
            pivotAt = MedianOfThree(first, mid, last - 1, less);
        T pivot = *pivotAt;

        // [first, lt) < pivot, [lt, i) == pivot, (gt, last) > pivot
        T* lt = first;
        T* i = first;
        T* gt = last;
        while (i < gt)
        {
            if (less(*i, pivot))
                std::swap(*lt++, *i++);
            else if (less(pivot, *i))
                std::swap(*i, *--gt);
            else
                ++i;
        }
        // Recurse into the smaller side and loop over the larger, so the stack stays logarithmic.
        if (lt - first < last - gt)
        {
            Sort(first, lt, budget, less);
            first = gt;
        }
        else
        {
            Sort(gt, last, budget, less);
            last = lt;
        }
    }
    InsertionSort(first, last, less);
}
} // namespace render_sort_detail

template<class T, class Less>
inline void RenderLoopQuickSort(T* first, T* last, Less less)
{
    if (last - first < 2)
        return;
    render_sort_detail::Sort(first, last, last - first, less);
}
