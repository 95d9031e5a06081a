#pragma once
// The four-float vector types of the animation data and the 48-byte translation-rotation-scale
// record built from them. The layout is fixed on every host: 16 bytes aligned to 8 per vector,
// so records holding them keep one layout in memory, in blobs and on the 32-bit target. The
// transform hierarchy keeps its local values in the same record.
//
// Both vectors derive from the engine's plain vector types, so every Vector3f and Quaternionf
// operation takes them as they are. The fourth float of a 3-vector carries no meaning; it is
// written into blobs (which are byte images of memory) but not into serialized files.
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace math
{
// Transfers that write the in-memory image of a record (the blob writer and its sizer) declare
// kBlobLayout; every other transfer sees the stored form.
template<class TransferFunction, class = void>
struct IsBlobLayoutTransfer : std::false_type
{
};
template<class TransferFunction>
struct IsBlobLayoutTransfer<TransferFunction, std::void_t<decltype(TransferFunction::kBlobLayout)> > : std::true_type
{
};

// Readers that take a run of stored floats at once (ReadFloatRun): a vector's floats are one read
// rather than one per field.
template<class TransferFunction, class = void>
struct ReadsFloatRuns : std::false_type
{
};
template<class TransferFunction>
struct ReadsFloatRuns<TransferFunction, std::void_t<decltype(&TransferFunction::template ReadFloatRun<3>)> > : std::true_type
{
};

struct alignas(8) _float3 : Vector3f
{
    float w;

    _float3() : Vector3f(0.0f, 0.0f, 0.0f), w(0.0f) {}
    constexpr _float3(float inX, float inY, float inZ) : Vector3f(inX, inY, inZ), w(0.0f) {}
    _float3(const Vector3f& v) : Vector3f(v), w(0.0f) {}
    _float3& operator=(const Vector3f& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }

    static const char* GetTypeString() { return "float3"; }
    // x, y and z from three stored words, w kept: z and w are written as one 8-byte half, so that
    // a vector made in registers from them is stored whole rather than pieced together in memory.
    template<class Reader>
    __attribute__((always_inline)) void CopyStoredWords(Reader& reader, const uint8_t* stored)
    {
        float zw[2];
        reader.CopyWords(&zw[0], stored + 8, 1);
        zw[1] = w;
        reader.CopyWords(&x, stored, 2);
        memcpy(reinterpret_cast<uint8_t*>(this) + 8, zw, 8);
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (ReadsFloatRuns<TransferFunction>::value)
        {
            transfer.template ReadFloatRun<3>(&x);
            return;
        }
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Transfer(w, "w");
    }
};

struct alignas(8) _float4 : Quaternionf
{
    _float4() : Quaternionf(0.0f, 0.0f, 0.0f, 0.0f) {}
    constexpr _float4(float inX, float inY, float inZ, float inW) : Quaternionf(inX, inY, inZ, inW) {}
    _float4(const Quaternionf& q) : Quaternionf(q) {}
    _float4& operator=(const Quaternionf& q)
    {
        Quaternionf::operator=(q);
        return *this;
    }

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (ReadsFloatRuns<TransferFunction>::value)
        {
            transfer.template ReadFloatRun<4>(&x);
            return;
        }
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct trsX
{
    _float3 t;
    _float4 q;
    _float3 s;

    trsX() : t(0.0f, 0.0f, 0.0f), q(0.0f, 0.0f, 0.0f, 1.0f), s(1.0f, 1.0f, 1.0f) {}
    trsX(const Vector3f& inT, const Quaternionf& inQ, const Vector3f& inS) : t(inT), q(inQ), s(inS) {}

    static const char* GetTypeString() { return "xform"; }
    // The stored t, q and s: ten words (the w of t and s, not stored, keep their values).
    static constexpr size_t kStoredSpreadWords = 10;
    template<class Reader>
    __attribute__((always_inline)) void CopyStoredWords(Reader& reader, const uint8_t* stored)
    {
        t.CopyStoredWords(reader, stored);
        reader.CopyWords(&q.x, stored + 12, 4);
        s.CopyStoredWords(reader, stored + 28);
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The ten stored floats taken at once where the reader has them at hand.
        if constexpr (ReadsFloatRuns<TransferFunction>::value)
            if (const uint8_t* stored = transfer.template TakeWords<10>())
            {
                CopyStoredWords(transfer, stored);
                return;
            }
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

static_assert(sizeof(_float3) == 16 && alignof(_float3) == 8, "float3 layout is fixed on every host");
static_assert(sizeof(_float4) == 16 && alignof(_float4) == 8, "float4 layout is fixed on every host");
static_assert(sizeof(trsX) == 48 && alignof(trsX) == 8, "trsX layout is fixed on every host");
} // namespace math
