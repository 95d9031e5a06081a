/*
 * Skins meshes on the GPU by running a generated vertex shader over the source vertices and
 * capturing its outputs in another vertex buffer. A pose buffer's Update picks one of three ways
 * to hand over the bones and uploads them; it has to run before SkinMesh, which refuses a pose
 * that has no method yet. SkinMesh finds or builds the program for the request's key and puts the
 * request in a queue ordered by program. A flush then runs the queue with rasterisation off and
 * clears it. Programs, queue and the shared fragment shader are file-wide state that lasts until
 * CleanupTransformFeedbackShaders.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The fragment shader is shared by the programs and so is not kept here; the vertex shader is,
// because cleanup deletes it along with its program.
struct TFShader
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    // Holds the location of the "bones" uniform, or the index of MtxBlock when the bones come from
    // a uniform buffer.
    int32_t boneLocation = -1;
};

// The shader is held by value but the buffers and the pose by raw pointer, so these must stay
// alive until the flush that runs the request. The bones are also read at that point, through the
// pose, and not when the request is queued.
struct DeferredSkinningOperation
{
    VertexStreamSource source;
    TFShader shader;
    GfxBuffer* destination;
    TransformFeedbackSkinPoseBuffer* pose;
    GfxBuffer* boneInfluences;
    int vertexCount;
    int bonesPerVertex;
    unsigned channelFlags;
};

// Keyed by ShaderKey, so two requests share a program when flags, bones per vertex, bone method
// and rounded bone count agree.
std::map<uint64_t, TFShader>* s_TFShaders = nullptr;
// Keyed by GL program name: walking the map runs requests of one program back to back, in the
// order they were queued, which keeps program switches few.
std::multimap<uint32_t, DeferredSkinningOperation>* s_TFQueue = nullptr;
uint32_t s_TFFragmentShader = 0;

std::map<uint64_t, TFShader>& TFShaders()
{
    if (!s_TFShaders)
        s_TFShaders = new std::map<uint64_t, TFShader>();
    return *s_TFShaders;
}

std::multimap<uint32_t, DeferredSkinningOperation>& TFQueue()
{
    if (!s_TFQueue)
        s_TFQueue = new std::multimap<uint32_t, DeferredSkinningOperation>();
    return *s_TFQueue;
}

bool TFIsDesktop() { return IsGfxLevelCore(GetGraphicsCaps().gles.deviceLevel); }

// The GL buffer a device vertex buffer holds now (0 when it holds none).
DataBufferGLES* TFDataBuffer(GfxBuffer* buffer)
{
    // The cast gives null both for a null buffer and for one of another type, so callers need a
    // single null test.
    DrawBufferGLES* b = dynamic_cast<DrawBufferGLES*>(buffer);
    return b ? b->GetGLBuffer() : nullptr;
}

// The colour goes nowhere because the draws run with rasterisation off. The shader exists because
// an OpenGL ES 3.0 program does not link without a fragment stage.
std::string TFFragmentSource()
{
    std::string s = std::string("#version ") + (TFIsDesktop() ? "150" : "300 es") + "\n\n";
    if (!TFIsDesktop())
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

// Assembles the source from the four things that also make up the shader key. Anything new that
// changes this text has to enter ShaderKey too, or a cached program with different source would be
// handed out.
std::string TFVertexSource(int boneCount, int kind, int bonesPerVertex, unsigned flags)
{
    const bool desktop = TFIsDesktop();
    const char* p = desktop ? " " : " highp ";
    std::string s = std::string("#version ") + (desktop ? "150\n" : "300 es\n") + "\n";
    if (desktop)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    // The bone count is a compile-time constant. For the texture method it also gives the row to
    // sample: with 8 bones the inverse is 0.125 and the half texel 0.0625, so bone 3 reads at
    // 0.4375, the centre of row 3 of eight.
    s += "const int max_bone_count = " + std::to_string(boneCount) + ";\nconst" + p +
         "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + p +
         "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=" + std::to_string(0) + ") in vec3 in_vertex;\n";
    const bool normals = (flags & TransformFeedbackSkinning::kHasNormals) != 0;
    const bool tangents = (flags & TransformFeedbackSkinning::kHasTangents) != 0;
    if (normals)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (tangents)
        s += "layout(location=3) in vec4 in_tangent;\n";
    // The attribute locations here are the ones TFExecute enables: 4 for the indices, 5 for the
    // weights. With one bone a vertex there are no weights, and location 5 stays unused.
    if (bonesPerVertex == 2)
        s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (kind == TFMethod::kUniforms)
        s += "uniform vec4 bones[max_bone_count*3];\n";
    else if (kind == TFMethod::kUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else
        s += "uniform sampler2D bones;\n";
    // Builds a mat4 whose first three columns are the stored matrix rows, closed by (0,0,0,1). The
    // matrix is therefore transposed, and the shader multiplies with the vector on the left to
    // make up for it. In the texture variant 0.166, 0.5 and 0.833 are the centres of the three
    // texels in a row.
    s += "#define GET_MATRIX(idx) ";
    if (kind == TFMethod::kUniforms)
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (kind == TFMethod::kUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        s += std::string("mat4(") + "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), " +
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), " +
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first weight is applied without a test, while the others are fetched when above
        // zero. Weights are not normalised here: a set that adds up to 0.5 yields half the blended
        // position.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w = 0 the bone's translation drops out, and the product's w is 0 as well, so
    // normalising the vec4 gives the same xyz as normalising a vec3.
    if (normals)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    // The tangent's w is passed through unchanged; it is not a direction and must not be blended
    // or normalised.
    if (tangents)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// Shader status without the source dump of the general check: these sources are ours.
bool TFShaderCompiled(ApiGLES& api, uint32_t shader)
{
    // Stays 0 when there is no shader or no entry point to ask, which then counts as a failed
    // compile.
    GLint status = 0;
    if (shader && api.glGetShaderiv)
        api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Compiles, links and caches one program. A failure caches nothing, so the next request with the
// same key tries again; a fragment shader that did compile is kept for later programs.
bool TFBuildShader(ApiGLES& api, uint64_t key, int boneCount, int kind, int bonesPerVertex, unsigned flags, TFShader& out)
{
    if (!s_TFFragmentShader)
    {
        const std::string fs = TFFragmentSource();
        uint32_t shader = gles::CreateShader(api, gl::kFragmentShader, fs.c_str());
        if (!TFShaderCompiled(api, shader))
        {
            printf_console("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            gles::DeleteShader(api, shader);
            return false;
        }
        s_TFFragmentShader = shader;
    }
    const std::string vs = TFVertexSource(boneCount, kind, bonesPerVertex, flags);
    uint32_t vertex = gles::CreateShader(api, gl::kVertexShader, vs.c_str());
    if (!TFShaderCompiled(api, vertex))
    {
        printf_console("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        gles::DeleteShader(api, vertex);
        return false;
    }
    uint32_t program = gles::CreateGraphicsProgram(api, vertex, 0, 0, 0, s_TFFragmentShader);
    // The order of the names is the layout of the captured vertex: with all three flags, position
    // at byte 0, normal at 12 and tangent at 24, 40 bytes in total. The shader computes out_pos
    // regardless, but it is captured just when its flag is set.
    const char* varyings[3];
    int varyingCount = 0;
    if (flags & TransformFeedbackSkinning::kCapturePosition)
        varyings[varyingCount++] = "out_pos";
    if (flags & TransformFeedbackSkinning::kHasNormals)
        varyings[varyingCount++] = "out_normal";
    if (flags & TransformFeedbackSkinning::kHasTangents)
        varyings[varyingCount++] = "out_tangent";
    // Has to come before the link, since the list of captured outputs takes effect when the
    // program is linked.
    if (api.glTransformFeedbackVaryings)
        api.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gles::LinkProgram(api, program);
    GLint linked = 0;
    if (program && api.glGetProgramiv)
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        printf_console("ERROR: Unable to link Transform Feedback shader!\n");
        gles::DeleteProgram(api, program);
        gles::DeleteShader(api, vertex);
        return false;
    }
    out.program = program;
    out.vertexShader = vertex;
    if (kind == TFMethod::kUniformBuffer)
    {
        const GLuint block = api.glGetUniformBlockIndex ? api.glGetUniformBlockIndex(program, "MtxBlock") : GL_INVALID_INDEX;
        // Ties the block to binding point 0, where UniformBufferTFMethod::BindForRendering puts
        // its buffer.
        if (block != GL_INVALID_INDEX && api.glUniformBlockBinding)
            api.glUniformBlockBinding(program, block, 0);
        out.boneLocation = (int32_t)block;
    }
    else
    {
        out.boneLocation = api.glGetUniformLocation ? api.glGetUniformLocation(program, "bones") : -1;
        if (kind == TFMethod::kTexture && g_DeviceStateGLES)
        {
            // glUniform1i writes to the current program, so this one is made current first. The
            // value stays with the program, which is why the sampler is pointed at unit 0 once
            // here and not at each draw.
            gles::UseGLSLProgram(*g_DeviceStateGLES, program, false, 0);
            if (api.glUniform1i)
                api.glUniform1i(out.boneLocation, 0);
        }
    }
    TFShaders()[key] = out;
    return true;
}

// Runs one queued request. SkinMesh has already switched rasterisation off and restores it, and
// the shared bindings, after the whole queue.
void TFExecute(ApiGLES& api, const DeferredSkinningOperation& op)
{
    DrawBufferGLES* destination = dynamic_cast<DrawBufferGLES*>(op.destination);
    DataBufferGLES* source = TFDataBuffer(op.source.buffer);
    DataBufferGLES* influences = TFDataBuffer(op.boneInfluences);
    // Tested before a buffer is taken for writing, so a request that cannot run leaves its
    // destination as it was.
    if (!destination || !source || !influences || !g_DeviceStateGLES)
        return;
    // The captured vertices go into a pooled buffer no frame in flight still reads.
    DataBufferGLES* captured = destination->PrepareForGPUWrite();
    if (!captured)
        return;
    api.BindTransformFeedbackBuffer(0, captured->GetName());

    // The program must be current before the bones are bound, because the uniform method writes
    // them straight into the current program.
    gles::UseGLSLProgram(*g_DeviceStateGLES, op.shader.program, false, 0);
    op.pose->GetMethod()->BindForRendering((unsigned)op.shader.boneLocation);

    // Stream 0: the source vertices; stream 1: the bone influences. Through the state cache, so
    // that the next draw sets its own inputs again.
    const bool normals = (op.channelFlags & TransformFeedbackSkinning::kHasNormals) != 0;
    const bool tangents = (op.channelFlags & TransformFeedbackSkinning::kHasTangents) != 0;
    const int stride = (int)op.source.stride;
    // One bit for each attribute location in use. Position and bone indices set bits 0 and 4,
    // which is 17; with normals, tangents and weights the mask becomes 17 + 4 + 8 + 32 = 61.
    uint32_t used = 1u << 0 | 1u << 4;
    api.EnableVertexArrayAttrib(0, source->GetName(), gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, stride, nullptr);
    if (normals)
    {
        api.EnableVertexArrayAttrib(2, source->GetName(), gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, stride,
                                    reinterpret_cast<const void*>(12));
        used |= 1u << 2;
    }
    if (tangents)
    {
        // Source vertices are tightly ordered: position takes 12 bytes, a normal another 12, so
        // the tangent starts at 24, or at 12 when there are no normals.
        api.EnableVertexArrayAttrib(3, source->GetName(), gl::kVertexArrayAttribFloat, 4, kVertexFormatFloat32, stride,
                                    reinterpret_cast<const void*>((intptr_t)(normals ? 24 : 12)));
        used |= 1u << 3;
    }
    const int n = op.bonesPerVertex;
    if (n == 2 || n == 4)
    {
        // An influence is n float weights followed by n 32-bit indices. Two bones take 16 bytes
        // with indices at byte 8; four bones take 32 with indices at 16.
        const int influenceStride = n == 2 ? 16 : 32;
        api.EnableVertexArrayAttrib(5, influences->GetName(), gl::kVertexArrayAttribFloat, n, kVertexFormatFloat32, influenceStride,
                                    nullptr);
        api.EnableVertexArrayAttrib(4, influences->GetName(), gl::kVertexArrayAttribInteger, n, kVertexFormatUInt32, influenceStride,
                                    reinterpret_cast<const void*>((intptr_t)(4 * n)));
        used |= 1u << 5;
    }
    else
        api.EnableVertexArrayAttrib(4, influences->GetName(), gl::kVertexArrayAttribInteger, 1, kVertexFormatUInt32, 4, nullptr);
    // Turns off arrays left enabled by earlier draws, which this program does not read. Location 0
    // is skipped because position uses it in each request.
    for (uint32_t location = 1; location < (uint32_t)ApiGLES::kMaxVertexAttribs; ++location)
        if (!(used & (1u << location)))
            api.DisableVertexArrayAttrib(location);

    // Drawing points sends each vertex through the shader once and in order, so captured vertex i
    // belongs to source vertex i.
    api.DrawCapture(kPrimitivePoints, (uint32_t)op.vertexCount);
    // Has to follow the draw: the uniform buffer method records its use here, and the texture
    // method moves on to its next texture.
    op.pose->GetMethod()->DoneRendering();
    captured->RecordUpdate();
    source->RecordRender();
    influences->RecordRender();
}
} // namespace

// ---- bone methods ---------------------------------------------------------------------------------

int UniformTFMethod::BoneLimit()
{
    // Four components make a vec4, ten vec4s are held back, and a bone takes three. With 1024
    // components this is (256 - 10) / 3 = 82, and since the limit itself is excluded, the largest
    // count in multiples of 8 is 80.
    return (GetGraphicsCaps().gles.maxVertexUniformComponents / 4 - 10) / 3;
}

float* UniformTFMethod::MapBoneBuffer(unsigned floatCount)
{
    // Sized exactly, also when shrinking, because BindForRendering derives the number of vec4s
    // from it: 8 bones are 96 floats, hence 24 vec4s.
    m_Floats.resize(floatCount, 0.0f);
    return m_Floats.data();
}

void UniformTFMethod::BindForRendering(unsigned location)
{
    if (gGL && gGL->glUniform4fv)
        gGL->glUniform4fv((GLint)location, (GLsizei)(m_Floats.size() / 4), m_Floats.data());
}

bool UniformTFMethod::IsBoneCountSupported(int boneCount) { return boneCount < BoneLimit(); }

bool UniformBufferTFMethod::IsSupported(unsigned boneCount)
{
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    // A bone takes 12 floats, or 48 bytes, so a block of 16384 bytes holds 341 bones.
    return g.hasUniformBuffers && (unsigned)(g.maxUniformBlockSize / 48) >= boneCount;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer)
        m_Buffer->Release();
}

float* UniformBufferTFMethod::MapBoneBuffer(unsigned floatCount)
{
    m_Floats.resize(floatCount, 0.0f);
    return m_Floats.data();
}

void UniformBufferTFMethod::UnmapBoneBuffer()
{
    if (!gGL)
        return;
    const int bytes = (int)(m_Floats.size() * 4);
    // The pool's buffer is kept while it is big enough and no skinning in flight still reads the
    // previous bones; otherwise another one is taken from the pool.
    if (m_Buffer && (m_Buffer->GetSize() < bytes || BufferUpdateCausesStallGLES(m_Buffer)))
    {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    if (!m_Buffer)
        m_Buffer = GetBufferManagerGLES(*gGL)->AcquireBuffer(bytes, DataBufferGLES::kUniform, false);
    // The upload waits until here because MapBoneBuffer hands out plain memory, which the caller
    // fills in between.
    m_Buffer->Upload(0, bytes, m_Floats.data());
}

void UniformBufferTFMethod::BindForRendering(unsigned)
{
    if (gGL && m_Buffer)
        gGL->BindUniformBuffer(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::DoneRendering()
{
    if (m_Buffer)
        m_Buffer->RecordRender();
}

TextureTFMethod::TextureTFMethod() : TFMethod(kTexture)
{
    if (gGL && gGL->glGenTextures)
        gGL->glGenTextures(3, m_Textures);
}

TextureTFMethod::~TextureTFMethod()
{
    if (gGL)
        for (uint32_t& t : m_Textures)
            gles::DeleteTexture(*gGL, t);
}

float* TextureTFMethod::MapBoneBuffer(unsigned floatCount)
{
    // Kept apart from the array's size, which does not shrink here and may cover more bones than
    // the current pose.
    m_MappedBoneCount = (int)(floatCount / 12);
    if (m_Floats.size() < floatCount)
        m_Floats.resize(floatCount, 0.0f);
    return m_Floats.data();
}

// Uploads into the current one of three textures, 3 texels wide and one row high per bone, each
// RGBA texel holding one matrix row.
void TextureTFMethod::UnmapBoneBuffer()
{
    ApiGLES* api = gGL;
    if (!api || !api->glTexImage2D)
        return;
    uint32_t& texture = m_Textures[m_Current];
    api->BindTexture(0, texture, kTexDim2D);
    // The allocated counts start at 0, so the first update of a texture takes this branch. The
    // name is replaced through a reference, so the array holds the new texture at once.
    if (m_AllocatedBones[m_Current] < m_MappedBoneCount)
    {
        gles::DeleteTexture(*api, texture);
        texture = gles::GenTexture(*api);
        api->BindTexture(0, texture, kTexDim2D);
        // Nearest filtering keeps neighbouring bones from mixing. It also avoids the default
        // minifying filter, which needs mipmaps that this texture does not have.
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        api->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_MappedBoneCount, 0, GL_RGBA, GL_FLOAT, m_Floats.data());
        m_AllocatedBones[m_Current] = m_MappedBoneCount;
    }
    else
        api->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_MappedBoneCount, GL_RGBA, GL_FLOAT, m_Floats.data());
}

void TextureTFMethod::BindForRendering(unsigned)
{
    if (gGL)
        gGL->BindTexture(0, m_Textures[m_Current], kTexDim2D);
}

void TextureTFMethod::DoneRendering()
{
    if (gGL)
        gGL->BindTexture(0, 0, kTexDim2D);
    // Cycles through 0, 1, 2, so the next update writes to a different texture than the one just
    // drawn with.
    m_Current = (m_Current + 1) % 3;
}

bool TextureTFMethod::IsBoneCountSupported(int boneCount) { return boneCount <= GetGraphicsCaps().maxTextureSize; }

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer() { delete m_Method; }

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* matrices, int count)
{
    // Gives 8 for 1 to 8 bones and 16 for 9; 0 stays 0.
    const int boneCount = (count + 7) & ~7;
    // A method is kept while it can carry the new count, even if a smaller pose would now qualify
    // for an earlier choice below. Replacing it changes the kind, and with it the shader key.
    if (boneCount != m_BoneCount && m_Method && !m_Method->IsBoneCountSupported(boneCount))
    {
        delete m_Method;
        m_Method = nullptr;
    }
    m_BoneCount = boneCount;
    if (!m_Method)
    {
        if (boneCount < UniformTFMethod::BoneLimit())
            m_Method = new UniformTFMethod();
        else if (UniformBufferTFMethod::IsSupported((unsigned)boneCount))
            m_Method = new UniformBufferTFMethod();
        else
            m_Method = new TextureTFMethod();
    }
    float* out = m_Method->MapBoneBuffer(12u * (unsigned)boneCount);
    // Padding bones up to the rounded count are not written and hold zeros or older values, so
    // vertex indices must stay below count.
    const int written = count < boneCount ? count : boneCount;
    for (int b = 0; b < written; ++b)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[b * 12 + row * 4 + column] = matrices[b].m_Data[row + column * 4];
    m_Method->UnmapBoneBuffer();
}

// ---- buffers --------------------------------------------------------------------------------------

// ---- requests -------------------------------------------------------------------------------------

namespace TransformFeedbackSkinning
{
uint64_t ShaderKey(unsigned channelFlags, int bonesPerVertex, int methodKind, int boneCount)
{
    // Flags fill bits 0 to 15, bones per vertex 16 to 18, the method from 19 and the bone count
    // from 25. From 128 bones on the count passes 32 bits, hence the casts before the shifts.
    return (uint64_t)channelFlags + ((uint64_t)bonesPerVertex << 16) + ((uint64_t)methodKind << 19) + ((uint64_t)boneCount << 25);
}

bool SkinMesh(const VertexStreamSource& source, GfxBuffer* boneInfluences, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
              int vertexCount, int bonesPerVertex, unsigned channelFlags, bool flush)
{
    ApiGLES* api = gGL;
    // The cast is unchecked: the pose handed in must be a TransformFeedbackSkinPoseBuffer.
    TransformFeedbackSkinPoseBuffer* tfPose = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    bool queued = false;
    if (api && tfPose && tfPose->GetMethod() && destination && api->glBeginTransformFeedback)
    {
        const int kind = tfPose->GetMethod()->GetKind();
        const uint64_t key = ShaderKey(channelFlags, bonesPerVertex, kind, tfPose->GetBoneCount());
        TFShader shader;
        auto found = TFShaders().find(key);
        if (found != TFShaders().end())
            shader = found->second;
        // Without a program there is nothing to run: the request is dropped, the destination kept.
        if (found != TFShaders().end() ||
            TFBuildShader(*api, key, tfPose->GetBoneCount(), kind, bonesPerVertex, channelFlags, shader))
        {
            TFQueue().insert({shader.program, DeferredSkinningOperation{source, shader, destination, tfPose, boneInfluences,
                                                                         vertexCount, bonesPerVertex, channelFlags}});
            queued = true;
        }
    }
    // Independent of whether this request was queued, so a flush still runs the earlier ones when
    // the last is dropped.
    if (flush && api && s_TFQueue && !s_TFQueue->empty())
    {
        api->Enable(gl::kRasterizerDiscard);
        for (const auto& entry : *s_TFQueue)
            TFExecute(*api, entry.second);
        s_TFQueue->clear();
        api->Disable(gl::kRasterizerDiscard);
        if (GetGraphicsCaps().gles.maxUniformBufferBindings > 0)
            api->BindUniformBuffer(0, 0);
        api->BindTransformFeedbackBuffer(0, 0);
    }
    return queued;
}

// Requests still waiting are dropped without being run. Without a GL interface the names are just
// forgotten and no GL call is made.
void CleanupTransformFeedbackShaders()
{
    ApiGLES* api = gGL;
    if (api)
    {
        gles::DeleteShader(*api, s_TFFragmentShader);
        for (auto& entry : TFShaders())
        {
            gles::DeleteProgram(*api, entry.second.program);
            gles::DeleteShader(*api, entry.second.vertexShader);
        }
    }
    s_TFFragmentShader = 0;
    // The tables are made again on first use; freeing them here leaves nothing behind the device.
    delete s_TFShaders;
    s_TFShaders = nullptr;
    delete s_TFQueue;
    s_TFQueue = nullptr;
}

// Reads the pointer directly, so asking for a count does not create the table.
size_t GetQueuedRequestCount() { return s_TFQueue ? s_TFQueue->size() : 0; }
size_t GetShaderCount() { return s_TFShaders ? s_TFShaders->size() : 0; }
} // namespace TransformFeedbackSkinning
