// The wind-zone export: OstraEngine.WindZone's six fields. Setters store a value only when it
// differs from the stored one; the mode passes through unchecked.
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
// Exposes a native wind zone's values to scripts as getter and setter pairs. Handlers resolve the
// wrapper through one helper, then read the value or compare and store it. The mode pair is
// written out, while a macro generates the float pairs. Two tables matched by position connect
// script names to these functions for registration.
typedef ReadOnlyScriptingObjectOfType<WindZone> WindZoneArg;

WindZone& WindZoneOf(MonoObject* self)
{
    return WindZoneArg(self).GetReference();
}

int WindZone_Get_Custom_PropMode(MonoObject* self)
{
    return WindZoneOf(self).GetMode();
}
// The script's integer is compared and stored without a range check, so a getter can return a
// number that names no mode.
void WindZone_Set_Custom_PropMode(MonoObject* self, int value)
{
    WindZone& zone = WindZoneOf(self);
    if (zone.GetMode() != value)
        zone.SetMode(value);
}

// Name is pasted into the handler names and the native accessors alike: Radius yields
// WindZone_Get_Custom_PropRadius calling GetRadius. The comparison is exact; a NaN differs from
// everything, itself included, so it is stored each time, while -0 over a stored 0 counts as equal
// and is skipped.
#define OSTRA_WIND_ZONE_FLOAT(Name)                                     \
    float WindZone_Get_Custom_Prop##Name(MonoObject* self)              \
    {                                                                   \
        return WindZoneOf(self).Get##Name();                            \
    }                                                                   \
    void WindZone_Set_Custom_Prop##Name(MonoObject* self, float value) \
    {                                                                   \
        WindZone& zone = WindZoneOf(self);                              \
        if (zone.Get##Name() != value)                                  \
            zone.Set##Name(value);                                      \
    }
OSTRA_WIND_ZONE_FLOAT(Radius)
OSTRA_WIND_ZONE_FLOAT(WindMain)
OSTRA_WIND_ZONE_FLOAT(WindTurbulence)
OSTRA_WIND_ZONE_FLOAT(WindPulseMagnitude)
OSTRA_WIND_ZONE_FLOAT(WindPulseFrequency)
#undef OSTRA_WIND_ZONE_FLOAT

const char* const s_WindZoneNames[] = {
    "OstraEngine.WindZone::get_mode",                "OstraEngine.WindZone::set_mode",
    "OstraEngine.WindZone::get_radius",              "OstraEngine.WindZone::set_radius",
    "OstraEngine.WindZone::get_windMain",            "OstraEngine.WindZone::set_windMain",
    "OstraEngine.WindZone::get_windTurbulence",      "OstraEngine.WindZone::set_windTurbulence",
    "OstraEngine.WindZone::get_windPulseMagnitude",  "OstraEngine.WindZone::set_windPulseMagnitude",
    "OstraEngine.WindZone::get_windPulseFrequency",  "OstraEngine.WindZone::set_windPulseFrequency",
    nullptr};
// The order must follow the name table, getter then setter per field. The generated names appear
// only here and in no visible definition, so renaming a macro argument breaks these rows.
const void* const s_WindZoneFunctions[] = {
    (const void*)&WindZone_Get_Custom_PropMode,               (const void*)&WindZone_Set_Custom_PropMode,
    (const void*)&WindZone_Get_Custom_PropRadius,             (const void*)&WindZone_Set_Custom_PropRadius,
    (const void*)&WindZone_Get_Custom_PropWindMain,           (const void*)&WindZone_Set_Custom_PropWindMain,
    (const void*)&WindZone_Get_Custom_PropWindTurbulence,     (const void*)&WindZone_Set_Custom_PropWindTurbulence,
    (const void*)&WindZone_Get_Custom_PropWindPulseMagnitude, (const void*)&WindZone_Set_Custom_PropWindPulseMagnitude,
    (const void*)&WindZone_Get_Custom_PropWindPulseFrequency, (const void*)&WindZone_Set_Custom_PropWindPulseFrequency,
    nullptr};
// Compares row counts only; a getter and setter swapped in one table would still compile.
static_assert(sizeof(s_WindZoneNames) == sizeof(s_WindZoneFunctions), "one handler per name");
} // namespace

void RegisterWindZoneInternalCalls()
{
    RegisterBindingTable(s_WindZoneNames, s_WindZoneFunctions);
}
