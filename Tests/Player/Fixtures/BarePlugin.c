/* A native plug-in without any of the runtime's entry points: only what its scripts import. */
#define EXPORT __attribute__((visibility("default")))

EXPORT int BarePluginAnswer(void)
{
    return 42;
}
