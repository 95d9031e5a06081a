/*
 * Forwards the object model's game-manager loading requests to the persistent manager and the
 * threaded object loader. Both are looked up again on each call that needs them, so a call made
 * while its service is absent yields 0, an error code or no work. One instance without state
 * serves all callers.
 */
#include "Runtime/Persistence/Loading/GameManagerPersistenceAdapter.h"

#include "Runtime/ObjectModel/Managers/GameManagerPersistence.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
class PersistentManagerGameManagerPersistence : public IGameManagerPersistence
{
public:
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) override
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(path, localIdentifierInFile) : 0;
    }

    void LoadObjectsThreaded(int* instanceIDs, int count) override
    {
        ThreadedObjectLoader* loader = GetThreadedObjectLoader();
        // A count of zero or less ends here, which also keeps a negative count from turning into a
        // huge size_t below.
        if (loader == nullptr || instanceIDs == nullptr || count <= 0)
            return;
        // A default progress has no output and no callbacks, so this load reports to nobody.
        LoadProgress progress;
        loader->LoadObjectsThreaded(instanceIDs, size_t(count), progress);
        loader->IntegrateAllThreadedObjects();
    }

    int LoadFileCompletely(const std::string& path) override
    {
        ThreadedObjectLoader* loader = GetThreadedObjectLoader();
        if (loader == nullptr)
            return ThreadedObjectLoader::kLoadFileCannotOpen;
        return loader->LoadFileCompletely(path);
    }

    void GetPreloadDataInstanceIDs(Object& preloadData, dynamic_array<int>& out) override
    {
        // Cleared first, so an object of another class leaves an empty list and not the caller's
        // old ids.
        out.clear();
        // The caller checked the class; anything else has no preload list.
        if (preloadData.IsDerivedFrom(PreloadData::GetClassIDStatic()))
            static_cast<PreloadData&>(preloadData).GetInstanceIDArray(out);
    }
};

PersistentManagerGameManagerPersistence gGameManagerPersistence;
} // namespace

IGameManagerPersistence& GetPersistentManagerGameManagerPersistence()
{
    return gGameManagerPersistence;
}
