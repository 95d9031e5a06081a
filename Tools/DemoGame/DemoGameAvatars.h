#pragma once
// The demo's two stored avatars in "globalgamemanagers", loaded by scripts as resources: "Demo/HumanAvatar"
// (a T-pose humanoid of 16 bones) and "Demo/GenericAvatar" (the same hierarchy, root motion on "Hips"),
// both built from a hierarchy the writer makes and drops again.
#include <vector>

class Object;
class ResourceManager;
namespace TestSupport
{
class SerializedFileWriter;
class SameFileReferences;
} // namespace TestSupport

// Builds the avatars, enters them in the resources and the references; the caller writes them
// (`writes`: path ID and object) and destroys the objects in `made`.
void MakeDemoAvatars(ResourceManager& resources, TestSupport::SameFileReferences& references, std::vector<std::pair<long long, Object*>>& writes,
                     std::vector<Object*>& made);
