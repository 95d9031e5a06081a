#pragma once
// From the parsed model to the run-time shader: properties become the default sheet, sub-shaders,
// passes and render states are built, programs and their variants are converted and, for
// GLSL, compiled through the device. The parsed model is only read.
#include <cstddef>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Model/IntShader.h"

class PropertyNamesSet;
class Shader;
class ShaderErrors;

namespace ZazovoDor
{
class Pass;
class ShaderState;
class SubProgram;
struct ParserPass;
struct ParserGrabPass;
struct ParserShaderState;
class ParserSubProgram;

// A normal pass; null when it is dropped (a deferred pass on a device without the deferred path).
Pass* CreatePassFromParsedPass(const ParserPass& parsed, ShaderErrors& errors, const Shader* shader);
Pass* CreatePassFromParsedGrabPass(const ParserGrabPass& parsed);
// Fills a fresh run-time state from the parsed one; stencil-reference properties join `names`.
void FillShaderStateFromParsed(ShaderState& state, const ParserShaderState& parsed, PropertyNamesSet* names);
// A variant of a program; null when the device cannot run its program type.
SubProgram* CreateSubProgramFromParsed(const ParserSubProgram& parsed, PropertyNamesSet* names, const Shader* shader);

// The shader's object name, or failing that its parsed name.
core::string ShaderNamedObjectName(const Shader& shader);
// The name the conversion's messages quote for a shader: "<unknown shader>" without one.
core::string GetShaderNameForMessages(const Shader* shader);

// The whole load of a shader text: parse, convert, and null (with the reason in `errors`) when the
// text has errors or no sub-shader can run; a shader with fallbacks off comes back empty instead. The latter's wording hints at a shader made at run time
// when `createdAtRunTime` is set or the shader object is not persistent.
IntShader* ParseAndConvertShader(const char* text, size_t length, GfxDeviceRenderer renderer,
                                 std::vector<PPtr<Shader> >& dependencies, bool useDependencyList, ShaderErrors& errors,
                                 Shader* shader, bool createdAtRunTime, ShaderLookupFunction lookup);
} // namespace ZazovoDor
