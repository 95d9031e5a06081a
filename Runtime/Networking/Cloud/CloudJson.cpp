/*
 * Puts rapidjson's memory under the cloud service label and builds JSON objects on top of it. Each
 * object owns a pool, and values going in or out are copied into the receiver's pool, so neither
 * side depends on the other's lifetime. The pool gives memory back only when its document is
 * destroyed, so an object that is refilled many times keeps growing.
 */
#include "Runtime/Networking/Cloud/CloudJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace OstraEngine
{
namespace CloudWebService
{
namespace
{
const size_t kCloudJsonAlignment = 16;
const size_t kParseStackBytes = 1024;
const size_t kWriteBufferBytes = 256;
} // namespace

void* CloudJSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return malloc_internal(size, kCloudJsonAlignment, kMemCloudService, kAllocDefault, __FILE__, __LINE__);
}

void* CloudJSONAllocator::Realloc(void* original, size_t, size_t newSize)
{
    // Shrinking to nothing is a free; the caller must not use the original pointer afterwards.
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return realloc_internal(original, newSize, kCloudJsonAlignment, kMemCloudService, kAllocDefault, __FILE__,
                            __LINE__);
}

void CloudJSONAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        free_alloc_internal(pointer, kMemCloudService);
}

// The document borrows m_Allocator by address, so m_Allocator must stay declared before it: it is
// then built first and destroyed last.
JsonDocument::JsonDocument()
    : m_Allocator(), m_Document(rapidjson::kObjectType, &m_Allocator, kParseStackBytes)
{
}

bool JsonDocument::Parse(const char* text)
{
    if (text == nullptr)
        return false;
    m_Document.Parse<rapidjson::kParseIterativeFlag>(text);
    return !m_Document.HasParseError();
}

bool JsonDocument::Parse(const char* text, size_t length)
{
    if (text == nullptr)
        return false;
    // Reads no further than length, so this text needs no terminating zero.
    m_Document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    return !m_Document.HasParseError();
}

JsonBaseObject::JsonBaseObject() {}

size_t JsonBaseObject::GetNumberOfMembers() const
{
    return Value().IsObject() ? Value().MemberCount() : 0;
}

size_t JsonBaseObject::GetArraySize() const
{
    return Value().IsArray() ? Value().Size() : 0;
}

bool JsonBaseObject::IsEmpty() const
{
    // Numbers, strings, booleans and null count as empty too, since both sizes are 0 for them.
    return GetNumberOfMembers() == 0 && GetArraySize() == 0;
}

bool JsonBaseObject::CanAdd(const char* name)
{
    if (name == nullptr)
        return false;
    // A null value, such as the parsed text "null" leaves, becomes an object so that it can take
    // members.
    if (Value().IsNull())
        Value().SetObject();
    // rapidjson's own AddMember does not look for an existing name and would store a duplicate.
    return Value().IsObject() && !Value().HasMember(name);
}

bool JsonBaseObject::AddMember(const char* name, const JsonBaseObject& object)
{
    if (!CanAdd(name))
        return false;
    CloudJsonPoolAllocator& allocator = m_Document.GetAllocator();
    CloudJsonValue key(name, allocator);
    CloudJsonValue copy(object.Value(), allocator);
    // AddMember moves the key and the value into the object, so both locals are null afterwards.
    Value().AddMember(key, copy, allocator);
    return true;
}

bool JsonBaseObject::AddMember(const char* name, const std::vector<OstraStr>& texts)
{
    if (!CanAdd(name))
        return false;
    CloudJsonPoolAllocator& allocator = m_Document.GetAllocator();
    CloudJsonValue key(name, allocator);
    CloudJsonValue array(rapidjson::kArrayType);
    // Sizes are passed explicitly, so zero bytes inside a text survive. No texts at all give an
    // empty array, not a missing member.
    for (const OstraStr& text : texts)
        array.PushBack(CloudJsonValue(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator), allocator);
    Value().AddMember(key, array, allocator);
    return true;
}

bool JsonBaseObject::AddMember(const char* name, const char* text)
{
    if (!CanAdd(name) || text == nullptr)
        return false;
    CloudJsonPoolAllocator& allocator = m_Document.GetAllocator();
    CloudJsonValue key(name, allocator);
    CloudJsonValue value(text, allocator);
    Value().AddMember(key, value, allocator);
    return true;
}

bool JsonBaseObject::GetValue(const char* name, JsonBaseObject& object) const
{
    if (name == nullptr || !Value().IsObject())
        return false;
    CloudJsonValue::ConstMemberIterator member = Value().FindMember(name);
    if (member == Value().MemberEnd())
        return false;
    // The copy must use the receiver's allocator, because the receiver may outlive this object and
    // its pool.
    object.Value().CopyFrom(member->value, object.m_Document.GetAllocator());
    return true;
}

bool JsonBaseObject::GetValue(const char* name, OstraStr& text) const
{
    if (name == nullptr || !Value().IsObject())
        return false;
    CloudJsonValue::ConstMemberIterator member = Value().FindMember(name);
    // A member of another type is treated like a missing one: no conversion is made and text keeps
    // its content.
    if (member == Value().MemberEnd() || !member->value.IsString())
        return false;
    text.assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

void JsonBaseObject::ToJsonString(OstraStr& text) const
{
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, CloudJSONAllocator> Buffer;
    // Declared before the buffer that borrows it, so that it is still there when the buffer frees
    // its memory.
    CloudJSONAllocator bufferAllocator;
    Buffer buffer(&bufferAllocator, kWriteBufferBytes);
    rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, CloudJSONAllocator> writer(buffer);
    Value().Accept(writer);
    text.assign(buffer.GetString(), buffer.GetSize());
}
} // namespace CloudWebService
} // namespace OstraEngine
