/*
 * Turns the component's text settings into geometry for the renderer on the same game object.
 * ApplyToMesh fetches a laid-out entry from the shared text-mesh cache, copies its mesh through a
 * scale and offset matrix into the component's own mesh, and hands that to the renderer. Setters
 * store a changed value and go straight to ApplyToMesh, while waking an active component first
 * sets up the renderer and its material. The cached entry may serve several components, so it is
 * only read here.
 */
#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRendering
{
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace
{
MeshRenderer* FindMeshRenderer(const TextMesh& textMesh)
{
    GameObject* gameObject = textMesh.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactTypeImplementation(kClassID_MeshRenderer));
}

void TextMeshDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->DidAddComponent();
}
} // namespace

TextMesh::TextMesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_OffsetZ(0.0f), m_CharacterSize(1.0f), m_LineSpacing(1.0f), m_Anchor(0),
      m_Alignment(0), m_TabSize(4.0f), m_FontSize(0), m_FontStyle(0), m_RichText(true),
      m_Color(255, 255, 255, 255), m_ApplyCount(0)
{
}

TextMesh::~TextMesh()
{
}

// Restores the layout numbers only; text, font, font size, style, rich text and colour keep their
// values.
void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

// Names and order form the stored layout, so both must stay stable. The alignment step follows the
// lone bool, before the wider fields. The private mesh is left out because it can be rebuilt from
// these fields.
template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

// Resolves the reference on each call and makes a new mesh when it yields none, whether none was
// made yet or it has been destroyed. The instance ID is assigned before the reference is taken,
// since the reference identifies the mesh by it.
Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = m_Mesh)
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(61);
    m_Mesh = PPtr<Mesh>(mesh);
    return mesh;
}

// Can still return null, because GetBuiltinFont has nothing to give before the built-in resources
// are initialised.
Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetBuiltinFont();
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    UTF16String text;
    UTF8ToUTF16String(m_Text.c_str(), text);
    TextMeshGenerator* entry = TextMeshGenerator::Get(text, GetFont(), m_Anchor, m_Alignment, 0.0f, m_TabSize,
                                                      m_LineSpacing, m_RichText, false, m_Color, 1.0f, m_FontSize,
                                                      m_FontStyle);
    // Without a laid-out entry the private mesh keeps its earlier content and the count does not
    // move.
    if (entry == nullptr || entry->GetMesh() == nullptr)
        return;
    ++m_ApplyCount;
    const RectT<float>& bounds = entry->GetBounds();
    const float w = bounds.width;
    const float h = bounds.height;
    float x = 0.0f;
    float y = 0.0f;
    // Moves the anchor point to the origin, in layout units. With w 10, h 2 and anchor 4, column
    // and row are both 1, giving x -5 and y 1; centred alignment then adds 5, so x ends at 0.
    if (m_Anchor >= 0 && m_Anchor <= 8)
    {
        const int column = m_Anchor % 3;
        const int row = m_Anchor / 3;
        x = column == 0 ? 0.0f : (column == 1 ? -w * 0.5f : -w);
        y = row == 0 ? 0.0f : (row == 1 ? h * 0.5f : h);
    }
    // The generator centres or right-aligns its lines on x 0.
    if (m_Alignment == 1)
        x += w * 0.5f;
    else if (m_Alignment == 2)
        x += w;

    Font* font = entry->GetFont();
    // The layout's y runs down and the mesh's runs up, hence the negative y scale. The x and y
    // offsets are in layout units and need the factor k, while m_OffsetZ goes in unscaled.
    const float k = m_CharacterSize * (font != nullptr ? font->m_PixelScale : 1.0f);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x * k, y * k, m_OffsetZ));
    matrix.Scale(Vector3f(k, -k, k));
    mesh->CopyTransformed(*entry->GetMesh(), matrix);
    // Takes the bounds the mesh holds after the copy as still untransformed and applies the matrix
    // to them once, so this must stay behind CopyTransformed.
    AABB local;
    TransformAABB(mesh->GetBounds(), matrix, local);
    mesh->SetBounds(local);

    // Assigned on each layout because GetMesh may just have made a new mesh.
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::SetupMeshRenderer()
{
    if (!IsActive())
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    // Fills slot 0 only when it exists and holds no reference, so a material chosen elsewhere is
    // kept. SetFont does not come through here and leaves the renderer's material alone.
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).GetInstanceID() == 0)
        if (Font* font = GetFont())
            renderer->SetMaterial(font->m_DefaultMaterial, 0);
}

void TextMesh::DidAddComponent()
{
    SetupMeshRenderer();
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActive())
        return;
    SetupMeshRenderer();
    ApplyToMesh();
}

void TextMesh::MainThreadCleanup()
{
    // The mesh may already be gone; the reference then resolves to null and is only cleared.
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
    m_Mesh = PPtr<Mesh>();
    Super::MainThreadCleanup();
}

void TextMesh::SetText(const core::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    // Compares instance IDs, so two references to the same font cause no new layout.
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

// The setters lay the text out again only on a change (floats compared exactly).
#define TEXT_MESH_SETTER(Name, Type, Field) \
    void TextMesh::Set##Name(Type value)    \
    {                                       \
        if (Field == value)                 \
            return;                         \
        Field = value;                      \
        ApplyToMesh();                      \
    }
TEXT_MESH_SETTER(FontSize, int, m_FontSize)
TEXT_MESH_SETTER(FontStyle, int, m_FontStyle)
TEXT_MESH_SETTER(OffsetZ, float, m_OffsetZ)
TEXT_MESH_SETTER(CharacterSize, float, m_CharacterSize)
TEXT_MESH_SETTER(LineSpacing, float, m_LineSpacing)
TEXT_MESH_SETTER(TabSize, float, m_TabSize)
TEXT_MESH_SETTER(RichText, bool, m_RichText)
TEXT_MESH_SETTER(Color, ColorRGBA32, m_Color)
#undef TEXT_MESH_SETTER

void TextMesh::SetAlignment(int alignment)
{
    // Narrowed before comparing, as the field holds 16 bits: 65537 is stored as 1, and comparing
    // the wide value would lay the text out again on each call.
    if (m_Alignment == (int16_t)alignment)
        return;
    m_Alignment = (int16_t)alignment;
    ApplyToMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    if (m_Anchor == (int16_t)anchor)
        return;
    m_Anchor = (int16_t)anchor;
    ApplyToMesh();
}

void TextMesh::InitializeClass()
{
    GameObject::RegisterMessageHandler(TextMesh::GetClassIDStatic(), kDidAddComponent, &TextMeshDidAddComponent, 2);
}

// Neither this loop nor ApplyToMesh asks whether a component is active.
void ApplyToAllTextMeshes()
{
    dynamic_array<Object*> meshes;
    Object::FindObjectsOfType(TextMesh::GetClassIDStatic(), meshes);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
} // namespace TextRendering

void RegisterClass_TextMesh()
{
    using TextRendering::TextMesh;
    RegisterInitializeClassCallback(TextMesh::GetClassIDStatic(), &TextMesh::RegisterClass, &TextMesh::InitializeClass,
                                    nullptr, nullptr);
}
