// The rendering-classes export: the static OstraEngine.Rendering.GraphicsSettings over the built-in
// shader settings of the graphics settings manager (types without settings of their own reach
// those of type 0). Without the manager the modes read 0, the shaders null, and writes are dropped.
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace
{
// The mode is passed on as the caller gave it: this handler makes no range check of its own on the
// type or the mode.
void GraphicsSettings_CUSTOM_SetShaderMode(int type, int mode)
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->GetBuiltinShaderSettings(type).m_Mode = mode;
}
int GraphicsSettings_CUSTOM_GetShaderMode(int type)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? settings->GetBuiltinShaderSettings(type).m_Mode : 0;
}
void GraphicsSettings_CUSTOM_SetCustomShader(int type, MonoObject* shader)
{
    // The manager is tested before the shader is unwrapped, so without a manager the shader
    // argument is not looked at.
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    Shader* native = ReadOnlyScriptingObjectOfType<Shader>(shader).GetPtr();
    // The settings keep an instance ID, not a pointer. A null shader is stored as ID 0, which
    // clears the custom shader for this type.
    settings->GetBuiltinShaderSettings(type).m_Shader = ShaderRef(native != nullptr ? native->GetInstanceID() : 0);
}
MonoObject* GraphicsSettings_CUSTOM_GetCustomShader(int type)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // Because only the ID is kept, the object is looked up again at each read and then given its
    // script wrapper.
    return Scripting::ScriptingWrapperFor(Object::IDToPointer(settings->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID()));
}

const char* const s_GraphicsSettingsNames[] = {
    "OstraEngine.Rendering.GraphicsSettings::SetShaderMode", "OstraEngine.Rendering.GraphicsSettings::GetShaderMode",
    "OstraEngine.Rendering.GraphicsSettings::SetCustomShader", "OstraEngine.Rendering.GraphicsSettings::GetCustomShader",
    nullptr};
const void* const s_GraphicsSettingsFunctions[] = {
    (const void*)&GraphicsSettings_CUSTOM_SetShaderMode, (const void*)&GraphicsSettings_CUSTOM_GetShaderMode,
    (const void*)&GraphicsSettings_CUSTOM_SetCustomShader, (const void*)&GraphicsSettings_CUSTOM_GetCustomShader, nullptr};
// Both tables hold four rows and a closing nullptr, five pointers each. The check catches a row
// added to one side only, but not two rows in a different order.
static_assert(sizeof(s_GraphicsSettingsNames) == sizeof(s_GraphicsSettingsFunctions), "one handler per name");
} // namespace

// The handlers have internal linkage, so this function is what other code calls to make them
// reachable.
void RegisterGraphicsSettingsInternalCalls()
{
    RegisterBindingTable(s_GraphicsSettingsNames, s_GraphicsSettingsFunctions);
}
