#pragma once
// The TV's game-player host service as the runtime reaches it: five imported functions and two
// singletons. On the TV the host process provides them; on this machine our stand-in library
// (TvServiceStandIn.cpp) does, with a control API that hosts and tests use to configure it and to
// inject TV keys.
//
// The virtual tables keep the service's slot order: the runtime calls the event manager's third,
// fourth, fifth and eleventh entries and the open API's sixth to ninth, so the entries in between
// are placeholders that must stay where they are.

#define KAVIK_SERVICE_EXPORT __attribute__((visibility("default")))

namespace KavikEventManager
{
class KAVIK_SERVICE_EXPORT IKVEventManager
{
public:
    static IKVEventManager* KV_GetInstance();

    virtual void Reserved0();
    virtual void Reserved1();
    virtual int IsEventSupported(int eventType);  // third entry
    virtual void EnableEvent(int eventType);      // fourth
    virtual void DisableEvent(int eventType);     // fifth
    virtual void Reserved5();
    virtual void Reserved6();
    virtual void Reserved7();
    virtual void Reserved8();
    virtual void Reserved9();
    virtual void StartTouchTracking();            // eleventh

protected:
    IKVEventManager() {}
    ~IKVEventManager() {}
};
} // namespace KavikEventManager

namespace KavikOpenAPI
{
class KAVIK_SERVICE_EXPORT IKVOpenAPI
{
public:
    static IKVOpenAPI* GetInstance();

    virtual void Reserved0();
    virtual void Reserved1();
    virtual void Reserved2();
    virtual void Reserved3();
    virtual void Reserved4();
    // Each string result is NUL-terminated within capacity bytes.
    virtual void GetTimeOnTV(char* out, int capacity);  // sixth entry
    virtual void GetUid(char* out, int capacity);       // seventh
    virtual void GetDUid(char* out, int capacity);      // eighth
    virtual int GetServerType();                        // ninth

protected:
    IKVOpenAPI() {}
    ~IKVOpenAPI() {}
};
} // namespace KavikOpenAPI

extern "C" {
KAVIK_SERVICE_EXPORT unsigned Get_Kavik_Platform_Version();
KAVIK_SERVICE_EXPORT void Set_USE_KV_Pfm_VER(unsigned version);
KAVIK_SERVICE_EXPORT void KV_FreeUserEvent(void* payload);
}
