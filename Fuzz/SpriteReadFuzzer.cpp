// Random bytes read as a sprite or a sprite renderer through the streamed and the tolerant readers,
// in either byte order, then awoken and walked as the draws, the bounds and scripts would.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: a sprite
// renderer instead of a sprite), the rest is the object data.
//
// Seeds: run with OSTRA_SPRITE_SEEDS=<folder> set and the fuzzer writes a sprite (full rectangle and
// overridden mesh) and a sprite renderer in every mode there and exits; Fuzz/corpus/SpriteRead was
// made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ObjectSeedFiles.h"
#include "Sprites/SpriteClasses.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Texture2D* g_Texture = nullptr;
Sprite* g_Sprite = nullptr;
TypeTree g_SpriteTrees[2];

Object* NewSpriteObject(bool renderer)
{
    Object* object = Object::Produce(renderer ? kClassID_SpriteRenderer : kClassID_Sprite, 0, kMemBaseObject,
                                     kCreateObjectDefault);
    if (renderer)
        static_cast<SpriteRenderer*>(object)->SmartReset();
    return object;
}

// kind 0: a full-rectangle sprite; 1: a sprite with an overridden mesh; 2: a renderer of the live
// sprite, flipped and tinted.
Object* SampleSpriteObject(int kind)
{
    if (kind == 2)
    {
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(NewSpriteObject(true));
        renderer->SetSprite(PPtr<Sprite>(g_Sprite));
        renderer->SetFlipX(true);
        renderer->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
        return renderer;
    }
    Sprite* sprite = static_cast<Sprite*>(NewSpriteObject(false));
    sprite->Initialize(g_Texture, Rectf(4, 8, 40, 20), Vector2f(0.25f, 0.75f), 50.0f, 1,
                       kind == 1 ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect, Vector4f(2, 3, 4, 5), -1.0f);
    sprite->AwakeFromLoad(0);
    if (kind == 1)
    {
        const Vector2f vertices[] = {Vector2f(0, 0), Vector2f(40, 0), Vector2f(40, 20), Vector2f(0, 20), Vector2f(20, 10)};
        const uint16_t indices[] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
        sprite->OverrideGeometry(vertices, 5, indices, 12);
    }
    return sprite;
}


void ExerciseMesh(const SpriteRenderData& renderData)
{
    const SharedSpriteRenderData* mesh = renderData.GetSharedData();
    if (mesh == nullptr)
        return;
    // What the draws and the outline rely on: whole triangles naming existing vertices.
    if (mesh->indices.size() % 3 != 0)
        __builtin_trap();
    for (uint16_t index : mesh->indices)
        if (index >= mesh->vertices.size())
            __builtin_trap();
    volatile float sink = 0;
    for (const SpriteVertex& v : mesh->vertices)
        sink = sink + v.position[0] + v.uv[1];
    (void)sink;
}

void ExerciseSpriteObject(bool renderer, Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(0);
    if (renderer)
    {
        SpriteRenderer& r = static_cast<SpriteRenderer&>(object);
        r.UpdateCachedSprite();
        r.GetSpriteBounds();
        r.UpdateLocalAABB();
        if (SharedSpriteRenderData* geometry = r.GetGeometry())
            geometry->Release(kMemGeometry);
        if (Sprite* sprite = r.GetCachedSprite())
            ExerciseMesh(sprite->GetRenderDataForPlayMode());
        return;
    }
    Sprite& sprite = static_cast<Sprite&>(object);
    SpriteRenderData& renderData = sprite.GetRenderDataForPlayMode();
    renderData.CalculateUVsIfNeeded(true, sprite.GetPivot(), sprite.GetRect());
    ExerciseMesh(renderData);
    sprite.GetBounds(Vector2f(0, 0), true, false);
    sprite.GetPadding(false);
    sprite.GetOuterUVs(true);
    sprite.GetInnerUVs(false);
    if (renderData.GetMeshType() != 0)
    {
        const Vector2f vertices[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
        const uint16_t indices[] = {0, 1, 2};
        sprite.OverrideGeometry(vertices, 3, indices, 3);
        ExerciseMesh(renderData);
    }
    // A copy shares the mesh until one side writes.
    SpriteRenderData copy(renderData);
    copy.UnshareData();
    ExerciseMesh(copy);
}

bool QuietSpriteConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().npotSupport = 2;
    SetGfxDevice(new RecordingGfxDevice());
    SpriteTestSupport::RegisterSpriteClasses();

    // A live texture and sprite that stored references may name.
    g_Texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    g_Texture->InitTexture(64, 32, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
    memset(g_Texture->GetWritableImageData(0), 200, g_Texture->GetImageSize());
    g_Sprite = static_cast<Sprite*>(SampleSpriteObject(0));

    if (const char* folder = getenv("OSTRA_SPRITE_SEEDS"))
    {
        static const char* const kNames[3] = {"sprite-quad", "sprite-mesh", "renderer"};
        FuzzSupport::WriteObjectSeeds(folder, kNames, 3, &SampleSpriteObject, [](int kind) { return kind == 2 ? 4 : 0; });
        exit(0);
    }
    for (int renderer = 0; renderer < 2; ++renderer)
    {
        Object* object = SampleSpriteObject(renderer ? 2 : 0);
        GenerateTypeTree(*object, g_SpriteTrees[renderer], kNoTransferInstructionFlags);
        DestroySingleObject(object);
    }
    SetLogEntryHandler(&QuietSpriteConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool renderer = (mode & 4) != 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Object* object = NewSpriteObject(renderer);
    const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)(mode & 3);
    TestSupport::ReadObject(kind, bytes, g_SpriteTrees[renderer ? 1 : 0], *object);
    ExerciseSpriteObject(renderer, *object);
    DestroySingleObject(object);
    return 0;
}
