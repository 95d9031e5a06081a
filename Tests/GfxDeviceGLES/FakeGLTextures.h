#pragma once
// Texture, framebuffer, read-back and buffer-name entry points added to the fake table for the texture and
// framebuffer tests; each call is recorded in fakegl's call list. Install after fakegl::Install.
#include <map>
#include <utility>

namespace fakegl
{
struct TextureAnswers
{
    std::map<unsigned, int> texParameters;           // glGetTexParameteriv answers by name
    std::map<unsigned, int> internalFormatAnswers;   // glGetInternalformativ answers by name
    unsigned framebufferStatus = 0x8CD5;             // GL_FRAMEBUFFER_COMPLETE
    unsigned char readPixelsByte = 0xAB;             // what glReadPixels writes
};
TextureAnswers& Textures();
void InstallTextures();
}
