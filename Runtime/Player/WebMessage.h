#pragma once
// The values host messages carry to the game's scripts: an owned byte string, a small tagged value
// (none, int, float, string or an array of values) and the message itself. Copies are deep.
#include <cstdint>
#include <string>
#include <vector>

class SimpleString
{
public:
    SimpleString() : m_HasBuffer(false) {}
    // A null text gives the empty string without a buffer; a length of -1 takes the text up to its NUL.
    SimpleString(const char* text, int32_t length = -1);

    int32_t GetLength() const { return (int32_t)m_Chars.size(); }
    // Null for a string made from a null pointer.
    const char* GetChars() const { return m_HasBuffer ? m_Chars.c_str() : nullptr; }
    bool HasBuffer() const { return m_HasBuffer; }

private:
    std::string m_Chars;
    bool m_HasBuffer;
};

struct VariantValue
{
    enum Type
    {
        kNone = 1,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5
    };
    typedef std::vector<VariantValue> VariantArray;

    int32_t type = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    SimpleString stringValue;
    VariantArray array;

    static VariantValue Int(int32_t value);
    static VariantValue Float(float value);
    static VariantValue String(const char* text, int32_t length = -1);
    static VariantValue Array(const VariantValue* values, int32_t count);
};

struct WebMessage
{
    SimpleString objectName;
    SimpleString methodName;
    VariantValue value;
};
