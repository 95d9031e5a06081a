#pragma once
// Which components may live together on one game object: the classes a component needs beside
// it, the classes it cannot share a game object with, and the classes that may appear more than
// once. The rules are kept by class ID, so they hold before the classes they name exist.
#include <stddef.h>

#include <map>
#include <string>
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"

class GameObject;
struct ScriptingClass; // opaque managed class handle of the scripting runtime

// A sorted set of unique class IDs. The storage keeps a -1 after the last element, so the set can
// be handed to code that walks a -1 terminated list.
class vector_set_int
{
public:
    vector_set_int() : m_Data(1, -1) {}
    typedef const int* const_iterator;
    const_iterator begin() const { return m_Data.data(); }
    const_iterator end() const { return m_Data.data() + size(); }
    size_t size() const { return m_Data.size() - 1; }
    bool empty() const { return size() == 0; }
    bool contains(int value) const;
    // True when the value was not there yet.
    bool insert(int value);
    void clear() { m_Data.assign(1, -1); }
    const int* terminated() const { return m_Data.data(); }

private:
    std::vector<int> m_Data;
};

// One planned addition: a native class, or the script component with its managed class.
struct AddComponentData
{
    int classID;
    ScriptingClass* scriptClass;
};
typedef dynamic_array<AddComponentData> ComponentsToAdd;

namespace ComponentRequirements
{
void StaticInitialize();
void StaticDestroy();
}

void InitComponentRequirements();

const vector_set_int& FindRequiredComponentsForComponent(int classID);
const vector_set_int& FindConflictingComponents(int classID);
bool DoesComponentAllowMultipleInclusion(int classID);
// The transitive closure of required classes, the class itself included.
void FindAllRequiredComponentsRecursive(int classID, std::set<int>& result);

void AddRequiredComponentIMPL(int classID, int requiredClassID);
void AddConflictingComponentIMPL(int classID, int conflictingClassID);
void AddAllowsMultipleInclusionIMPL(int classID);
void AddAllowComponentReplacementIMPL(int classID);
// The class itself or its nearest superclass that may be replaced, or -1.
int GetAllowComponentReplacementClass(int classID);

bool CanAddComponent(GameObject& gameObject, int classID);
// False (with the refusal in errorString when given) for an abstract class.
bool CheckForAbstractClass(GameObject& gameObject, int classID, std::string* errorString);

// The conflict query the requirement tables install in the game object.
typedef const int* (*FindConflictingClassesFunction)(int classID);
FindConflictingClassesFunction GetComponentRequirementsConflictFunction();
