#pragma once
// The object system with the shader classes and the built-in resources file holding the error
// shader, set up as the player loads them, for the shader and material suites.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

void RegisterClass_Material();

namespace builtinshadertest
{
class BuiltinShaderEnvironment
{
public:
    // The object system with text assets and shaders, and materials when asked.
    static void StartObjects(bool materials)
    {
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        if (materials)
            RegisterClass_Material();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    static void StopObjects()
    {
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    // Writes the built-in resources file into a new folder, loads it and the default shaders (a
    // device present converts them).
    void StartBuiltinResources()
    {
        char folder[] = "/tmp/builtinshadersXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        InitPathNamePersistentManager();
        BuiltinResourceManager::StaticInitialize();
        ASSERT_TRUE(TestSupport::WriteBuiltinResources(m_Dir));
        AddPathRemapsForBuiltinResources(m_Dir);
        BuiltinResourceManager::InitializeAllResources();
        Shader::LoadDefaultShaders();
        ASSERT_NE(nullptr, Shader::GetDefaultOrNull());
        ASSERT_NE(nullptr, Shader::GetDefaultZazovoDorShader());
    }
    // Destroys every live object, then the shader system's state and the built-in resources.
    void StopBuiltinResources()
    {
        TestSupport::DeleteAllLiveObjects();
        Shader::CleanupShaders();
        BuiltinResourceManager::StaticDestroy();
        CleanupPersistentManager();
        if (!m_Dir.empty() && system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << m_Dir;
        m_Dir.clear();
    }

    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    static Shader* NewShader(const std::string& source)
    {
        Shader* shader = New<Shader>();
        if (!source.empty())
            shader->SetScript(core::string(source.c_str()));
        return shader;
    }

private:
    std::string m_Dir;
};
} // namespace builtinshadertest
