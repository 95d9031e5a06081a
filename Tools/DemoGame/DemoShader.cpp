/*
 * Keeps the demo's shader text and a separate vertex stage as string constants, and checks the
 * shader text with the runtime's own parser. The check reads the same constant that other code
 * gets through the header, so what is checked is what is used. The vertex stage is plain GLSL and
 * does not pass through this check.
 */
#include "Tools/DemoGame/DemoShader.h"

#include <cstring>

#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

// The whole text sits inside #ifdef VERTEX, so it is empty for a compile that does not define
// VERTEX, and a fragment stage can share one source string with it. A fragment stage must declare
// the two varyings under the same names to receive them.
const char* const kDemoColourUvVertexGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "attribute vec4 _glesColor;\n"
                                "attribute vec4 _glesMultiTexCoord0;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "varying lowp vec4 xlv_COLOR;\n"
                                "varying highp vec2 xlv_TEXCOORD0;\n"
                                "void main() {\n"
                                "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "  xlv_COLOR = _glesColor;\n"
                                "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                                "}\n"
                                "#endif\n";

// A flat-coloured, alpha-blended pass for the demo's sprites; the GLSL ES sub-program carries both
// stages, selected by the usual VERTEX / FRAGMENT defines.
const char* const kDemoShaderText =
    "Shader \"Demo/Flat Colour\" {\n"
    "Properties {\n"
    "  _Color (\"Colour\", Color) = (1, 0.5, 0.1, 1)\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Transparent\" }\n"
    "  Pass {\n"
    "    Name \"Flat\"\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" {\n"
    "      SubProgram \"gles \" {\n"
    "        Bind \"vertex\" Vertex\n"
    "        Vector 0 [_Color]\n"
    "        \"#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\"\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

bool DemoShaderParses(std::string* error)
{
    // ParseShader hands the tree back through `parsed`. Only the verdict matters here, so the tree
    // is deleted at once on both outcomes; deleting a null pointer does nothing.
    ShaderErrors errors;
    ZazovoDor::ParserShader* parsed = nullptr;
    const bool ok = ParseShader(kDemoShaderText, strlen(kDemoShaderText), parsed, errors, kGfxRendererOpenGLES20);
    delete parsed;
    if (!ok)
    {
        errors.LogErrors("Demo/Flat Colour", "", nullptr, 0);
        *error = "the demo shader does not parse";
    }
    return ok;
}
