/* A native plug-in with load and unload entries that count their calls. */
#define EXPORT __attribute__((visibility("default")))

static int gLoads = 0;
static int gUnloads = 0;

EXPORT void OstraPluginLoad(void* interfaces)
{
    (void)interfaces;
    ++gLoads;
}

EXPORT void OstraPluginUnload(void)
{
    ++gUnloads;
}

EXPORT int TestPluginLoadCount(void)
{
    return gLoads;
}

EXPORT int TestPluginUnloadCount(void)
{
    return gUnloads;
}
