#pragma once
// What the serialized-file fuzz target does with materials and legacy programs: the classes they
// need, their seed files, and the operations that walk a loaded material's values.
#include <stdio.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Support/SerializedFileWriter.h"

namespace materialfuzz
{
inline void RegisterClasses()
{
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
}

inline bool IsMaterialClass(int classID)
{
    return classID == kClassID_Material || classID == kClassID_CGProgram;
}

// Produce registers the object under a fresh instance ID already: a second ID would leave the
// first pointing at the object after it is destroyed.
inline Object* NewObject(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

// Files holding a material and a legacy program, in versions 9 and 17, both byte orders, with and
// without type trees.
inline void WriteSeeds(const char* folder)
{
    int written = 0;
    for (int version : {9, 17})
        for (bool bigEndian : {false, true})
            for (bool trees : {false, true})
            {
                TestSupport::SerializedFileWriter writer(version, bigEndian, trees);
                Material* material = static_cast<Material*>(NewObject(kClassID_Material));
                material->Reset();
                material->SetName("Seed");
                material->EnableKeyword("SEED_KEYWORD");
                material->SetOverrideTag("RenderType", "Opaque");
                material->SetCustomRenderQueue(3000);
                OstraPropertySheet& saved = material->GetSavedProperties();
                saved.m_Floats[ZazovoDor::FastPropertyName("_Glossiness")] = 0.5f;
                saved.m_Colors[ZazovoDor::FastPropertyName("_Color")] = ColorRGBAf(1, 0.2f, 0, 1);
                saved.m_TexEnvs[ZazovoDor::FastPropertyName("_MainTex")] = OstraPropertySheet::OstraTexEnv();
                writer.AddObject(1, *material);
                CGProgram* program = static_cast<CGProgram*>(NewObject(kClassID_CGProgram));
                program->SetScript(core::string("program text"));
                writer.AddObject(2, *program);
                const std::string path = std::string(folder) + "/material-v" + std::to_string(version) +
                                         (bigEndian ? "-be" : "-le") + (trees ? "-trees" : "");
                written += writer.WriteToFile(path) ? 1 : 0;
                DestroySingleObject(material);
                DestroySingleObject(program);
            }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

inline void Exercise(Object& object)
{
    if (object.GetClassID() != kClassID_Material)
        return;
    Material& material = static_cast<Material&>(object);
    material.AwakeFromLoad(0);
    std::vector<std::string> names;
    material.GetShaderKeywordNames(names);
    for (const std::string& name : names)
        material.DisableKeyword(name);
    const OstraPropertySheet& saved = material.GetSavedProperties();
    for (const auto& e : saved.m_Floats)
        material.GetFloat(e.first);
    for (const auto& e : saved.m_TexEnvs)
        material.GetTextureScaleAndOffset(e.first);
    material.GetTag("RenderType", true, "");
    material.ComputeCRC();
    // Written again: the sorted forms of whatever was read.
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    material.VirtualRedirectTransfer(write);
    write.GetCachedWriter().CompleteWriting();
}
} // namespace materialfuzz
