#include "Tools/DemoGame/DemoGameRenderTextures.h"

#include <vector>

#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/DemoGameWriter.h"

namespace
{
// A level-owned render target as a camera would draw into: 256 x 128, two samples, 16-bit depth.
bool AddDemoRenderTexture(const std::vector<GameObject*>&, std::vector<Object*>& extra)
{
    Object* object = Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    RenderTexture& target = *static_cast<RenderTexture*>(object);
    target.SetName("DemoTarget");
    target.SetWidth(256);
    target.SetHeight(128);
    target.SetAntiAliasing(2);
    target.SetDepthFormat(kDepthFormat16);
    extra.push_back(&target);
    return true;
}
} // namespace

void AddDemoRenderTextureWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoRenderTexture);
}
