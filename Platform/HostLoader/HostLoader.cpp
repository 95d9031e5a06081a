// Stand-in for the TV's host application: opens the player library, enters it through
// Game_Main(appPath, storagePath) and returns its result as the process exit code.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

namespace
{
typedef int (*GameMainFunction)(const char* appPath, const char* appStoragePath);
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <application folder> <storage folder> [player library]\n", argv[0]);
        return 2;
    }
    const char* libraryPath = argc > 3 ? argv[3] : OSTRA_PLAYER_LIBRARY;

    void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "host: cannot load %s: %s\n", libraryPath, dlerror());
        return 2;
    }
    GameMainFunction gameMain = reinterpret_cast<GameMainFunction>(dlsym(library, "Game_Main"));
    if (gameMain == nullptr)
    {
        std::fprintf(stderr, "host: %s has no Game_Main\n", libraryPath);
        dlclose(library);
        return 2;
    }
    int result = gameMain(argv[1], argv[2]);
    std::fprintf(stdout, "host: Game_Main returned %d\n", result);
    // The library stays loaded until the process ends, as on the TV: the C++ runtime linked into it
    // keeps process-lifetime buffers that unloading would orphan.
    return result;
}
