#pragma once
// A block of text or raw bytes from the game data; the script asset derives from it.
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49, false, false)

public:
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override { ThreadedCleanup(); }

    // Stores the text. Unless asGiven, text that is not valid UTF-8 (as far as its first zero byte)
    // keeps only its bytes 0 to 126 once the scripting runtime exists.
    virtual bool SetScript(const core::string& text, bool asGiven);
    bool SetScript(const core::string& text) { return SetScript(text, false); }
    void SetScriptDontDirty(const core::string& text) { m_Script = text; }
    virtual core::string GetScriptClassName() const { return core::string(); }

    const core::string& GetScript() const { return m_Script; }
    const core::string& GetPathName() const { return m_PathName; }
    void SetPathName(const core::string& path) { m_PathName = path; }

    void ThreadedCleanup() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    core::string m_PathName;
    core::string m_Script;
};

void RegisterClass_TextAsset();
