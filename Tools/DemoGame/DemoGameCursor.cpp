#include "Tools/DemoGame/DemoGameCursor.h"

#include <vector>

#include "Runtime/Textures/Texture2D.h"

Texture2D* MakeDemoCursorTexture()
{
    const int kSize = 32;
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("DemoCursor");
    if (!texture->InitTexture(kSize, kSize, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // Rows are stored bottom first; the arrow's tip is the top-left texel.
    std::vector<ColorRGBA32> texels((size_t)kSize * kSize, ColorRGBA32(0, 0, 0, 0));
    for (int row = 0; row < kSize; ++row)
    {
        const int fromTop = kSize - 1 - row;
        for (int x = 0; x < kSize; ++x)
            if (x <= fromTop && x < 20 && fromTop < 28)
                texels[(size_t)row * kSize + x] = ColorRGBA32(18, 235, 124, 255);
    }
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}
