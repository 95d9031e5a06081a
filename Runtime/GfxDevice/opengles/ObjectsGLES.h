#pragma once
// GL object operations of the table: shaders and programs, buffers, framebuffers and
// renderbuffers, texture names. Each binds only through the state cache and restores the binding
// it changed for its own work.
#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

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

uint32_t GenTexture(ApiGLES& api);
void DeleteTexture(ApiGLES& api, uint32_t& texture);

gl::FramebufferHandle CreateFramebuffer(ApiGLES& api, uint32_t count, const AttachmentDescGLES* attachments);
bool CheckFramebuffer(ApiGLES& api, gl::FramebufferHandle fb);
void DeleteFramebuffer(ApiGLES& api, gl::FramebufferHandle& fb, gl::FramebufferHandle defaultFramebuffer);
FramebufferInfoGLES GetFramebufferInfo(ApiGLES& api);
// internalFormat is the GL internal format of the storage.
uint32_t CreateRenderbuffer(ApiGLES& api, int samples, GLenum internalFormat, int width, int height);
void DeleteRenderbuffer(ApiGLES& api, uint32_t& renderbuffer);
}
