/*
 * Connects the text code to the core through callbacks, an interface object and global hooks.
 * InstallTextRenderingModule hands over four callbacks, among them the initialiser and the
 * cleanup. Initialising publishes the forwarding object and joins the player loop, load and device
 * events; cleaning up withdraws the object and empties the layout cache. Generator flushing is the
 * common thread: it runs whenever cached layouts may no longer match fonts or device resources.
 */
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/Modules/TextRenderingModuleRegistration.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingBindings.h"

namespace
{
using TextRendering::Font;
using TextRendering::TextMeshGenerator;

// The module's face to the core and the GUI: each operation forwards unchanged.
class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                float pixelsPerUnit, int fontSize, int fontStyle) override
    {
        return TextMeshGenerator::Get(text, font, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText,
                                      pixelCorrect, color, pixelsPerUnit, fontSize, fontStyle);
    }
    Vector2f TMGenGetCursorPosition(TextMeshGenerator& generator, const RectT<float>& rect, int index) override
    {
        return generator.GetCursorPosition(rect, index);
    }
    int TMGenGetCursorIndexAtPosition(TextMeshGenerator& generator, const RectT<float>& rect,
                                      const Vector2f& position) override
    {
        return generator.GetCursorIndexAtPosition(rect, position);
    }
    void TMGenFlush() override { TextMeshGenerator::Flush(); }
    int FontGetNumCharactersThatFitWithinWidth(Font& font, const std::vector<uint16_t>& text, float width, int fontSize,
                                               unsigned fontStyle) override
    {
        return font.GetNumCharactersThatFitWithinWidth(text, width, fontSize, fontStyle);
    }
};

// Null before initialisation and again after cleanup, so a start, stop and start cycle creates a
// fresh object each time.
TextRenderingModule* gTextRenderingModule = nullptr;
bool gTextHooksRegistered = false;

void RegisterTextRenderingModuleClasses()
{
    RegisterClass_Font();
    RegisterClass_GUIText();
    RegisterClass_TextMesh();
}

// A rebuilt font texture: the cached layouts point at old glyph places.
void ApplyToMeshes()
{
    // Flush comes first: meshes applied before it could pick up cached layouts that still hold the
    // old glyph places.
    TextMeshGenerator::Flush();
    TextRendering::ApplyToAllTextMeshes();
}
} // namespace

void InitializeTextRenderingModule()
{
    if (gTextRenderingModule == nullptr)
    {
        gTextRenderingModule = OSTRA_NEW(TextRenderingModule, kMemFont)();
        TextRendering::SetITextRendering(gTextRenderingModule);
    }
    // The slot and the apply function are plain assignments, so repeating them on a second
    // start-up is harmless, unlike the registrations below, which add an entry per call.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kCleanupCachedTextMeshes] = &TextMeshGenerator::GarbageCollect;
    TextRendering::SetApplyToMeshesFunction(&ApplyToMeshes);
    // The hooks stay for the life of the process; a second start-up does not add them twice.
    if (gTextHooksRegistered)
        return;
    gTextHooksRegistered = true;
    // The hooks are static functions that need no module object, which is why they can outlast
    // CleanupTextRenderingModule.
    GlobalCallbacks::Get().didCompleteLoad.Register(&TextMeshGenerator::Flush);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&TextRendering::Font::LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&TextMeshGenerator::Flush);
}

void CleanupTextRenderingModule()
{
    // The interface is withdrawn before the delete, so the core is not left holding a pointer to a
    // freed object.
    TextRendering::SetITextRendering(nullptr);
    if (gTextRenderingModule != nullptr)
        OSTRA_DELETE(gTextRenderingModule, kMemFont);
    gTextRenderingModule = nullptr;
    TextMeshGenerator::Flush();
}

void InstallTextRenderingModule()
{
    // Static because its address is handed over: the table has to outlive this call.
    static const TextRenderingModuleCallbacks callbacks = {&RegisterTextRenderingModuleClasses,
                                                           &ExportTextRenderingBindings, &InitializeTextRenderingModule,
                                                           &CleanupTextRenderingModule};
    SetTextRenderingModuleCallbacks(&callbacks);
}
