/*
 * Paints an arrow in memory and supplies it either as a texture holding its own pixels or as one
 * that points into a resource file. Both ways take their texels from the same function, so the
 * pictures agree. Streaming writes the file first and touches the texture only once that has
 * worked, so a failed write leaves the cursor as it was.
 */
#include "Tools/DemoGame/DemoGameCursor.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Textures/Texture2D.h"
#include "Tests/Textures/StoredTexture2D.h"

const char kDemoCursorTextureName[] = "DemoCursor";
const char kDemoCursorResourceFile[] = "globalgamemanagers.resS";

namespace
{
const int kCursorSize = 32;
// Where the texels start in the resource file: not at its first byte, so a reader that ignores
// the stored offset shows.
const uint32_t kCursorTexelOffset = 64;
} // namespace

std::vector<uint8_t> DemoCursorTexels()
{
    std::vector<uint8_t> texels((size_t)kCursorSize * kCursorSize * 4, 0);
    for (int row = 0; row < kCursorSize; ++row)
    {
        // Row 0 is the bottom one, so row 31 gives fromTop = 0, where only x = 0 is filled. The
        // arrow widens by a texel a row to 20 texels at fromTop = 19, keeps that width through
        // fromTop = 27 and leaves the last four rows transparent.
        const int fromTop = kCursorSize - 1 - row;
        for (int x = 0; x < kCursorSize; ++x)
            if (x <= fromTop && x < 20 && fromTop < 28)
            {
                uint8_t* texel = &texels[((size_t)row * kCursorSize + x) * 4];
                texel[0] = 18;
                texel[1] = 235;
                texel[2] = 124;
                texel[3] = 255;
            }
    }
    return texels;
}

Texture2D* MakeDemoCursorTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(kDemoCursorTextureName);
    if (!texture->InitTexture(kCursorSize, kCursorSize, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const std::vector<uint8_t> texels = DemoCursorTexels();
    texture->SetPixels32(0, reinterpret_cast<const ColorRGBA32*>(texels.data()), kCursorSize * kCursorSize);
    return texture;
}

bool StreamDemoCursorTexture(Texture2D& cursor, const std::string& dataFolder, std::string* error)
{
    const std::vector<uint8_t> texels = DemoCursorTexels();
    // 64 zero bytes and then 32 x 32 x 4 = 4096 bytes of texels, 4160 in all.
    std::vector<uint8_t> file(kCursorTexelOffset + texels.size(), 0);
    std::memcpy(file.data() + kCursorTexelOffset, texels.data(), texels.size());
    const std::string path = dataFolder + "/" + kDemoCursorResourceFile;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing flushes buffered bytes, so a failure here is a failed write too. fclose stands first
    // in the condition so that the file is closed even after a short write.
    if (out != nullptr)
        written = std::fclose(out) == 0 && written;
    if (!written)
    {
        *error = "cannot write " + path;
        return false;
    }

    // The engine writes the pixels a texture holds; a texture read without any keeps only their
    // sizes, and that is what goes into the file.
    TestSupport::StoredTexture2D stored;
    stored.name = cursor.GetName();
    stored.width = stored.height = kCursorSize;
    stored.completeImageSize = (int32_t)texels.size();
    stored.format = kTexFormatRGBA32Bit;
    stored.readable = false;
    stored.settings = cursor.GetSettings();
    stored.pixels.clear();
    // Offset and size must match the layout written above, since they are how the texels are
    // found.
    stored.stream.offset = kCursorTexelOffset;
    stored.stream.size = (uint32_t)texels.size();
    stored.stream.path = kDemoCursorResourceFile;
    TestSupport::ReadStoredTexture2D(stored, cursor);
    return true;
}
