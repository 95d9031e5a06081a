#pragma once
// The cloud service's JSON objects over rapidjson: documents whose memory is under the cloud
// service label, and an object holding one value with member and array queries.
#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>

#include "Runtime/Foundation/Memory/OstraStr.h"

namespace OstraEngine
{
namespace CloudWebService
{
class CloudJSONAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

typedef rapidjson::MemoryPoolAllocator<CloudJSONAllocator> CloudJsonPoolAllocator;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, CloudJsonPoolAllocator> CloudJsonValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, CloudJsonPoolAllocator, CloudJSONAllocator> CloudJsonDocument;

// A document with its own allocator and a parse stack that starts at 1024 bytes.
class JsonDocument
{
public:
    JsonDocument();
    // True when the text parsed without error; nesting depth is bounded by memory, not the stack.
    bool Parse(const char* text);
    bool Parse(const char* text, size_t length);
    CloudJsonDocument& Get() { return m_Document; }
    const CloudJsonDocument& Get() const { return m_Document; }
    CloudJsonPoolAllocator& GetAllocator() { return m_Allocator; }

private:
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    CloudJsonPoolAllocator m_Allocator;
    CloudJsonDocument m_Document;
};

// One JSON value in a document of its own; an empty object to begin with.
class JsonBaseObject
{
public:
    JsonBaseObject();
    bool Parse(const char* text) { return m_Document.Parse(text); }

    size_t GetNumberOfMembers() const;
    size_t GetArraySize() const;
    bool IsArrayIndexInRange(size_t index) const { return index < GetArraySize(); }
    // True unless a non-empty object or array.
    bool IsEmpty() const;

    // A copy of the object's value under the name; false when the name exists or this is no object.
    bool AddMember(const char* name, const JsonBaseObject& object);
    // An array of the texts as JSON strings.
    bool AddMember(const char* name, const std::vector<OstraStr>& texts);
    bool AddMember(const char* name, const char* text);
    // False without such a member; otherwise the object takes a copy of its value.
    bool GetValue(const char* name, JsonBaseObject& object) const;
    bool GetValue(const char* name, OstraStr& text) const;
    // Compact JSON.
    void ToJsonString(OstraStr& text) const;

    CloudJsonValue& Value() { return m_Document.Get(); }
    const CloudJsonValue& Value() const { return m_Document.Get(); }

private:
    bool CanAdd(const char* name);
    JsonDocument m_Document;
};
} // namespace CloudWebService
} // namespace OstraEngine
