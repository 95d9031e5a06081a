/*
 * Builds two tables of functions that transfer GUIStyle script fields, one for single fields and
 * one for arrays, each indexed by the number of the transfer kind. Installing hands over a pointer
 * to the filled tables, and uninstalling hands over null.
 */
#include "Runtime/IMGUI/GUIStyleFieldCommands.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace ScriptFieldTransferDetail
{
template<>
struct ScriptNativeClassAfterRead<GUIStyle>
{
    static void Run(MonoObject* style) { InvokeGUIStyleAfterDeserialize(style); }
};
} // namespace ScriptFieldTransferDetail

namespace
{
template<class Kind>
void AddKind(GUIStyleFieldCommands& commands)
{
    const int kind = ScriptFieldTransferDetail::KindTraits<Kind>::kKind;
    commands.field[kind] = &ScriptFieldTransferDetail::TransferNativeClassField<Kind, GUIStyle>;
    commands.array[kind] = &ScriptFieldTransferDetail::TransferNativeClassArrayField<Kind, GUIStyle>;
}

GUIStyleFieldCommands MakeCommands()
{
    GUIStyleFieldCommands commands{};
    AddKind<StreamedBinaryRead<false> >(commands);
    AddKind<StreamedBinaryRead<true> >(commands);
    AddKind<StreamedBinaryWrite<false> >(commands);
    AddKind<StreamedBinaryWrite<true> >(commands);
    AddKind<SafeBinaryRead>(commands);
    AddKind<ProxyTransfer>(commands);
    AddKind<RemapPPtrTransfer>(commands);
    AddKind<JSONWrite>(commands);
    AddKind<JSONRead>(commands);
    return commands;
}
} // namespace

void InstallGUIStyleFieldCommands()
{
    // Built on the first call and reused by later ones; being static, it keeps the pointer passed
    // on valid after this function returns.
    static const GUIStyleFieldCommands commands = MakeCommands();
    SetGUIStyleFieldCommands(&commands);
}

void UninstallGUIStyleFieldCommands()
{
    SetGUIStyleFieldCommands(nullptr);
}
