// Random bytes read as a line renderer, a trail renderer, a billboard asset, a billboard renderer or a
// GUI texture through the streamed and the tolerant readers, in either byte order, then awoken and
// walked as the bounds, the geometry jobs and the GUI layer would.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 line, 1 trail, 2 billboard asset, 3 billboard renderer, 4 GUI texture; larger values wrap),
// the rest is the object data.
//
// Seeds: run with OSTRA_SPECIAL_RENDERER_SEEDS=<folder> set and the fuzzer writes a sample of every
// class in every mode there and exits; Fuzz/corpus/SpecialRendererRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ClassWorld.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ObjectSeedFiles.h"
#include "Sprites/SpriteClasses.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"
#include "Runtime/Sprites/GUI/GUIElement.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/Sprites/Lines/LineBuilder.h"

namespace
{
// The numeric values are part of the input format: a kind is stored in bits 2-4 of the mode byte
// and indexes kClassIDs, kNames and g_Trees. Inserting or reordering entries gives existing corpus
// files another class, so new kinds go just before kKindCount, with matching entries in both
// tables.
enum Kind
{
    kLine,
    kTrail,
    kBillboardAsset,
    kBillboardRenderer,
    kGUITexture,
    kKindCount
};
const int kClassIDs[kKindCount] = {kClassID_LineRenderer, kClassID_TrailRenderer, kClassID_BillboardAsset,
                                   kClassID_BillboardRenderer, kClassID_GUITexture};
const char* const kNames[kKindCount] = {"line", "trail", "billboard-asset", "billboard-renderer", "gui-texture"};

// Made once at startup and kept for the whole run. It must exist before SampleObject builds a
// billboard renderer, which points at it.
BillboardAsset* g_Asset = nullptr;
// One type tree per kind, generated at startup from a sample object and handed to the reader with
// every input of that kind.
TypeTree g_Trees[kKindCount];

// Every class in kClassIDs has to be registered here, because NewObject produces objects by class
// ID alone.
void RegisterClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Behaviour();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_LODGroup();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_TrailRenderer();
    RegisterClass_LineRenderer();
    RegisterClass_BillboardAsset();
    RegisterClass_BillboardRenderer();
    RegisterClass_GUIElement();
    RegisterClass_GUITexture();
    FuzzSupport::InitializeRegisteredClasses();
    Object::CallPostInitializeClass();
}

// Reset runs before any data is read or any sample value is set, so both start from the class
// defaults. The caller destroys the result.
Object* NewObject(int kind)
{
    Object* object = Object::Produce(kClassIDs[kind], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

BillboardAsset* NewQuadAsset()
{
    BillboardAsset* asset = static_cast<BillboardAsset*>(NewObject(kBillboardAsset));
    dynamic_array<Vector2f> shape;
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)})
        shape.push_back(v);
    dynamic_array<uint16_t> indices;
    // Two triangles sharing the edge 1-2; the highest index, 3, names the last of the four
    // corners.
    for (uint16_t i : {0, 2, 1, 1, 2, 3})
        indices.push_back(i);
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    // The negative third and fourth components put both signs into the sample.
    images.push_back(Vector4f(0.5f, 0, -0.5f, -0.5f));
    asset->SetVertices(shape);
    asset->SetIndices(indices);
    asset->SetImages(images);
    asset->SetWidth(2);
    asset->SetHeight(4);
    asset->SetBottom(1);
    return asset;
}

// Serves both the seed files and the type trees. A trail has no branch of its own and keeps its
// reset state.
Object* SampleObject(int kind)
{
    if (kind == kBillboardAsset)
        return NewQuadAsset();
    Object* object = NewObject(kind);
    if (kind == kLine)
    {
        LineRenderer& line = static_cast<LineRenderer&>(*object);
        line.SetVertexCount(3);
        line.SetPosition(1, Vector3f(1, 2, 3));
        line.GetParameters().startWidth = 0.5f;
    }
    else if (kind == kBillboardRenderer)
        static_cast<BillboardRenderer&>(*object).SetBillboard(PPtr<BillboardAsset>(g_Asset));
    else if (kind == kGUITexture)
    {
        GUITexture& texture = static_cast<GUITexture&>(*object);
        texture.m_PixelInset = Rectf(-32, -32, 64, 64);
        texture.m_LeftBorder = texture.m_TopBorder = 2;
    }
    return object;
}


// What a batch job does with the shape: every written index names a written vertex.
void ExerciseBillboardData(const SharedBillboardData& data)
{
    if (!data.IsDrawable())
        return;
    // Two instances where the batch limit allows it, so that the second one's indices have to be
    // shifted past the first one's vertices. The four-corner, six-index quad then needs 8 vertices
    // and 12 indices.
    const unsigned count = BillboardBatchManager::GetMaxBillboardsPerBatch((uint32_t)data.vertices.size()) >= 2 ? 2 : 1;
    std::vector<BillboardBatchManager::BillboardInstance> instances(count);
    for (unsigned i = 0; i < count; ++i)
        instances[i] = {&data, Vector3f((float)i, 0, 0), 1, 1, 0, 0};
    // Both buffers have exactly the needed size, so a write beyond the shape's share leaves the
    // allocation.
    std::vector<BillboardVertex> vertices(data.vertices.size() * count);
    std::vector<uint16_t> indices(data.indices.size() * count);
    BillboardBatchManager::TransformBillboards(vertices.data(), indices.data(), data, instances.data(), 0, count);
    // With two quads the valid indices are 0 to 7; an 8 traps, which ends the process and makes
    // the fuzzer keep the input.
    for (uint16_t index : indices)
        if (index >= vertices.size())
            __builtin_trap();
}

// The kind must be the one the object was produced with, since the casts below are unchecked.
// Values are passed through CheckConsistency before the object awakes and is used.
void Exercise(int kind, Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(0);
    switch (kind)
    {
    case kLine:
    {
        LineRenderer& line = static_cast<LineRenderer&>(object);
        line.UpdateTransformInfo();
        const int n = line.GetVertexCount();
        // The count comes from the input: below two points there is no segment to build, and the
        // upper limit bounds memory and time per input.
        if (n >= 2 && n <= 100000)
        {
            // Two vertices per position, so three positions need six.
            std::vector<LineVertex> out((size_t)n * 2);
            MinMaxAABB bounds;
            // Changed on a copy, so the line itself never holds pointers to these locals.
            LineParameters parameters = line.GetParameters();
            parameters.destination = out.data();
            parameters.bounds = &bounds;
            Build3DLine(&parameters, line.GetPositions(), n);
        }
        // Resizes in both directions, also for counts the build skipped: 7 shrinks to 4, while 3
        // grows to 4 and 0 to 1.
        line.SetVertexCount(n > 4 ? 4 : n + 1);
        break;
    }
    case kTrail:
    {
        TrailRenderer& trail = static_cast<TrailRenderer&>(object);
        trail.UpdateTransformInfo();
        trail.Clear();
        break;
    }
    case kBillboardAsset:
    {
        BillboardAsset& asset = static_cast<BillboardAsset&>(object);
        asset.GetBounds();
        ExerciseBillboardData(asset.GetData());
        break;
    }
    case kBillboardRenderer:
    {
        BillboardRenderer& renderer = static_cast<BillboardRenderer&>(object);
        // Refreshes the cached asset first, because the code below fetches it from that cache.
        renderer.UpdateCachedBillboard();
        renderer.UpdateLocalAABB();
        renderer.GetMaterialCount();
        // The cache can be null, in which case there is no shape to walk.
        if (BillboardAsset* asset = renderer.GetCachedBillboard())
            ExerciseBillboardData(asset->GetData());
        break;
    }
    case kGUITexture:
    {
        GUITexture& texture = static_cast<GUITexture&>(object);
        const Rectf screen(0, 0, 1280, 720);
        texture.GetScreenRect(screen);
        // The point is the centre of the 1280 by 720 screen.
        texture.HitTest(Vector2f(640, 360), screen);
        break;
    }
    default:
        break;
    }
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

// The capabilities and the device are in place before the first object is made, and the classes
// are registered before g_Asset is produced.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().npotSupport = 2;
    SetGfxDevice(new RecordingGfxDevice());
    RegisterClasses();
    // A live asset that stored renderers may name.
    g_Asset = NewQuadAsset();
    if (const char* folder = getenv("OSTRA_SPECIAL_RENDERER_SEEDS"))
    {
        // Shifting by two places the kind above the two reader bits, matching the decoding in
        // LLVMFuzzerTestOneInput: GUI texture, 4, becomes 16.
        FuzzSupport::WriteObjectSeeds(folder, kNames, kKindCount, &SampleObject, [](int kind) { return kind << 2; });
        exit(0);
    }
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        Object* object = SampleObject(kind);
        GenerateTypeTree(*object, g_Trees[kind], kNoTransferInstructionFlags);
        DestroySingleObject(object);
    }
    // Installed last, so messages from setup and seed writing still reach the console.
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mode byte is required, but object data is not: a one-byte input is still read and
    // exercised with an empty buffer.
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    // Three bits give 0 to 7 for five kinds, so 5, 6 and 7 wrap to line, trail and billboard
    // asset. Mode 13 selects kind 3, the billboard renderer, with reader bits 1: streamed and
    // byte-swapped.
    const int kind = ((mode >> 2) & 7) % kKindCount;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Object* object = NewObject(kind);
    TestSupport::ReadObject((TestSupport::ReaderKind)(mode & 3), bytes, g_Trees[kind], *object);
    Exercise(kind, *object);
    DestroySingleObject(object);
    return 0;
}
