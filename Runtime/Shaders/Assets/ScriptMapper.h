#pragma once
// The global manager (slot 4) that maps shader names to shader assets. Every lookup of a shader by
// name goes through it, as do the fallbacks, used passes and dependencies the parser resolves
// (FindZazovoDorShader). The stored half maps each shader to its name; the name half is rebuilt
// after every read, so that namesakes follow one another in ascending instance-ID order.
#include <map>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"

struct ShaderRefLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, core::string, ShaderRefLess> ObjectToName;
    typedef std::multimap<core::string, PPtr<Shader> > NameToObject;

    void Add(const core::string& name, PPtr<Shader> ref);
    // True when the name half lost an entry.
    bool Remove(PPtr<Shader> ref);
    void Rebuild();
    // Among the live shaders of this name, the last one not hidden with all of 61's bits wins.
    Shader* Find(const core::string& name) const;

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, kClassID_ScriptMapper, false, false)

public:
    ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptMapper() override;
    void ThreadedCleanup() {}

    // The shader of that name, or of its new name when the name is an old one; null when neither is live.
    Shader* FindShader(const core::string& name) const;
    void AddShader(Shader& shader);
    void AddBuiltinShader(const core::string& name, PPtr<Shader> ref);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders;
};

// The new name of a renamed shader, or null when `name` is no old name.
const char* RenameShader(const core::string& name);

// Resolves a shader named by a shader being parsed: only among `dependencies` when the parsed shader
// is baked, else through the mapper (recording what it found in `dependencies`). The last parsed
// name is the same before and after.
Shader* FindZazovoDorShader(const core::string& name, Shader::Dependencies& dependencies, bool useDependenciesOnly);

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

void RegisterClass_ScriptMapper();
