#pragma once
// An asset listing shader variants (a shader, a pass type and a keyword combination) so that their
// GPU programs can be created ahead of the frame that first needs them.
#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

class Shader;

class ShaderVariantCollection : public NamedObject
{
    DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject, 200, false, false)

public:
    struct VariantInfo
    {
        ShaderKeywordSet keywords;
        int passType;

        VariantInfo() : passType(0) {}
        VariantInfo(int type, const ShaderKeywordSet& set) : keywords(set), passType(type) {}
        // By pass type, then by the keyword words from the highest down.
        bool operator<(const VariantInfo& o) const;
        bool operator==(const VariantInfo& o) const { return passType == o.passType && keywords == o.keywords; }

        static const char* GetTypeString() { return "VariantInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    // Stored as a set (its type name in stored trees) but read in stored order.
    struct VariantList : std::vector<VariantInfo>
    {
    };
    struct ShaderInfo
    {
        VariantList variants; // sorted, no duplicates

        static const char* GetTypeString() { return "ShaderInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(variants, "variants");
        }
    };
    struct ByInstanceID
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
    };
    typedef std::map<PPtr<Shader>, ShaderInfo, ByInstanceID> Shaders;

    ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override { ThreadedCleanup(); }
    void ThreadedCleanup() {}

    // False for a null shader, a pass type beyond the light modes, or a variant already listed.
    bool AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const;
    void ClearVariants();
    int GetVariantCount() const;

    // Applies every listed variant once with an invisible triangle, so that its GPU programs exist
    // before a frame needs them. Free until the collection changes.
    void WarmupShaders();
    bool IsWarmedUp() const { return m_WarmedUp; }
    const Shaders& GetShaders() const { return m_Shaders; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Shaders m_Shaders;
    bool m_WarmedUp;
};

template<>
struct SerializeTraits<ShaderVariantCollection::VariantList>
{
    enum
    {
        kIsBasicType = 0
    };
    static const char* GetTypeString() { return "set"; }
    template<class TransferFunction>
    static void Transfer(ShaderVariantCollection::VariantList& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<ShaderVariantCollection::VariantInfo>&>(data));
    }
};

// The keyword set of script strings: each trimmed of spaces and tabs, empty ones skipped, the rest
// registered as keywords.
ShaderKeywordSet ScriptKeywordsToKeywordSet(const std::vector<std::string>& names);

// Warms every variant of every loaded shader; logs "Shader warmup: ..." with the counts.
void WarmupAllShaders();

// A new collection made from code (hidden and not saved: hide flags 61).
ShaderVariantCollection* CreateShaderVariantCollection();

void RegisterClass_ShaderVariantCollection();
