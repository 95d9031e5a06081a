/* Our stand-in for the TV's gamepad client library, loaded by name. FAKE_GAMEPAD_CREATE_FAILS=1
   makes its create function fail. */
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

static int gManager = 0;
static int gDestroyed = 0;

EXPORT void* Gamepad_Create(void)
{
    const char* fails = getenv("FAKE_GAMEPAD_CREATE_FAILS");
    if (fails != NULL && fails[0] == '1')
        return NULL;
    return &gManager;
}

EXPORT int Gamepad_Destroy(void)
{
    return ++gDestroyed + 40;
}

EXPORT void* Gamepad_GetManager(void)
{
    return &gManager;
}
