#pragma once
// What a control shows: a text, a tooltip and an image.
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Texture;

struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    PPtr<Texture> m_Image;
};
