#pragma once
// The player's persistent manager: files are named by path, compared without regard to the case
// of ASCII letters. A path keeps the letter case of its first insertion.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int cacheCount);
    ~PathNamePersistentManager() override;

    int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) override;
    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIDToPathNameInternal(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex; // lower-cased path
    std::vector<std::string> m_IndexToPath;
};

// Creates the one manager (reader cache count 2).
void InitPathNamePersistentManager();
// The built-in resource remaps; `basePath` is the folder that holds "resources/Data".
void AddPathRemapsForBuiltinResources(const std::string& basePath);
