#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"

#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

namespace
{
std::string ToLowerAsciiString(const std::string& path)
{
    std::string lower(path);
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}
} // namespace

PathNamePersistentManager::PathNamePersistentManager(int options, int cacheCount)
    : PersistentManager(options, cacheCount)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    m_IndexToPath.clear();
    m_PathToIndex.clear();
}

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    std::string lower = ToLowerAsciiString(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(lower);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    int index = (int)m_IndexToPath.size();
    m_PathToIndex.insert(std::make_pair(lower, index));
    m_IndexToPath.push_back(path);
    AddStream();
    return index;
}

int PathNamePersistentManager::InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create)
{
    return InsertPathNameInternal(std::string(identifier.pathName.c_str(), identifier.pathName.size()), create);
}

std::string PathNamePersistentManager::PathIDToPathNameInternal(int fileIndex)
{
    if (fileIndex < 0 || (size_t)fileIndex >= m_IndexToPath.size())
        return std::string();
    return m_IndexToPath[(size_t)fileIndex];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int fileIndex)
{
    FileIdentifier identifier;
    std::string path = PathIDToPathNameInternal(fileIndex);
    identifier.pathName = core::string(path.c_str(), path.size());
    return identifier;
}

void InitPathNamePersistentManager()
{
    if (GetPersistentManagerPtr() == nullptr)
        new PathNamePersistentManager(0, 2);
}

void AddPathRemapsForBuiltinResources(const std::string& basePath)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap("library/ostra default resources",
                         AppendPathName(basePath, "resources/Data/Resources/ostra default resources"));
    manager.SetPathRemap(ToLowerAsciiString("Resources/ostra_builtin_extra"), "Resources/ostra_builtin_extra");
}
