#pragma once
// A fake GL entry-point table: configurable glGetString/glGetIntegerv answers, a queue of GL
// errors, and every call recorded as one line ("glEnable 0x0BE2"). Names it does not implement
// resolve to null, as a driver without them would.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fakegl
{
struct State
{
    std::map<unsigned, std::string> strings;  // glGetString answers by enum; absent: null
    std::vector<std::string> indexedExtensions; // glGetStringi(GL_EXTENSIONS, i)
    std::map<unsigned, int> integers;          // glGetIntegerv answers by enum; absent: unwritten
    std::vector<unsigned> errors;              // glGetError pops from the front
    std::set<std::string> missing;             // names that resolve to null
    bool stubExtensions = false;               // unknown names with a vendor suffix resolve to a stub (never to be called)
    int highFloatRange[2] = {127, 127};        // glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT)
    int highFloatPrecision = 23;
    std::set<unsigned> incompleteFormats;      // texture formats whose framebuffer is incomplete
    std::vector<std::string> calls;
    std::vector<std::string> asked;            // names looked up, in order
};

State& Get();
// Fresh state with the answers of an ES 2.0 driver, and the fake installed as the loader.
void Install(const char* renderer = "FakeGPU", const char* vendor = "FakeVendor",
             const char* version = "OpenGL ES 2.0 Fake", const char* extensions = "");
void Uninstall();
// Calls recorded since the last ClearCalls, optionally only those starting with prefix.
std::vector<std::string> Calls(const std::string& prefix = "");
void ClearCalls();
// The fake's own entry point for a name (null when it has none), whatever the missing set says.
void* Lookup(const char* name);
// The stub an unknown extension name resolves to while stubExtensions is set.
void* Stub(const char* name);
}
