/*
 * Converts a stored number into the type its field has now. Each converter is one instantiation of
 * StdTemplateConversionFunction, which reads a From value through the SafeBinaryRead, converts it
 * and copies the result to the destination. InitializeStdConverters enters them in the reader's
 * table under pairs of type names, so it has to run before a read needs one.
 */
#include "Runtime/Serialize/TypeConverters.h"

#include <float.h>
#include <math.h>
#include <string.h>

namespace
{
// A stored bool contributes its byte as it is (a stored 2 becomes the integer 2).
template<class T>
struct StoredAs
{
    typedef T Type;
};
template<>
struct StoredAs<bool>
{
    typedef uint8_t Type;
};

template<class To, class From>
To ConvertValue(From value)
{
    // Narrowing to an unsigned type keeps the low bits, so 300 becomes 44 as uint8_t, while a bool
    // target tests for nonzero, so 256 becomes true.
    return static_cast<To>(value);
}
// Nearest float, infinity beyond the float range (the cast itself is undefined there).
template<>
float ConvertValue<float, double>(double value)
{
    // FLT_MAX is 2^128 - 2^104, and 2^103 is half a float step there, so the sum is the midpoint
    // below 2^128. Values from it on become infinity, those between FLT_MAX and it become FLT_MAX.
    // NaN skips both tests and is cast.
    const double kRoundsToInfinity = (double)FLT_MAX + ldexp(1.0, 103);
    if (!isnan(value) && fabs(value) >= kRoundsToInfinity)
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    if (!isnan(value) && fabs(value) > (double)FLT_MAX)
        return value < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(value);
}
} // namespace

template<class From, class To>
bool StdTemplateConversionFunction(void* destination, SafeBinaryRead& reader)
{
    typename StoredAs<From>::Type stored;
    reader.TransferBasicData(stored);
    const To value = ConvertValue<To>(stored);
    memcpy(destination, &value, sizeof(To));
    return true;
}

namespace
{
template<class From, class To>
void Register(const char* from, const char* to)
{
    SafeBinaryRead::RegisterConverter(from, to, &StdTemplateConversionFunction<From, To>);
}

// One row: a source type to every integer target and bool, in the fixed target order.
template<class From>
void RegisterIntegerRow(const char* from)
{
    Register<From, uint64_t>(from, "UInt64");
    Register<From, int64_t>(from, "SInt64");
    Register<From, int32_t>(from, "int");
    Register<From, uint32_t>(from, "unsigned int");
    Register<From, uint16_t>(from, "UInt16");
    Register<From, int16_t>(from, "SInt16");
    Register<From, uint8_t>(from, "UInt8");
    Register<From, int8_t>(from, "SInt8");
    Register<From, bool>(from, "bool");
}
} // namespace

void InitializeStdConverters()
{
    Register<float, double>("float", "double");
    Register<double, float>("double", "float");
    Register<int32_t, float>("int", "float");

    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<bool>("bool");
}

void CleanupStdConverters()
{
    SafeBinaryRead::CleanupConverterTable();
}
