/*
 * Turns transferred fields into a JSON tree and back, and prints that tree as text. The writer
 * builds the node of an open field or group apart from the tree and attaches it to its parent when
 * the field ends, so text taken earlier lacks whatever is still open. The reader parses the whole
 * text at construction, then moves a current-node pointer down and up the finished tree. Both
 * sides keep stacks for fields, groups and meta flags, so each Begin that succeeded needs its
 * matching End, innermost first.
 */
#include "Runtime/Serialize/JSON/JSONAllocator.h"

#include <rapidjson/error/en.h>
#include <rapidjson/internal/dtoa.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace
{
const size_t kJSONAlignment = 16;
const size_t kJSONParseStackCapacity = 1024;

// Prints a document as rapidjson's compact and pretty writers do (numbers through its Grisu2
// conversion), without their level stack, whose first push offsets a null pointer.
void JSONPrintString(std::string& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (size_t i = 0; i < length; ++i)
    {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 sequences, are copied unchanged. As
        // negative chars they would pass the test below 0x20 and index kHex out of range.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
                else
                    out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Integer kinds are tried first, so they print exactly and without a fraction. Only a number
// stored as a double reaches the last branch, where 1.0 prints as "1.0" and so stays a double when
// parsed again.
void JSONPrintNumber(std::string& out, const JSONValue& value)
{
    char buffer[40];
    if (value.IsInt())
        snprintf(buffer, sizeof(buffer), "%d", value.GetInt());
    else if (value.IsUint())
        snprintf(buffer, sizeof(buffer), "%u", value.GetUint());
    else if (value.IsInt64())
        snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value.GetInt64()));
    else if (value.IsUint64())
        snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value.GetUint64()));
    else
    {
        const double d = value.GetDouble();
        // NaN and the infinities have no form in standard JSON; these spellings are ones the
        // reader accepts through kParseNanAndInfFlag. Zero is handled before dtoa so that both
        // signs print alike.
        if (std::isnan(d))
            out += "NaN";
        else if (std::isinf(d))
            out += d < 0 ? "-Infinity" : "Infinity";
        else if (d == 0.0)
            out += "0.0";
        else
            out.append(buffer, rapidjson::internal::dtoa(d, buffer));
        // dtoa writes no terminator, so its result is appended by end pointer. Falling through to
        // the append below would read the buffer up to some stray zero byte.
        return;
    }
    out += buffer;
}

// Indents by four spaces a level: depth 2 gives a line break and eight spaces. Compact output gets
// nothing.
void JSONNewLine(std::string& out, bool pretty, int depth)
{
    if (!pretty)
        return;
    out += '\n';
    out.append(static_cast<size_t>(depth) * 4, ' ');
}

// Recurses once per nesting level; depth counts the containers around the value. Members print in
// stored order, repeated names included. Pretty-printing {"a":[1]} puts "a" after four spaces, 1
// after eight, the closing bracket after four and the closing brace at the margin.
void JSONPrintValue(std::string& out, const JSONValue& value, bool pretty, int depth)
{
    switch (value.GetType())
    {
        case rapidjson::kNullType: out += "null"; break;
        case rapidjson::kFalseType: out += "false"; break;
        case rapidjson::kTrueType: out += "true"; break;
        case rapidjson::kStringType: JSONPrintString(out, value.GetString(), value.GetStringLength()); break;
        case rapidjson::kNumberType: JSONPrintNumber(out, value); break;
        case rapidjson::kObjectType:
        {
            out += '{';
            bool first = true;
            for (JSONValue::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
            {
                if (!first)
                    out += ',';
                first = false;
                JSONNewLine(out, pretty, depth + 1);
                JSONPrintString(out, m->name.GetString(), m->name.GetStringLength());
                out += pretty ? ": " : ":";
                JSONPrintValue(out, m->value, pretty, depth + 1);
            }
            // An empty object stays "{}" in pretty form too; the array case does the same through
            // its size.
            if (!first)
                JSONNewLine(out, pretty, depth);
            out += '}';
            break;
        }
        case rapidjson::kArrayType:
        {
            out += '[';
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                if (i != 0)
                    out += ',';
                JSONNewLine(out, pretty, depth + 1);
                JSONPrintValue(out, value[i], pretty, depth + 1);
            }
            if (value.Size() != 0)
                JSONNewLine(out, pretty, depth);
            out += ']';
            break;
        }
    }
}

// Saturating conversion of a number to 32 bits unsigned, as the integer fields take it.
uint32_t JSONSaturateToUInt32(double value)
{
    // The negated test also sends NaN to 0. Both bounds are checked before the cast because
    // converting a double outside the target's range is undefined. So -3.5 gives 0, 2.9 gives 2
    // and 5e9 gives 4294967295.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}
}

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return malloc_internal(size, kJSONAlignment, kMemTempAlloc, kAllocDefault, __FILE__, __LINE__);
}

// A new size of zero acts as a free and returns null, matching Malloc, which returns null for zero
// bytes.
void* JSONAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return realloc_internal(original, newSize, kJSONAlignment, kMemTempAlloc, kAllocDefault, __FILE__, __LINE__);
}

// The label must stay the one Malloc and Realloc allocate under.
void JSONAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        free_alloc_internal(pointer, kMemTempAlloc);
}

// ---- writer ----

JSONWrite::JSONWrite(TransferInstructionFlags flags) : m_Flags(flags), m_Root(rapidjson::kObjectType), m_Current(&m_Root)
{
    // The bottom entry belongs to the root, so Write64 can read the top entry even when no field
    // is open.
    m_MetaFlags.reserve(64);
    m_MetaFlags.push_back(0);
}

JSONWrite::~JSONWrite() {}

// On false nothing was pushed, so the caller must not call EndTransfer. The new node starts as an
// object; writing a string, number or sequence into it replaces that kind.
bool JSONWrite::BeginTransfer(const char* name, TransferMetaFlags metaFlags)
{
    if (metaFlags & kJSONSkipField)
        return false;
    PushMetaFlag(static_cast<int>(metaFlags));
    // The parent pointer may refer to the node of an earlier entry, so entries have to stay in
    // place while m_Open grows.
    m_Open.push_back(OpenNode{m_Current, name, JSONValue(rapidjson::kObjectType)});
    m_Current = &m_Open.back().node;
    return true;
}

void JSONWrite::EndTransfer()
{
    OpenNode& open = m_Open.back();
    // Attaching moves the node's content into the parent, so it comes before the pop that destroys
    // the entry. The parent is also read before the pop, since `open` refers to the popped entry.
    AppendToNode(*open.parent, open.name, open.node);
    m_Current = open.parent;
    m_Open.pop_back();
    PopMetaFlag();
}

// Works like a field, but pushes no meta flags and keeps its own copy of the name, so the caller's
// string need not last until EndMetaGroup.
void JSONWrite::BeginMetaGroup(const char* name)
{
    m_MetaGroups.push_back(MetaParent{m_Current, name != nullptr ? std::string(name) : std::string(), name != nullptr,
                                      JSONValue(rapidjson::kObjectType)});
    m_Current = &m_MetaGroups.back().node;
}

void JSONWrite::EndMetaGroup()
{
    if (m_MetaGroups.empty())
        return;
    MetaParent& group = m_MetaGroups.back();
    AppendToNode(*group.parent, group.named ? group.name.c_str() : nullptr, group.node);
    m_Current = group.parent;
    m_MetaGroups.pop_back();
}

// Replaces the root by the value of one of its members: the named one, or the first when name is
// null. With {"Base":{"x":1}} and "Base" the root becomes {"x":1}. The root is left alone when it
// is empty, is no object or has no such member.
void JSONWrite::Unwrap(const char* name)
{
    if (!m_Root.IsObject() || m_Root.MemberCount() == 0)
        return;
    JSONValue::MemberIterator member = m_Root.MemberBegin();
    if (name != nullptr)
    {
        const size_t length = strlen(name);
        for (; member != m_Root.MemberEnd(); ++member)
            if (member->name.GetStringLength() == length && memcmp(member->name.GetString(), name, length) == 0)
                break;
        if (member == m_Root.MemberEnd())
            return;
    }
    JSONValue value(member->value, m_Allocator); // a deep copy: the old root is released below
    m_Root = value;
    m_Current = &m_Root;
}

// Takes the value by moving it, which leaves the caller's node null. The key is copied into the
// allocator, with a null name stored as an empty key; an array parent ignores the name. Members
// are not checked for duplicates, so a name written twice appears twice. For any other parent the
// value is dropped and an error logged.
void JSONWrite::AppendToNode(JSONValue& parent, const char* name, JSONValue& value)
{
    if (parent.IsObject())
    {
        JSONValue key(name != nullptr ? name : "", m_Allocator);
        parent.AddMember(key, value, m_Allocator);
    }
    else if (parent.IsArray())
        parent.PushBack(value, m_Allocator);
    else
    {
        DebugStringToFile("Unexpected node type.", 0, __FILE__, __LINE__, kLogModeError);
        value.SetNull();
    }
}

// Turns the current node into an empty array, discarding members already written to it, a version
// included. The fields that follow are appended as elements. The count only reserves room and does
// not limit them.
void JSONWrite::StartSequence(size_t count)
{
    m_Current->SetArray();
    m_Current->Reserve(static_cast<rapidjson::SizeType>(count), m_Allocator);
}

// The text is copied, so the caller's buffer may go away afterwards. Null text gives an empty
// string whatever the length says.
void JSONWrite::TransferStringToCurrentNode(const char* text, size_t length)
{
    m_Current->SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(text != nullptr ? length : 0),
                         m_Allocator);
}

void JSONWrite::TransferStringToCurrentNode(const char* text)
{
    TransferStringToCurrentNode(text, text != nullptr ? strlen(text) : 0);
}

// Stores the version as text, so 2 is written as "serializedVersion":"2"; GetDataVersion reads
// text as well as numbers. Call it while the current node is still an object: in an array it would
// become an element.
void JSONWrite::SetVersion(int version)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", version);
    JSONValue value(text, m_Allocator);
    AppendToNode(*m_Current, "serializedVersion", value);
}

void JSONWrite::Write64(void* data, bool isUnsigned)
{
    if (m_MetaFlags.back() & kJSONHex64)
    {
        // There is no room for a terminator, so the length is passed to SetString explicitly. In
        // memory order on a little-endian machine the value 1 becomes "0100000000000000".
        char digits[16];
        BytesToHexString(data, 8, digits);
        for (char& c : digits)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        m_Current->SetString(digits, 16, m_Allocator);
        return;
    }
    if (isUnsigned)
        m_Current->SetUint64(*static_cast<uint64_t*>(data));
    else
        m_Current->SetInt64(*static_cast<int64_t*>(data));
}

void JSONWrite::WriteDouble(double value)
{
    // Negative zero prints as "0.0" like positive zero.
    m_Current->SetDouble(value == 0.0 ? 0.0 : value);
}

// The text is built aside and swapped in, so the previous content of `text` is replaced, not
// appended to.
void JSONWrite::OutputToString(std::string& text, bool pretty) const
{
    std::string out;
    JSONPrintValue(out, m_Root, pretty, 0);
    text.swap(out);
}

// ---- reader ----

JSONRead::JSONRead(const char* text, TransferInstructionFlags flags, bool insitu)
    : m_Flags(flags), m_Document(new JSONDocument(nullptr, kJSONParseStackCapacity)), m_Current(nullptr),
      m_CurrentTypeName(nullptr), m_NameConversions(nullptr), m_DidRead(false)
{
    m_MetaFlags.reserve(64);
    // The bottom entries of m_MetaFlags and m_ArrayIndex serve the root: code that uses back()
    // relies on neither stack ever being empty.
    m_MetaFlags.push_back(MetaFlagAndVersion{-1, 0});
    m_NodeStack.reserve(64);
    m_ArrayIndex.reserve(64);
    m_ArrayIndex.push_back(0);
    // Null text is parsed as an empty document, which yields a parse error and not a crash.
    const char* source = text != nullptr ? text : "";
    if (insitu)
        m_Document->ParseInsitu<rapidjson::kParseNanAndInfFlag>(const_cast<char*>(source));
    else
        m_Document->Parse<rapidjson::kParseNanAndInfFlag>(source);
    // After a parse error there is no current node, so field lookups find nothing and the fields
    // keep their values.
    m_Current = m_Document->HasParseError() ? nullptr : m_Document;
}

// The text is copied while parsing, so the string may be destroyed once the constructor returns.
// It is passed as a C string and therefore ends at its first zero byte.
JSONRead::JSONRead(const std::string& text, TransferInstructionFlags flags) : JSONRead(text.c_str(), flags, false) {}

JSONRead::~JSONRead()
{
    // Every node belongs to the document, so pointers obtained from GetRoot or the lookups end
    // with the reader.
    delete m_Document;
}

int JSONRead::GetParseError() const
{
    return static_cast<int>(m_Document->GetParseError());
}

const char* JSONRead::GetParseErrorMessage() const
{
    return rapidjson::GetParseError_En(m_Document->GetParseError());
}

const JSONValue* JSONRead::GetRoot() const
{
    return m_Document->HasParseError() ? nullptr : m_Document;
}

// Scans linearly and returns the first of several equal names. The length is compared as well, so
// "pos" does not match "position". The node must be an object.
const JSONValue* JSONRead::FindMember(const JSONValue* node, const char* key, size_t length) const
{
    for (JSONValue::ConstMemberIterator it = node->MemberBegin(); it != node->MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() == length && memcmp(it->name.GetString(), key, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// On an object this only looks, but on an array each call consumes an element. In a group opened
// on [7, 8], the first two lookups give 7 and 8 whatever their keys, and a third gives null.
const JSONValue* JSONRead::GetValueForKey(const JSONValue* node, const char* key)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
        return key != nullptr ? FindMember(node, key, strlen(key)) : nullptr;
    if (node->IsArray())
    {
        // Inside an array the members of a group are its elements, in order.
        uint32_t& index = m_ArrayIndex.back();
        if (index >= node->Size())
            return nullptr;
        return &(*node)[index++];
    }
    return nullptr;
}

const JSONValue* JSONRead::GetValueForKeyWithNameConversion(const JSONValue* node, const char* key)
{
    const JSONValue* found = GetValueForKey(node, key);
    // Former names are tried only on objects. The conversions belong to the enclosing type, which
    // is still the current one at this point.
    if (found != nullptr || m_CurrentTypeName == nullptr || key == nullptr || node == nullptr || !node->IsObject())
        return found;
    // The reader's own table goes before the global one, and within a table the first former name
    // present wins.
    const AllowNameConversions* tables[2] = {m_NameConversions, GetGlobalAllowNameConversions()};
    for (const AllowNameConversions* table : tables)
    {
        if (table == nullptr)
            continue;
        const AllowNameConversions::OldNames* oldNames = GetAllowNameConversions(table, m_CurrentTypeName, key);
        if (oldNames == nullptr)
            continue;
        for (const char* oldName : *oldNames)
            if ((found = GetValueForKey(node, oldName)) != nullptr)
                return found;
    }
    return nullptr;
}

bool JSONRead::BeginTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    // Cleared before any exit, so that a skipped or missing field reports as not read.
    m_DidRead = false;
    if (metaFlags & kJSONSkipField)
        return false;
    const JSONValue* found = GetValueForKeyWithNameConversion(m_Current, name);
    if (found == nullptr)
        return false;
    // The enclosing node and type are saved only after the lookup succeeded, so a false return
    // leaves every stack untouched.
    m_Fields.push_back(SavedField{m_Current, m_CurrentTypeName});
    m_Current = found;
    m_CurrentTypeName = typeName;
    PushMetaFlag(static_cast<int>(metaFlags));
    return true;
}

void JSONRead::EndTransfer()
{
    PopMetaFlag();
    const SavedField saved = m_Fields.back();
    m_Fields.pop_back();
    m_Current = saved.node;
    m_CurrentTypeName = saved.typeName;
    // Set last, because the transfers of nested members have overwritten it meanwhile. Reading a
    // map depends on this to tell whether an element had its key.
    m_DidRead = true;
}

// Flags are inherited from the enclosing entry: kJSONHex64 on a field also holds for the 64-bit
// members inside it. The version is not inherited; -1 makes it be looked up anew.
void JSONRead::PushMetaFlag(int flags)
{
    m_MetaFlags.push_back(MetaFlagAndVersion{-1, flags | m_MetaFlags.back().metaFlags});
}

void JSONRead::PopMetaFlag()
{
    // The first entry stays: it is the transfer's own.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
}

// A missing member still opens the group, with a null current node in which nothing is found.
// EndMetaGroup is therefore due in either case.
void JSONRead::BeginMetaGroup(const char* name)
{
    m_NodeStack.push_back(m_Current);
    m_Current = GetValueForKey(m_Current, name);
    // Pushed after the lookup: when the parent is an array, finding the group has to advance the
    // parent's position, not the group's own.
    m_ArrayIndex.push_back(0);
    // A group pushes no meta-flag entry: a version found outside it does not hold inside it.
    m_MetaFlags.back().dataVersion = -1;
}

void JSONRead::EndMetaGroup()
{
    if (m_NodeStack.empty())
        return;
    // The bottom position is kept for lookups outside any group.
    if (m_ArrayIndex.size() > 1)
        m_ArrayIndex.pop_back();
    m_Current = m_NodeStack.back();
    m_NodeStack.pop_back();
    // The entry may hold the version found inside the group, which must not apply to the fields
    // after it.
    m_MetaFlags.back().dataVersion = -1;
}

int JSONRead::StartSequence() const
{
    return m_Current != nullptr && m_Current->IsArray() ? static_cast<int>(m_Current->Size()) : 0;
}

void JSONRead::ReportUnexpectedNode()
{
    DebugStringToFile("Unexpected node type.", 0, __FILE__, __LINE__, kLogModeError);
}

const JSONValue* JSONRead::BeginContainer()
{
    // Static, because the caller goes on using the returned pointer. With no elements to visit,
    // the caller clears its container and adds nothing.
    static const JSONValue kNoElements(rapidjson::kArrayType);
    if (m_Current == nullptr)
        return nullptr;
    if (m_Current->IsNull())
        return &kNoElements;
    if (!m_Current->IsArray())
    {
        ReportUnexpectedNode();
        return nullptr;
    }
    return m_Current;
}

// A number is true unless it is zero, so 0.5 gives true. Text counts only as "true" in any letter
// case; "1" gives false. Null, arrays and objects give false, whereas an absent member never gets
// here and keeps its value. The current node must not be null.
void JSONRead::TransferBasicData(bool& data)
{
    const JSONValue& node = *m_Current;
    if (node.IsBool())
        data = node.GetBool();
    else if (node.IsNumber())
        data = node.GetDouble() != 0.0;
    else if (node.IsString())
        data = strcasecmp(node.GetString(), "true") == 0;
    else
        data = false;
}

int32_t JSONRead::ReadInt32() const
{
    const JSONValue& node = *m_Current;
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return static_cast<int32_t>(JSONSaturateToUInt32(node.GetDouble()));
    // atol stops at the first character that is no digit, so "12abc" gives 12 and text without
    // leading digits gives 0.
    if (node.IsString())
        return static_cast<int32_t>(atol(node.GetString()));
    return 0;
}

uint32_t JSONRead::ReadUInt32() const
{
    const JSONValue& node = *m_Current;
    if (node.IsUint())
        return node.GetUint();
    // Reached by negative, oversized and fractional numbers: -1 gives 0 and 5e9 gives 4294967295.
    if (node.IsNumber())
        return JSONSaturateToUInt32(node.GetDouble());
    if (node.IsString())
        return static_cast<uint32_t>(atol(node.GetString()));
    return 0;
}

// Integer nodes are converted to double too. Null, booleans, arrays and objects give 0.0,
// replacing the field's earlier value.
double JSONRead::ReadDouble() const
{
    const JSONValue& node = *m_Current;
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return SimpleStringToFloat(node.GetString());
    return 0.0;
}

// Unlike the 32-bit reads, this does not convert text or fractional numbers. Under kJSONHex64 a
// plain number is ignored as well. An integer outside the target's range keeps its 64 bits: -1
// read as unsigned gives 18446744073709551615.
void JSONRead::Read64(void* data, bool isUnsigned) const
{
    const JSONValue& node = *m_Current;
    if (m_MetaFlags.back().metaFlags & kJSONHex64)
    {
        // Exactly 16 hexadecimal digits; anything else leaves the value as it was.
        if (!node.IsString() || node.GetStringLength() != 16)
            return;
        const char* text = node.GetString();
        // All digits are checked before any byte is written, so a bad digit near the end cannot
        // leave the value half changed.
        for (int i = 0; i < 16; ++i)
        {
            if (ParseHexDigit(text[i]) < 0)
                return;
        }
        HexStringToBytes(text, 8, data);
        return;
    }
    // Only integer nodes carry a 64-bit value; other kinds leave it as it was.
    if (isUnsigned && node.IsUint64())
        *static_cast<uint64_t*>(data) = node.GetUint64();
    else if (isUnsigned && node.IsInt64())
        *static_cast<uint64_t*>(data) = static_cast<uint64_t>(node.GetInt64());
    else if (!isUnsigned && node.IsInt64())
        *static_cast<int64_t*>(data) = node.GetInt64();
    else if (!isUnsigned && node.IsUint64())
        *static_cast<int64_t*>(data) = static_cast<int64_t>(node.GetUint64());
}

void JSONRead::TransferSTLStyleArray(core::string& data, TransferMetaFlags)
{
    const JSONValue& node = *m_Current;
    // "%f" of the largest double has 309 integer digits.
    char text[400];
    // The integer kinds are tested before IsNumber, which holds for them too: 12 would otherwise
    // read as "12.000000". Null, arrays and objects give an empty string.
    if (node.IsString())
        data.assign(node.GetString(), node.GetStringLength());
    else if (node.IsInt())
    {
        snprintf(text, sizeof(text), "%i", node.GetInt());
        data = text;
    }
    else if (node.IsUint())
    {
        snprintf(text, sizeof(text), "%u", node.GetUint());
        data = text;
    }
    else if (node.IsInt64())
    {
        snprintf(text, sizeof(text), "%lld", static_cast<long long>(node.GetInt64()));
        data = text;
    }
    else if (node.IsUint64())
    {
        snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()));
        data = text;
    }
    else if (node.IsNumber())
    {
        // The longest result takes a sign, 309 digits, a point, six decimals and the terminator,
        // 318 bytes in all. 1.5 gives "1.500000".
        snprintf(text, sizeof(text), "%f", node.GetDouble());
        data = text;
    }
    else if (node.IsBool())
        data = node.GetBool() ? "true" : "false";
    else
        data.clear();
}

int JSONRead::GetDataVersion()
{
    // The result is cached in the top meta-flag entry, so repeated version checks within a field
    // search once. Opening or closing a meta group resets it.
    MetaFlagAndVersion& top = m_MetaFlags.back();
    if (top.dataVersion != -1)
        return top.dataVersion;
    static const char kVersionName[] = "serializedVersion";
    const size_t length = sizeof(kVersionName) - 1;
    const JSONValue* version = nullptr;
    if (m_Current != nullptr && m_Current->IsObject())
        version = FindMember(m_Current, kVersionName, length);
    // Walks outward through the nodes saved by open meta groups, nearest first, and stops at the
    // first version found. Nodes of enclosing fields are not on this stack and are not searched.
    for (size_t i = m_NodeStack.size(); version == nullptr && i > 0; --i)
    {
        const JSONValue* node = m_NodeStack[i - 1];
        if (node == nullptr)
            break;
        if (node->IsObject())
            version = FindMember(node, kVersionName, length);
    }
    int result = 1;
    if (version != nullptr && version->IsInt())
        result = version->GetInt();
    else if (version != nullptr && version->IsNumber())
        result = static_cast<int>(JSONSaturateToUInt32(version->GetDouble()));
    else if (version != nullptr && version->IsString())
        result = static_cast<int>(atol(version->GetString()));
    top.dataVersion = result;
    return result;
}

const char* JSONParseErrorMessage(int code)
{
    // Indexed by rapidjson's parse error code, from 0 for none to 17 for an unspecific syntax
    // error, so the order must follow that enumeration.
    static const char* const kMessages[] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    // The bound comes from the table itself: with its 18 entries, -1 and 18 are both unknown.
    if (code < 0 || code >= static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0])))
        return "Unknown error.";
    return kMessages[code];
}
