#pragma once
// Hands the ONET module's callbacks to the module manager's registration (the internal-call callback
// registers the script calls; the others have nothing to do) and the scripts' per-frame hook to the
// library manager. The player's start-up calls it before the modules' callbacks run.
void InstallONETModule();

// The script calls of the transport's classes (OstraEngine.Networking) and the advertisement stubs.
void ExportONETworkingBindings();
void ExportOstraAdsInternalBindings();

// The advertisement class, looked up once and again after each script reload (null when absent).
typedef struct _MonoClass MonoClass;
MonoClass* GetOstraAdsScriptingClasses();
// The online services' exports: they register nothing, those services being absent here.
void ExportOstraAdsBindings();
void ExportCustomEventDataBindings();
void ExportOstraAnalyticsHandlerBindings();
void ExportOstraConnectSettingsBindings();
void ExportCrashReportingSettingsBindings();
void ExportOstraPurchasingSettingsBindings();
void ExportOstraAnalyticsSettingsBindings();
