#pragma once
// Handles and small enums that the shader values, the property sheets and the graphics device
// share. They sit below the device so that property sheets can carry texture bindings.
#include <cstdint>

// 0 unknown, 1 none, 2 2D, 3 3D, 4 cube, 5 2D array, 6 any.
typedef int TextureDimension;
enum
{
    kTexDimUnknown = 0,
    kTexDimNone = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimAny = 6
};

// Process-wide handles from counters that start at 1; 0 names nothing.
struct TextureID
{
    uint32_t m_ID;
    TextureID() : m_ID(0) {}
    explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
    bool operator<(const TextureID& o) const { return m_ID < o.m_ID; }
};

struct ComputeBufferID
{
    uint32_t m_ID;
    ComputeBufferID() : m_ID(0) {}
    explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const ComputeBufferID& o) const { return m_ID == o.m_ID; }
    bool operator!=(const ComputeBufferID& o) const { return m_ID != o.m_ID; }
};

static_assert(sizeof(TextureID) == 4 && sizeof(ComputeBufferID) == 4, "handles are one 32-bit word");
