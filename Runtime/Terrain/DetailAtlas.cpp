// The detail prototypes' texture atlas: every prototype's texture packed into one texture the
// detail materials sample, each prototype's uvs moved into its rectangle. A loaded terrain packs it
// on the loading thread from the stored list of one texture per prototype; the main thread only
// uploads it then.
#include <algorithm>
#include <vector>

#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Textures/TextureAtlasPacking.h"

namespace
{
enum { kAtlasHideFlags = 61, kWrapClamp = 1, kMaximumAtlasSize = 2048 };

Texture2D* PreparedAtlas(Texture2D* atlas)
{
    if (atlas == nullptr)
        return nullptr;
    atlas->Reset();
    atlas->SetHideFlags(kAtlasHideFlags);
    atlas->SetName("DetailAtlas");
    return atlas;
}

Texture2D* NewAtlasTexture()
{
    return PreparedAtlas(static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
}

// On the loading thread: the instance ID is taken under the creation lock, but the object is not
// registered (the main thread's look-ups take no lock); the main thread registers it.
Texture2D* NewAtlasTextureOffTheMainThread()
{
    LockObjectCreation();
    const int id = Object::AllocateNextLowestInstanceID();
    UnlockObjectCreation();
    return PreparedAtlas(static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, id, kMemBaseObject, kCreateObjectFromNonMainThread)));
}

void DestroyAtlas(PPtr<Texture2D>& reference)
{
    // By reference: a script or the engine's clean-up may have destroyed it first.
    if (Texture2D* atlas = reference)
        DestroySingleObject(atlas);
    reference = PPtr<Texture2D>();
}
} // namespace

bool DetailDatabase::CreateTextureAtlas(Texture2D* atlas, Texture2D** textures, Rectf* rects, unsigned count, bool upload)
{
    if (atlas == nullptr)
        return false;
    bool sRGB = false;
    for (unsigned i = 0; i < count; ++i)
        sRGB = sRGB || (textures[i] != nullptr && textures[i]->GetStoredColorSpace() != kTexColorSpaceLinear);
    atlas->SetStoredColorSpaceNoDirtyNoApply(sRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    return PackTextureAtlasSimple(atlas, kMaximumAtlasSize, (int)count, textures, rects, 0, upload, false);
}

void DetailDatabase::RelocateProtoUVFromRects(const Rectf* rects)
{
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        for (Vector2f& uv : m_Prototypes[i].uvs)
            uv = Vector2f(rects[i].x + uv.x * rects[i].width, rects[i].y + uv.y * rects[i].height);
}

Texture2D* DetailDatabase::AdoptThreadedAtlas()
{
    Texture2D* made = m_ThreadedAtlas;
    m_ThreadedAtlas = nullptr;
    if (made == nullptr)
        return nullptr;
    Object::RegisterInstanceID(made);
    if ((Texture2D*)m_Atlas != made)
        DestroyAtlas(m_Atlas);
    m_Atlas = PPtr<Texture2D>(made);
    return made;
}

void DetailDatabase::RefreshPrototypes()
{
    const size_t count = m_Prototypes.size();
    std::vector<Texture2D*> textures(count, nullptr);
    RefreshPrototypesStep1(textures.data());
    m_PrototypesDirty = false;

    // The loading thread's rectangles are matched by position: they are used only when the stored
    // list was one texture per prototype and each is the texture its prototype shows now; anything
    // else is packed again (into the same texture), so no prototype takes another's rectangle.
    if (Texture2D* made = AdoptThreadedAtlas())
    {
        const bool matches = m_PendingAtlasRects.size() == count &&
                             std::equal(textures.begin(), textures.end(), m_PendingAtlasSources.begin(),
                                        [](Texture2D* now, Texture2D* packed) { return now == nullptr || now == packed; });
        if (matches)
        {
            made->SetWrapMode(kWrapClamp);
            RelocateProtoUVFromRects(m_PendingAtlasRects.data());
            m_PendingAtlasRects.clear();
            m_PendingAtlasSources.clear();
            UploadTextureAtlas(made, false);
            return;
        }
        m_PendingAtlasRects.clear();
        m_PendingAtlasSources.clear();
    }

    Texture2D* atlas = m_Atlas;
    if (atlas == nullptr)
    {
        atlas = NewAtlasTexture();
        if (atlas == nullptr)
            return;
        atlas->InitTexture(2, 2, kTexFormatARGB32Bit, Texture2D::kMipmapMask, 1);
        m_Atlas = PPtr<Texture2D>(atlas);
    }
    atlas->SetWrapMode(kWrapClamp);
    // Whole rectangles until packed: a failed pack leaves every uv as the prototype has it.
    std::vector<Rectf> rects(count, Rectf(0, 0, 1, 1));
    if (!CreateTextureAtlas(atlas, textures.data(), rects.data(), (unsigned)count, true))
    {
        DestroyAtlas(m_Atlas);
        return;
    }
    RelocateProtoUVFromRects(rects.data());
}

void DetailDatabase::GenerateTextureAtlasThreaded()
{
    DiscardThreadedAtlas();
    const size_t n = m_PreloadTextureAtlasData.size();
    if (n == 0)
        return;
    std::vector<Texture2D*> textures(n, nullptr);
    for (size_t i = 0; i < n; ++i)
    {
        // Only what is loaded already counts: nothing is loaded from this thread.
        const int id = m_PreloadTextureAtlasData[i].GetInstanceID();
        textures[i] = id != 0 ? ObjectCastIfOfClass<Texture2D>(InstanceIDToObjectPartiallyLoadedThreadSafe(id, true)) : nullptr;
        if (textures[i] == nullptr)
            return;
    }
    Texture2D* atlas = NewAtlasTextureOffTheMainThread();
    if (atlas == nullptr)
        return;
    std::vector<Rectf> rects(n, Rectf(0, 0, 1, 1));
    if (!CreateTextureAtlas(atlas, textures.data(), rects.data(), (unsigned)n, false))
    {
        m_ThreadedAtlas = atlas;
        DiscardThreadedAtlas();
        return;
    }
    m_ThreadedAtlas = atlas;
    m_PendingAtlasRects.swap(rects);
    m_PendingAtlasSources.swap(textures);
}

void DetailDatabase::DiscardThreadedAtlas()
{
    m_PendingAtlasRects.clear();
    m_PendingAtlasSources.clear();
    // Registered first: destroying takes it out of the table.
    if (Texture2D* made = m_ThreadedAtlas)
    {
        m_ThreadedAtlas = nullptr;
        Object::RegisterInstanceID(made);
        DestroySingleObject(made);
    }
}

void DetailDatabase::AwakeFromLoadThreaded()
{
    SetDetailPrototypesDirty();
    GenerateTextureAtlasThreaded();
}

void DetailDatabase::MainThreadCleanup()
{
    DiscardThreadedAtlas();
    DestroyAtlas(m_Atlas);
}
