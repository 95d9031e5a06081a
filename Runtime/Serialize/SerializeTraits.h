#pragma once
// How each field type is transferred and named. A class transfers itself through its member
// template Transfer; basic types and the containers are handled by the transfer kinds.
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

template<class T>
struct SerializeTraits
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Readers that take a run of stored 4-byte fields at once (ReadWordRun<N>): a record's plain
// integer and float fields that lie one after another in memory, as they are stored, are one read
// rather than one per field. The record checks the fields' layout where it asks for the run.
template<class TransferFunction, class = void>
struct ReadsWordRuns : std::false_type
{
};
template<class TransferFunction>
struct ReadsWordRuns<TransferFunction, std::void_t<decltype(&TransferFunction::template ReadWordRun<1>)> > : std::true_type
{
};

// A record made only of N 4-byte integer and float fields, transferred in the order they are declared,
// says so with `static constexpr size_t kStoredWords = N`: a reader that takes runs reads it, and an
// array of it, in one copy. 0 for every other type.
template<class T, class = void>
struct StoredWordCount : std::integral_constant<size_t, 0>
{
};
template<class T>
struct StoredWordCount<T, std::void_t<decltype(T::kStoredWords)> > : std::integral_constant<size_t, T::kStoredWords>
{
    static_assert(sizeof(T) == 4 * T::kStoredWords, "a word record is its words and nothing else");
};

// A record stored as N 4-byte words but laid out with gaps in memory (the unstored fourth float of a
// three-float vector) says so with `static constexpr size_t kStoredSpreadWords = N` and a member
// `template<class Reader> void CopyStoredWords(Reader&, const uint8_t* stored)` taking its fields
// from the N words at `stored` (through the reader's CopyWords, which swaps where the reader
// does): a reader that has a whole array's words at hand checks their bounds once and fills the
// elements from there. 0 for every other type.
template<class T, class = void>
struct StoredSpreadWordCount : std::integral_constant<size_t, 0>
{
};
template<class T>
struct StoredSpreadWordCount<T, std::void_t<decltype(T::kStoredSpreadWords)> >
    : std::integral_constant<size_t, T::kStoredSpreadWords>
{
};

#define OSTRA_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                 \
    template<>                                                           \
    struct SerializeTraits<TYPE>                                         \
    {                                                                    \
        enum { kIsBasicType = 1 };                       \
        static const char* GetTypeString() { return NAME; }              \
        template<class TransferFunction>                                 \
        static void Transfer(TYPE& data, TransferFunction& transfer)     \
        {                                                                \
            transfer.TransferBasicData(data);                            \
        }                                                                \
    };

OSTRA_BASIC_SERIALIZE_TRAITS(char, "char")
OSTRA_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
OSTRA_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
OSTRA_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
OSTRA_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
OSTRA_BASIC_SERIALIZE_TRAITS(int32_t, "int")
OSTRA_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
OSTRA_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
OSTRA_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
OSTRA_BASIC_SERIALIZE_TRAITS(float, "float")
OSTRA_BASIC_SERIALIZE_TRAITS(double, "double")
#undef OSTRA_BASIC_SERIALIZE_TRAITS

// A stored bool is one byte that a file may hold as anything: it is read through the byte, and any
// value but 0 reads as true (a raw 2 in a C++ bool is undefined behaviour).
template<>
struct SerializeTraits<bool>
{
    enum { kIsBasicType = 1 };
    static const char* GetTypeString() { return "bool"; }
    template<class TransferFunction>
    __attribute__((always_inline)) static void Transfer(bool& data, TransferFunction& transfer)
    {
        // Through its bytes: passes that only describe the layout see objects whose fields were
        // never set, and a bool's value may be read only when it holds 0 or 1.
        uint8_t byte;
        memcpy(&byte, &data, 1);
        byte = byte != 0 ? 1 : 0;
        transfer.TransferBasicData(byte);
        if (transfer.IsReading())
            data = byte != 0;
    }
};

// Sequence containers: a count and the elements; byte arrays and strings align afterwards.
template<class T, size_t A>
struct SerializeTraits<dynamic_array<T, A> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "vector"; }
    template<class TransferFunction>
    static void Transfer(dynamic_array<T, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if (std::is_same<T, uint8_t>::value)
            transfer.Align();
    }
};

template<class T, class Alloc>
struct SerializeTraits<std::vector<T, Alloc> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "vector"; }
    template<class TransferFunction>
    static void Transfer(std::vector<T, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if (std::is_same<T, uint8_t>::value)
            transfer.Align();
    }
};

template<>
struct SerializeTraits<core::string>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "string"; }
    template<class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kInternalField);
        transfer.Align();
    }
};

// Stored as a plain string; reading interns the text again (common strings stay shared).
template<>
struct SerializeTraits<ConstantString>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "string"; }
    template<class TransferFunction>
    static void Transfer(ConstantString& data, TransferFunction& transfer)
    {
        core::string text;
        if (transfer.IsWriting())
            text = data.c_str();
        SerializeTraits<core::string>::Transfer(text, transfer);
        if (transfer.IsReading())
            data.assign(text.c_str(), kMemString);
    }
};

template<class T, class C, class Alloc>
struct SerializeTraits<std::set<T, C, Alloc> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "set"; }
    template<class TransferFunction>
    static void Transfer(std::set<T, C, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleSet(data);
    }
};

template<class K, class V, class C, class Alloc>
struct SerializeTraits<std::map<K, V, C, Alloc> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    static void Transfer(std::map<K, V, C, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class K, class V, class C, class Alloc>
struct SerializeTraits<std::multimap<K, V, C, Alloc> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    static void Transfer(std::multimap<K, V, C, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class A, class B>
struct SerializeTraits<std::pair<A, B> >
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    static void Transfer(std::pair<A, B>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Bulk data kept outside the object in a resource file.
struct StreamingInfo
{
    uint32_t offset;
    uint32_t size;
    core::string path;
    StreamingInfo() : offset(0), size(0) {}
    static const char* GetTypeString() { return "StreamingInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
