#include "Runtime/Foundation/Utilities/UTF16String.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/UTF8.h"

extern "C" void* AllocateUTF16Memory(size_t size)
{
    return malloc_internal(size, 16, kMemUTF16String, kAllocDefault, "", 52);
}

extern "C" void FreeUTF16Memory(void* units)
{
    if (units)
        free_alloc_internal(units, kMemUTF16String);
}

UTF16String::UTF16String(UtilScriptingObjectPtr scriptString) : text(nullptr), length(0), owns(false)
{
    BorrowString(scriptString);
}

UTF16String::UTF16String(const char* utf8) : text(nullptr), length(0), owns(false)
{
    InitFromCharPointer(utf8);
}

UTF16String::UTF16String(const UTF16String& other) : text(nullptr), length(0), owns(false)
{
    CopyString(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    CopyString(other);
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::FreeOwned()
{
    if (owns)
        FreeUTF16Memory(text);
    text = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::InitFromCharPointer(const char* utf8)
{
    FreeOwned();
    size_t n = utf8 ? strlen(utf8) : 0;
    if (n == 0)
        return;
    uint16_t* units = static_cast<uint16_t*>(AllocateUTF16Memory(2 * n));
    if (!units)
        return;
    size_t written = 0;
    ConvertUTF8toUTF16(utf8, n, units, written);
    text = units;
    length = int32_t(written);
    owns = true;
}

void UTF16String::CopyString(const UTF16String& other)
{
    if (&other == this)
        return;
    FreeOwned();
    if (other.length <= 0 || !other.text)
        return;
    uint16_t* units = static_cast<uint16_t*>(AllocateUTF16Memory(size_t(other.length) * 2));
    if (!units)
        return;
    memcpy(units, other.text, size_t(other.length) * 2);
    text = units;
    length = other.length;
    owns = true;
}

void UTF16String::BorrowString(UtilScriptingObjectPtr scriptString)
{
    FreeOwned();
    if (!scriptString)
        return;
    int count = 0;
    const uint16_t* chars = GetUtilityScriptingServices().GetStringChars(scriptString, &count);
    if (!chars || count <= 0)
        return;
    text = const_cast<uint16_t*>(chars);
    length = count;
}

void UTF16String::TakeOverPreAllocatedUTF16Bytes(uint16_t* units, int32_t unitCount)
{
    if (units == text)
    {
        // Taking over our own units again: only the length and ownership change.
        length = unitCount;
        owns = true;
        return;
    }
    FreeOwned();
    text = units;
    length = unitCount;
    owns = true;
}

UtilScriptingObjectPtr UTF16String::GetScriptingString() const
{
    if (!text || length <= 0)
        return nullptr;
    std::vector<uint16_t> terminated(text, text + length);
    terminated.push_back(0);
    return GetUtilityScriptingServices().NewStringUTF16(terminated.data());
}

extern "C" void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, uint16_t* units, int32_t unitCount)
{
    string->TakeOverPreAllocatedUTF16Bytes(units, unitCount);
}

void UTF8ToUTF16String(const char* utf8, UTF16String& target)
{
    UTF16String temporary(utf8);
    if (!temporary.owns)
    {
        target.TakeOverPreAllocatedUTF16Bytes(nullptr, 0);
        target.owns = false;
        return;
    }
    target.TakeOverPreAllocatedUTF16Bytes(temporary.text, temporary.length);
    temporary.text = nullptr;
    temporary.length = 0;
    temporary.owns = false;
}
