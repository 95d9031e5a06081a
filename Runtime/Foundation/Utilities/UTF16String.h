#pragma once
// A UTF-16 text that either owns its units or borrows those of a script string. The units are
// not NUL-terminated.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

extern "C" void* AllocateUTF16Memory(size_t size);
extern "C" void FreeUTF16Memory(void* units);

struct UTF16String
{
    uint16_t* text;
    int32_t length;
    bool owns;

    UTF16String() : text(nullptr), length(0), owns(false) {}
    // Borrows the string's units; a null or empty string gives the empty text.
    explicit UTF16String(UtilScriptingObjectPtr scriptString);
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    void InitFromCharPointer(const char* utf8);
    void CopyString(const UTF16String& other);
    void BorrowString(UtilScriptingObjectPtr scriptString);
    // Takes ownership of units that came from AllocateUTF16Memory.
    void TakeOverPreAllocatedUTF16Bytes(uint16_t* units, int32_t unitCount);
    // Null for the empty text.
    UtilScriptingObjectPtr GetScriptingString() const;

private:
    void FreeOwned();
};

extern "C" void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, uint16_t* units, int32_t unitCount);
void UTF8ToUTF16String(const char* utf8, UTF16String& target);
