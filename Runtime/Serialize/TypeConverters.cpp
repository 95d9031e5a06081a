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
    typedef UInt8 Type;
};

template<class To, class From>
To ConvertValue(From value)
{
    return static_cast<To>(value);
}
// Nearest float, infinity beyond the float range (the cast itself is undefined there).
template<>
float ConvertValue<float, double>(double value)
{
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
    Register<From, UInt64>(from, "UInt64");
    Register<From, SInt64>(from, "SInt64");
    Register<From, SInt32>(from, "int");
    Register<From, UInt32>(from, "unsigned int");
    Register<From, UInt16>(from, "UInt16");
    Register<From, SInt16>(from, "SInt16");
    Register<From, UInt8>(from, "UInt8");
    Register<From, SInt8>(from, "SInt8");
    Register<From, bool>(from, "bool");
}
} // namespace

void InitializeStdConverters()
{
    Register<float, double>("float", "double");
    Register<double, float>("double", "float");
    Register<SInt32, float>("int", "float");

    RegisterIntegerRow<UInt64>("UInt64");
    RegisterIntegerRow<SInt32>("int");
    RegisterIntegerRow<UInt32>("unsigned int");
    RegisterIntegerRow<UInt16>("UInt16");
    RegisterIntegerRow<SInt16>("SInt16");
    RegisterIntegerRow<UInt8>("UInt8");
    RegisterIntegerRow<SInt8>("SInt8");
    RegisterIntegerRow<bool>("bool");
}

void CleanupStdConverters()
{
    SafeBinaryRead::CleanupConverterTable();
}
