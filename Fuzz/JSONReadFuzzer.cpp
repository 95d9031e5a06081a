// Random texts through the JSON reader into a class of every field kind (maps and sets too), read both copied and in
// place, then written back out.
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/JSON/JSONRead.h"
#include "Runtime/Serialize/JSON/JSONWrite.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace
{
// This type is held directly, in a vector and as a map value by JsonFuzzTarget, so the Transfer
// below runs at several nesting depths for one input.
struct JsonFuzzInner
{
    float x = 0;
    std::vector<uint8_t> bytes;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(bytes, "bytes");
    }
};

struct JsonFuzzTarget
{
    // The scalars need these starting values. A text that fails to parse skips the read, yet the
    // first pass still writes the target out, and without them that write would use indeterminate
    // values.
    bool b = false;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int32_t i = 0;
    uint32_t u = 0;
    int64_t i64 = 0;
    uint64_t hex = 0;
    float f = 0;
    double d = 0;
    core::string s;
    std::vector<int32_t> ints;
    std::vector<core::string> strings;
    std::vector<JsonFuzzInner> inners;
    JsonFuzzInner inner;
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 tint = ColorRGBA32(0, 0, 0, 0);
    RectT<float> rect;
    AABB box;
    Matrix4x4f matrix = Matrix4x4f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    AnimationCurveTpl<float> curve;
    GradientNEW gradient;
    std::map<core::string, int32_t> byName;
    std::map<int32_t, JsonFuzzInner> inners2;
    std::multimap<int64_t, core::string> repeated;
    std::set<int32_t> numbers;
    std::set<core::string> names;
    std::pair<int32_t, float> pair = std::make_pair(0, 0.0f);
    static const char* GetTypeString() { return "JsonFuzzTarget"; }
    // One body serves both JSONRead and JSONWrite, so a field added here is read and written under
    // the same name.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(tint, "tint");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(box, "box");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(b, "b");
        transfer.Transfer(i8, "i8");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(i, "i");
        transfer.Transfer(u, "u");
        transfer.Transfer(i64, "i64");
        // This is the one field transferred with a flag. The plain i64 above keeps the unflagged
        // 64-bit path covered as well.
        transfer.Transfer(hex, "hex", (TransferMetaFlags)kJSONHex64);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(s, "s");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(strings, "strings");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(byName, "byName");
        transfer.Transfer(inners2, "inners2");
        transfer.Transfer(repeated, "repeated");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(names, "names");
        transfer.Transfer(pair, "pair");
    }
};

bool QuietJsonConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&QuietJsonConsole);
    // Registered once, before the first input. The type name must match the one given to
    // SetCurrentTypeName, or the former name m_I is not tied to this class's field i.
    RegisterAllowNameConversion("JsonFuzzTarget", "m_I", "i");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is passed explicitly because the input has no terminator and may hold zero bytes
    // in the middle.
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        JsonFuzzTarget target;
        JSONRead reader(text, kNoTransferInstructionFlags);
        if (reader.GetParseError() == 0)
        {
            // Former names are looked up for the fuzz target's fields too.
            reader.SetCurrentTypeName("JsonFuzzTarget");
            target.Transfer(reader);
            // A group over whatever the input holds, walked like a meta group's members.
            reader.BeginMetaGroup("group");
            // The loop makes one pass more than StartSequence returns: 3 gives four passes, 0
            // gives one and -1 gives none. The group calls are therefore also made beyond the last
            // element.
            for (int i = 0, n = reader.StartSequence() + 1; i < n; ++i)
            {
                reader.BeginMetaGroup("element");
                int32_t element = 0;
                reader.Transfer(element, "value");
                reader.GetDataVersion();
                reader.EndMetaGroup();
            }
            reader.EndMetaGroup();
        }
        // Writing happens even after a parse error, and then the target still holds its defaults.
        JSONWrite writer(kNoTransferInstructionFlags);
        target.Transfer(writer);
        std::string out;
        // The flag follows the parity of the input length: 7 bytes pass true, 8 pass false.
        writer.OutputToString(out, (size & 1) != 0);
    }
    {
        // The in-place reader gets only a pointer, so the appended zero is what marks the end; an
        // empty input becomes a single zero byte. The buffer is declared before the reader and so
        // outlives it.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        JsonFuzzTarget target;
        JSONRead reader(buffer.data(), kNoTransferInstructionFlags, true);
        if (reader.GetParseError() == 0)
            target.Transfer(reader);
    }
    return 0;
}
