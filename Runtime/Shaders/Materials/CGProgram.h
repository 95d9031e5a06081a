#pragma once
// A legacy text asset of shader programs, kept so that old data still loads. Its stored form is
// the text asset's.
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, kClassID_CGProgram, false, false)

public:
    CGProgram(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    // Stores the text; the script class name becomes its last path-name component.
    void SetCGProgram(const std::string& text);
    const OstraStr& GetCGProgram() const { return m_CGProgram; }
    core::string GetScriptClassName() const override { return core::string(m_ScriptClassName.c_str()); }
    void ThreadedCleanup() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    OstraStr m_CGProgram;
    OstraStr m_ScriptClassName;
};

void RegisterClass_CGProgram();
