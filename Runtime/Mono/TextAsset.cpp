#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

namespace
{
const TransferMetaFlags kScriptFlags = (TransferMetaFlags)0x4000001;

// The runtime's own UTF-8 check: a managed string can be made from the text.
bool RuntimeAcceptsUTF8(const char* text)
{
    return mono_string_new_wrapper(text) != nullptr;
}
} // namespace

bool TextAsset::SetScript(const core::string& text, bool asGiven)
{
    m_Script = text;
    if (asGiven || !IsMonoRunning() || !GetMonoManagerPtr())
        return true;
    if (RuntimeAcceptsUTF8(m_Script.c_str()))
        return true;
    core::string kept;
    for (char c : text)
        if ((unsigned char)c <= 126)
            kept += c;
    m_Script = kept;
    return true;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptFlags);
    transfer.Transfer(m_PathName, "m_PathName", kInternalField);
}

void RegisterClass_TextAsset()
{
    RegisterInitializeClassCallback(TextAsset::GetClassIDStatic(), &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
}

// Derived assets in other libraries (the shader) transfer their base through these.
template void TextAsset::Transfer(StreamedBinaryWrite<false>&);
template void TextAsset::Transfer(StreamedBinaryWrite<true>&);
template void TextAsset::Transfer(StreamedBinaryRead<false>&);
template void TextAsset::Transfer(StreamedBinaryRead<true>&);
template void TextAsset::Transfer(RemapPPtrTransfer&);
template void TextAsset::Transfer(ProxyTransfer&);
template void TextAsset::Transfer(SafeBinaryRead&);
