#pragma once
// GL object operations of the table: shaders and programs, buffers, framebuffers and
// renderbuffers, texture names. Each binds only through the state cache and restores the binding
// it changed for its own work.
#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

namespace gl
{
enum ShaderStage { kVertexShader = 0, kTessControlShader, kTessEvaluationShader, kGeometryShader, kFragmentShader, kComputeShader, kShaderStageCount };
}

struct AttachmentDescGLES
{
    uint32_t attachment; // GL attachment point
    uint32_t type;       // GL_RENDERBUFFER or a texture target
    uint32_t name;
    int32_t level;
    int32_t samples;
};

struct FramebufferInfoGLES
{
    int32_t redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits, samples, sampleBuffers, coverageSamples, coverageBuffers;
};

namespace gles
{
GLenum GetShaderStage(gl::ShaderStage stage);
const char* GetShaderTitle(gl::ShaderStage stage);

uint32_t CreateShader(ApiGLES& api, gl::ShaderStage stage, const char* source);
// Reports a failed compile, deletes the shader (the name becomes invalid) and answers false.
bool CheckShader(ApiGLES& api, uint32_t& shader);
uint32_t CreateGraphicsProgram(ApiGLES& api, uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                               uint32_t fragment);
void LinkProgram(ApiGLES& api, uint32_t program);
bool CheckProgram(ApiGLES& api, uint32_t& program);
void DeleteShader(ApiGLES& api, uint32_t& shader);
void DeleteProgram(ApiGLES& api, uint32_t& program);

uint32_t CreateBuffer(ApiGLES& api, gl::BufferTarget target, long size, const void* data, GLenum usage);
uint32_t RecreateBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long size, const void* data, GLenum usage);
void UploadBufferSubData(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, const void* data);
void* MapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, GLbitfield access);
void UnmapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target);
void DeleteBuffer(ApiGLES& api, uint32_t& buffer);
void FlushBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size);
void CopyBufferSubData(ApiGLES& api, uint32_t source, uint32_t destination, long sourceOffset, long destinationOffset, long size);
// Zeroes a range: with buffer clears, else by a write map; nothing without either.
void ClearBufferSubData(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size);

uint32_t GenTexture(ApiGLES& api);
// Unbinds the texture from every unit that holds it, without deleting it.
void ForgetTextureBindings(ApiGLES& api, uint32_t texture);
void DeleteTexture(ApiGLES& api, uint32_t& texture);

// The number of mip levels a texture of this format gets for mipCount requested levels: chains of
// block formats stop at their smallest block size.
int TextureLevelCount(const TranslateGLES& translate, TextureDimension dim, gl::TexFormat format, int mipCount);
// Allocates the storage of an existing name; returns the levels allocated. The active unit's
// binding is restored.
int CreateTexture(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                  int mipCount, int width, int height, int depth);
uint32_t CreateTexture(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, gl::TexFormat format, int mipCount,
                       int width, int height, int depth);
// One level; face is the cube face or the array layer.
void TextureImage(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, int face, gl::TexFormat format,
                  int level, int width, int height, int depth, int imageSize, const void* data);
void TextureSubImage(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                     int level, int x, int y, int z, int width, int height, int depth, int imageSize, const void* data);
void GenerateMipmap(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim);
// Sampling parameters of the texture bound to dim's target; the caller binds it.
void TextureSampler(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, TextureFilterMode filter,
                    TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipmaps, ShadowSamplingMode shadow,
                    gl::TextureSrgbDecode decode);
void TextureSwizzle(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, gl::TextureSwizzleFunc swizzle);
bool CreateSparseTexture(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                         int mipCount, int width, int height, int& tileWidth, int& tileHeight, int& firstTailLevel);
void CommitSparseTexturePages(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, int level,
                              int x, int y, int z, int width, int height, int depth, bool commit);
struct CopyImageRegionGLES
{
    uint32_t texture;
    TextureDimension dim;
    int element, mip, x, y, z;
};
// Copies elementCount elements of mipCount mips each; nothing without copy-image support.
// The copy entry point CopyTextureImage uses is there at the table's level.
bool CanCopyTextureImages(const ApiGLES& api);
void CopyTextureImage(ApiGLES& api, const TranslateGLES& translate, const CopyImageRegionGLES& source,
                      const CopyImageRegionGLES& destination, int elementCount, int mipCount, int width, int height, int depth);

uint32_t CreateSampler(ApiGLES& api, const TranslateGLES& translate, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel);
void DeleteSampler(ApiGLES& api, uint32_t& sampler);
uint32_t CreateVertexArray(ApiGLES& api);
void DeleteVertexArray(ApiGLES& api, uint32_t& vertexArray);
gl::QueryHandle CreateQuery(ApiGLES& api);
// Deletes the query and leaves the handle invalid.
void DeleteQuery(ApiGLES& api, gl::QueryHandle& query);
// The 64-bit result (or availability) of a query; 0 when GL writes nothing.
uint64_t Query(ApiGLES& api, gl::QueryHandle query, gl::QueryResult result);

// Draw-buffer list of the framebuffer bound for drawing.
void BindFramebufferDrawBuffers(ApiGLES& api, int count, const GLenum* buffers);
void BlitFramebuffer(ApiGLES& api, const TranslateGLES& translate, gl::FramebufferHandle source, gl::FramebufferRead read,
                     gl::FramebufferHandle destination, gl::FramebufferHandle resolve, int srcX, int srcY, int srcWidth,
                     int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight, gl::FramebufferMask mask);
void BlitFramebuffer(ApiGLES& api, const TranslateGLES& translate, gl::FramebufferHandle source, gl::FramebufferRead read,
                     gl::FramebufferHandle destination, int width, int height, gl::FramebufferMask mask);

gl::FramebufferHandle CreateFramebuffer(ApiGLES& api, uint32_t count, const AttachmentDescGLES* attachments);
bool CheckFramebuffer(ApiGLES& api, gl::FramebufferHandle fb);
void DeleteFramebuffer(ApiGLES& api, gl::FramebufferHandle& fb, gl::FramebufferHandle defaultFramebuffer);
FramebufferInfoGLES GetFramebufferInfo(ApiGLES& api);
// internalFormat is the GL internal format of the storage.
uint32_t CreateRenderbuffer(ApiGLES& api, int samples, GLenum internalFormat, int width, int height);
// Object labels where "GL_EXT_debug_label" is present; nothing otherwise.
void DebugLabel(ApiGLES& api, const TranslateGLES& translate, gl::ObjectType type, uint32_t name, int length, const char* label);
void GetDebugLabel(ApiGLES& api, const TranslateGLES& translate, gl::ObjectType type, uint32_t name, int bufferSize, int* length,
                   char* label);
uint32_t CreateRenderbuffer(ApiGLES& api, const TranslateGLES& translate, int samples, gl::TexFormat format, int width, int height);
void DeleteRenderbuffer(ApiGLES& api, uint32_t& renderbuffer);
}
