#pragma once
// What the font fuzzers share: the font and texture classes over a recording device, and no device
// font folders (their files would make runs depend on the machine).
#include <string>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"

inline void InitializeFontFuzzing()
{
    GetGraphicsCaps().maxTextureSize = 1024;
    SetGfxDevice(new RecordingGfxDevice());
    Object::StaticInitialize();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_NamedObject();
    RegisterClass_Font();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    std::vector<std::string> none;
    TextRendering::SetFontFolders(&none);
}
