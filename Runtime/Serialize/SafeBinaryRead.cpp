/*
 * Reads objects whose stored layout may differ from the current classes, by following the stored
 * type tree. BeginTransfer looks a field up by name among the children of the current stack level,
 * finds its byte position with Walk and pushes a level, which EndTransfer pops. Fields stored
 * under an old name are matched through a per-reader and a global rename table, and fields of
 * another type get a function from the converter table. Init and then InitRead must come first,
 * since positions and range checks rest on them.
 */
#include "Runtime/Serialize/SafeBinaryRead.h"

#include <string.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
enum { kInitialStackCapacity = 64 };
const uint32_t kUnalignedMask = kAlignAfterField | kChildAlignsField;

// True if the node takes the same number of bytes wherever it starts: its size is known and no
// alignment padding is involved. Only then can array element i be placed at start + i *
// m_ByteSize.
bool IsFixedSizeUnaligned(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & kUnalignedMask) == 0;
}

typedef SafeBinaryRead::ConverterTable ConverterTable;

// Made by the start-up table; a converter registered earlier makes it on demand.
RuntimeStatic<ConverterTable> s_Converters(kMemSerialization);
RegisterRuntimeInitializeAndCleanup s_ConvertersRegistration(RuntimeStatic<ConverterTable>::StaticInitialize,
                                                             RuntimeStatic<ConverterTable>::StaticDestroy, 0,
                                                             &s_Converters);

ConverterTable& Converters()
{
    return *s_Converters;
}

AllowNameConversions* gGlobalNameConversions = nullptr;

char* CopyString(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = new char[length];
    memcpy(copy, text, length);
    return copy;
}

// position + amount, or `end` when that would pass it.
size_t AdvanceClamped(size_t position, size_t amount, size_t end)
{
    // Compares with the space left, because position + amount could wrap around. With position 90
    // and end 100, amounts of 10 and 20 both give 100.
    if (position >= end || amount > end - position)
        return end;
    return position + amount;
}
} // namespace

// ---- allowed old names ----

AllowNameConversions::~AllowNameConversions()
{
    if (!ownsStrings)
        return;
    for (Table::iterator it = table.begin(); it != table.end(); ++it)
    {
        for (const char* old : it->second)
            delete[] old;
        delete[] it->first.first;
        delete[] it->first.second;
    }
}

// Files old names under the pair (type name, new name), so one lookup for a wanted field gives the
// names it may be stored under. Without ownership the table keeps the caller's pointers, and the
// strings must outlive it.
void AllowNameConversions::Add(const char* typeName, const char* oldName, const char* newName)
{
    const std::pair<const char*, const char*> key(typeName, newName);
    Table::iterator entry = table.find(key);
    if (entry == table.end())
    {
        std::pair<const char*, const char*> stored = key;
        if (ownsStrings)
            stored = std::make_pair((const char*)CopyString(typeName), (const char*)CopyString(newName));
        entry = table.insert(std::make_pair(stored, OldNames())).first;
    }
    if (!ownsStrings)
    {
        entry->second.insert(oldName);
        return;
    }
    // The set refuses a name it already holds; the spare copy is then freed at once.
    char* copy = CopyString(oldName);
    if (!entry->second.insert(copy).second)
        delete[] copy;
}

AllowNameConversions* CreateAllowNameConversions()
{
    return new AllowNameConversions(true);
}

void DestroyAllowNameConversions(AllowNameConversions* conversions)
{
    delete conversions;
}

AllowNameConversions* GetGlobalAllowNameConversions()
{
    if (gGlobalNameConversions == nullptr)
        gGlobalNameConversions = OSTRA_NEW(AllowNameConversions, kMemSerialization)(false);
    return gGlobalNameConversions;
}

const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* conversions,
                                                              const char* typeName, const char* newName)
{
    if (conversions == nullptr || typeName == nullptr || newName == nullptr)
        return nullptr;
    AllowNameConversions::Table::const_iterator it = conversions->table.find(std::make_pair(typeName, newName));
    return it == conversions->table.end() ? nullptr : &it->second;
}

namespace
{
// The global old names live from start-up to shut-down; classes fill them as they register.
void CreateGlobalNameConversions(void*)
{
    GetGlobalAllowNameConversions();
}
void DestroyGlobalNameConversions(void*)
{
    AllowNameConversions* conversions = gGlobalNameConversions;
    // Cleared before the delete, so a later lookup sees null, which means no old names, and not a
    // dangling pointer.
    gGlobalNameConversions = nullptr;
    OSTRA_DELETE(conversions, kMemSerialization);
}
RegisterRuntimeInitializeAndCleanup gGlobalNameConversionsRegistration(&CreateGlobalNameConversions,
                                                                       &DestroyGlobalNameConversions, 0);
} // namespace

bool IsNameConversionAllowed(const AllowNameConversions::OldNames* oldNames, const char* storedName)
{
    return oldNames != nullptr && storedName != nullptr && oldNames->count(storedName) != 0;
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    GetGlobalAllowNameConversions()->Add(typeName, oldName, newName);
}

// Renames are looked up by exact type name, without regard to inheritance, so each derived class
// needs its own entry. If the base class has no ID yet, only the base name is registered; the
// classes must therefore be known before this is called.
void RegisterAllowNameConversionInDerivedTypes(const char* baseTypeName, const char* oldName, const char* newName)
{
    RegisterAllowNameConversion(baseTypeName, oldName, newName);
    const int baseID = Object::StringToClassID(baseTypeName);
    if (baseID < 0)
        return;
    dynamic_array<int> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(baseID, derived, true);
    for (size_t i = 0; i < derived.size(); ++i)
    {
        const char* name = Object::ClassIDToString(derived[i]);
        if (name != nullptr && derived[i] != baseID)
            RegisterAllowNameConversion(name, oldName, newName);
    }
}

void RegisterStandardOldFieldNames()
{
    // (type name, old name, new name)
    static const char* const kRenames[][3] = {
        {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
        {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
        {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
        {"GUISkin", "customStyles", "m_CustomStyles"},
        {"DavaVurudirov", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
        {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
        {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
        {"PhysicMaterial", "bouncyness", "bounciness"},
        {"PolygonCollider2D", "m_Poly", "m_Points"},
        {nullptr, "m_CollideConnected", "m_EnableCollision"}, // Joint2D and its derived classes
        {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
        {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
        {"PlatformEffector2D", "m_OneWay", "m_UseOneWay"},
        {"PlatformEffector2D", "m_SideFriction", "m_UseSideFriction"},
        {"PlatformEffector2D", "m_SideBounce", "m_UseSideBounce"},
        {"PlatformEffector2D", "m_SideAngleVariance", "m_SideArc"},
        {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
        {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
        {"AnimationClip", "m_UseCompression", "m_Compressed"},
        {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
        {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
        {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
        {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
        {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
        {"StateConstant", "m_ID", "m_PathID"},
        {"RenderSettings", "m_Ambient", "m_AmbientLight"},
        {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
        {"CharacterInfo", "width", "advance"},
        {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
        {"TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders"},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
        {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
        {"MeshFilter", "m_LodMesh", "m_Mesh"},
        {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
        {"RectTransform", "m_Position", "m_AnchoredPosition"},
    };
    for (const auto& rename : kRenames)
    {
        if (rename[0] == nullptr)
            RegisterAllowNameConversionInDerivedTypes("Joint2D", rename[1], rename[2]);
        else
            RegisterAllowNameConversion(rename[0], rename[1], rename[2]);
    }
}

// ---- converter table ----

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* function)
{
    // The pair has a direction: a function for (stored, requested) is not used for the reverse.
    // Registering a pair again replaces its function.
    Converters()[std::make_pair(storedType, requestedType)] = function;
}

ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType, const char* requestedType)
{
    ConverterTable& table = Converters();
    ConverterTable::const_iterator it = table.find(std::make_pair(storedType, requestedType));
    return it == table.end() ? nullptr : it->second;
}

void SafeBinaryRead::CleanupConverterTable()
{
    // Emptying a table that shut-down already freed must not make a new one.
    if (ConverterTable* table = s_Converters.GetInstancePtr())
        table->clear();
}

// ---- the reader ----

SafeBinaryRead::SafeBinaryRead()
    : m_Flags(kNoTransferInstructionFlags), m_UserData(nullptr), m_MemLabel(kMemDefault), m_Source(nullptr),
      m_BaseBytePosition(0), m_BaseSize(0), m_CurrentStackInfo(nullptr), m_CurrentArrayPosition(nullptr),
      m_PositionInArray(kMemSerialization), m_ArrayPositions(kMemSerialization), m_AllowNameConversions(nullptr),
      m_DidReadLastProperty(false)
{
    m_PositionInArray.reserve(kInitialStackCapacity);
    m_ArrayPositions.reserve(kInitialStackCapacity);
}

// Sets the range and clears what an earlier read left behind; InitRead then attaches the source
// over this range. User data and the allowed old names are kept.
CachedReader& SafeBinaryRead::Init(const TypeTreeIterator& storedRoot, size_t position, size_t size,
                                   TransferInstructionFlags flags, MemLabelIdentifier label)
{
    m_OldBaseType = storedRoot;
    m_BaseBytePosition = position;
    m_BaseSize = size > (size_t)-1 - position ? (size_t)-1 - position : size;
    m_Flags = flags;
    m_MemLabel = label;
    m_PositionInArray.clear();
    m_ArrayPositions.clear();
    m_CurrentStackInfo = nullptr;
    m_CurrentArrayPosition = nullptr;
    m_DidReadLastProperty = false;
    return m_Cache;
}

void SafeBinaryRead::InitRead(CacheReaderBase& source)
{
    m_Source = &source;
    m_Cache.InitRead(source, m_BaseBytePosition, m_BaseSize);
}

// Starts a reader at the field the other one has open, or at its root if none is. The range runs
// to the end of the other's range, not of the field: with a range of 100 to 150 and a field at
// 120, it covers 30 bytes.
CachedReader& SafeBinaryRead::Init(const SafeBinaryRead& other)
{
    TypeTreeIterator root = other.m_OldBaseType;
    size_t position = other.m_BaseBytePosition;
    if (other.m_CurrentStackInfo != nullptr)
    {
        root = other.m_CurrentStackInfo->type;
        position = other.m_CurrentStackInfo->bytePosition;
    }
    const size_t end = other.RangeEnd();
    Init(root, position, position < end ? end - position : 0, other.m_Flags, other.m_MemLabel);
    m_UserData = other.m_UserData;
    m_AllowNameConversions = other.m_AllowNameConversions;
    m_Source = other.m_Source;
    if (m_Source != nullptr)
        m_Cache.InitRead(*m_Source, m_BaseBytePosition, m_BaseSize);
    return m_Cache;
}

void SafeBinaryRead::OverrideRootTypeName(const char* name)
{
    // BeginTransfer looks up old names of child fields under this type name, so it must be set
    // before those fields are read. It is lost when the level is popped.
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->currentTypeName = name;
}

// Reads the count in front of an array's elements; on failure count is left unchanged. With 20
// bytes from position to the range end, 16 remain after the count, so a count of 16 passes and 17
// marks the data as corrupted.
bool SafeBinaryRead::ReadCount(size_t position, int32_t& count)
{
    const size_t end = RangeEnd();
    if (position >= end || end - position < sizeof(int32_t))
    {
        m_Cache.MarkCorrupted();
        return false;
    }
    int stored = 0;
    m_Cache.Read(stored, position);
    if (IsByteSwapping())
        SwapEndianBytes(stored);
    if (m_Cache.IsOutOfBounds())
        return false;
    // Every element takes at least a byte: a larger count cannot be real data.
    if (stored < 0 || (size_t)stored > end - position - sizeof(int32_t))
    {
        m_Cache.MarkCorrupted();
        return false;
    }
    count = stored;
    return true;
}

// Moves position past one stored node, which is how the place of a later field is found. A fixed
// size is added in one step, an array needs its count read from the data, and other nodes are
// passed child by child.
void SafeBinaryRead::Walk(const TypeTreeIterator& node, size_t* position)
{
    const TypeTreeNode& n = *node.GetNode();
    const size_t end = RangeEnd();
    // The node's own trailing alignment does not prevent this shortcut, as it is applied at the
    // bottom. Alignment inside a child does, because that padding depends on where the child
    // starts.
    if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kChildAlignsField) == 0)
        *position = AdvanceClamped(*position, (size_t)n.m_ByteSize, end);
    else if (n.m_IsArray)
    {
        int32_t count = 0;
        if (!ReadCount(*position, count))
        {
            *position = end;
            return;
        }
        *position += sizeof(int32_t);
        TypeTreeIterator element = node.Children();
        if (!element.IsNull())
            element = element.Next();
        if (!element.IsNull() && count > 0)
        {
            const TypeTreeNode& e = *element.GetNode();
            if (!IsFixedSizeUnaligned(e))
            {
                for (int32_t i = 0; i < count && *position < end && !m_Cache.IsOutOfBounds(); ++i)
                    Walk(element, position);
            }
            else if (e.m_ByteSize != 0)
            {
                // Dividing the space left keeps the product below from overflowing. With 40 bytes
                // left and 12-byte elements, a count of 3 fits and 4 is corrupt.
                if ((size_t)count > (end - *position) / (size_t)e.m_ByteSize)
                {
                    m_Cache.MarkCorrupted();
                    *position = end;
                    return;
                }
                *position += (size_t)count * (size_t)e.m_ByteSize;
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull() && !m_Cache.IsOutOfBounds(); child = child.Next())
            Walk(child, position);
    }
    if (n.m_MetaFlag & kAlignAfterField)
    {
        // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays. If the addition wraps near
        // the largest size_t, the test below keeps position from jumping backwards.
        const size_t aligned = (*position + 3) & ~(size_t)3;
        if (aligned >= *position)
            *position = aligned;
    }
}

// Finds a stored field and makes it the current level. After kNotFound nothing was pushed, so
// EndTransfer must not follow; after any other result it must. kNeedConversion with a null
// converter means the types differ and no function is registered for the pair.
int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter,
                                  bool allowTypeMismatch)
{
    if (converter != nullptr)
        *converter = nullptr;
    // Stays false when the field is missing; EndTransfer sets it to true.
    m_DidReadLastProperty = false;

    if (m_PositionInArray.empty())
    {
        if (m_OldBaseType.IsNull())
            return kNotFound;
        if (!(m_OldBaseType.Name() == name))
            DebugStringToFile("name != m_OldBaseType.Name ()", 0, __FILE__, __LINE__, kLogModeError);
        StackedInfo root;
        root.type = m_OldBaseType;
        root.currentTypeName = typeName;
        root.bytePosition = m_BaseBytePosition;
        root.version = 1;
        root.cachedBytePosition = m_BaseBytePosition;
        root.cachedIterator = m_OldBaseType.Children();
        m_PositionInArray.push_back(root);
        m_CurrentStackInfo = &m_PositionInArray.back();
        return kMatchesType;
    }

    StackedInfo& parent = *m_CurrentStackInfo;
    TypeTreeIterator found;
    size_t position = parent.cachedBytePosition;
    // Searches on from the field found last, so reading fields in stored order does not walk the
    // same bytes again.
    for (TypeTreeIterator child = parent.cachedIterator; !child.IsNull(); child = child.Next())
    {
        if (child.Name() == name)
        {
            found = child;
            break;
        }
        Walk(child, &position);
    }
    if (found.IsNull())
    {
        const AllowNameConversions::OldNames* own =
            GetAllowNameConversions(m_AllowNameConversions, parent.currentTypeName, name);
        const AllowNameConversions::OldNames* global =
            GetAllowNameConversions(gGlobalNameConversions, parent.currentTypeName, name);
        // Starts over at the first child, for fields requested out of stored order or stored under
        // an old name. The first match in stored order wins, whether by current or old name.
        position = parent.bytePosition;
        for (TypeTreeIterator child = parent.type.Children(); !child.IsNull(); child = child.Next())
        {
            const char* storedName = child.Name().c_str();
            if (child.Name() == name || IsNameConversionAllowed(own, storedName) ||
                IsNameConversionAllowed(global, storedName))
            {
                found = child;
                break;
            }
            Walk(child, &position);
        }
        if (found.IsNull())
            return kNotFound;
    }
    // Saved before the array step below changes position. The iterator stays on the found node, so
    // the next request for an array element matches it at once and again starts from the place of
    // element 0.
    parent.cachedIterator = found;
    parent.cachedBytePosition = position;

    const TypeTreeNode& foundNode = *found.GetNode();
    const bool fixedSize = IsFixedSizeUnaligned(foundNode);
    // All elements share one node, so the index decides the place. The first child, the count, is
    // excluded: BeginArrayTransfer reads it before pushing its own array position, when the
    // current one may belong to an enclosing array whose index must not advance.
    if (parent.type.GetNode()->m_IsArray && !(found == parent.type.Children()) && m_CurrentArrayPosition != nullptr)
    {
        ArrayPositionInfo& array = *m_CurrentArrayPosition;
        const size_t start = position;
        const int32_t index = array.arrayPosition;
        const size_t end = RangeEnd();
        if (fixedSize)
        {
            const size_t size = (size_t)foundNode.m_ByteSize;
            // Division avoids an overflowing product. With 40 bytes from start and 12-byte
            // elements, index 3 gives start + 36, while index 4 is placed at the range end.
            if (index > 0 && size != 0 && (size_t)index > (end - (start < end ? start : end)) / size)
                position = end;
            else
                position = start + (size_t)index * size;
        }
        else
        {
            int32_t at = 0;
            // Elements of varying size have to be walked. Resuming at the last element reached
            // means that reading in order walks one element per request, not all the earlier ones.
            if (index >= array.cachedArrayPosition)
            {
                at = array.cachedArrayPosition;
                position = array.cachedBytePosition;
            }
            for (; at < index && !m_Cache.IsOutOfBounds(); ++at)
                Walk(found, &position);
            array.cachedArrayPosition = index;
            array.cachedBytePosition = position;
        }
        ++array.arrayPosition;
    }

    StackedInfo entry;
    entry.type = found;
    entry.currentTypeName = typeName;
    entry.bytePosition = position;
    entry.version = 1;
    entry.cachedBytePosition = position;
    entry.cachedIterator = found.Children();
    m_PositionInArray.push_back(entry);
    // push_back may move the stack, so the pointer is taken again; the parent reference must not
    // be used from here on.
    m_CurrentStackInfo = &m_PositionInArray.back();

    if (!allowTypeMismatch && strcmp(found.Type().c_str(), typeName) != 0)
    {
        if (converter != nullptr)
            *converter = FindConverter(found.Type().c_str(), typeName);
        return kNeedConversion;
    }
    return fixedSize ? kFastPathMatchesType : kMatchesType;
}

void SafeBinaryRead::EndTransfer()
{
    if (m_PositionInArray.empty())
        return;
    m_PositionInArray.pop_back();
    m_CurrentStackInfo = m_PositionInArray.empty() ? nullptr : &m_PositionInArray.back();
    m_DidReadLastProperty = true;
}

// Opens an array and reads its count. On true the caller must finish with EndArrayTransfer; on
// false nothing is left open. If the count is missing or has no converter, size keeps the value
// passed in.
bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    ConversionFunction* converter;
    if (BeginTransfer(name, typeName, &converter, false) == kNotFound)
        return false;
    const TypeTreeIterator arrayNode = m_CurrentStackInfo->type;

    int32_t count = size;
    const int found = BeginTransfer("size", "int", &converter, false);
    bool stored = false;
    size_t afterCount = 0;
    if (found != kNotFound)
    {
        afterCount = m_CurrentStackInfo->bytePosition + sizeof(int32_t);
        if (found == kNeedConversion)
        {
            if (converter != nullptr)
            {
                converter(&count, *this);
                stored = true;
            }
        }
        else
        {
            TransferBasicData(count);
            stored = true;
        }
        EndTransfer();
    }

    if (stored)
    {
        // A count beyond the bytes left cannot be real: the container keeps its contents.
        const size_t end = RangeEnd();
        const size_t left = afterCount <= end ? end - afterCount : 0;
        TypeTreeIterator element = arrayNode.Children();
        if (!element.IsNull())
            element = element.Next();
        size_t elementSize = 1;
        // A known element size makes the limit stricter: with 100 bytes left, 12-byte elements
        // allow a count of 8. Otherwise one byte per element is assumed.
        if (!element.IsNull() && IsFixedSizeUnaligned(*element.GetNode()) && element.GetNode()->m_ByteSize > 1)
            elementSize = (size_t)element.GetNode()->m_ByteSize;
        if (m_Cache.IsOutOfBounds() || count < 0 || (size_t)count > left / elementSize)
        {
            m_Cache.MarkCorrupted();
            EndTransfer();
            return false;
        }
        size = count;
    }

    ArrayPositionInfo array;
    array.arrayPosition = 0;
    array.cachedBytePosition = (size_t)-1;
    // Larger than the first index, so the first element of varying size is walked from the start
    // of the array and not from the unset byte position above.
    array.cachedArrayPosition = 2147483647;
    m_ArrayPositions.push_back(array);
    m_CurrentArrayPosition = &m_ArrayPositions.back();
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    if (!m_ArrayPositions.empty())
        m_ArrayPositions.pop_back();
    // An enclosing array becomes current again with its own index, so nested arrays do not disturb
    // each other.
    m_CurrentArrayPosition = m_ArrayPositions.empty() ? nullptr : &m_ArrayPositions.back();
    EndTransfer();
}

// Applies to the open level, whose version is 1 until set, so call it before IsCurrentVersion. If
// 1 is stored and 2 is set, IsCurrentVersion gives false, while IsOldVersion(1) gives true, as it
// looks only at the stored number.
void SafeBinaryRead::SetVersion(int version)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return m_CurrentStackInfo == nullptr ||
           (int)m_CurrentStackInfo->type.GetNode()->m_Version == m_CurrentStackInfo->version;
}

bool SafeBinaryRead::IsOldVersion(int version) const
{
    return m_CurrentStackInfo != nullptr && (int)m_CurrentStackInfo->type.GetNode()->m_Version == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return m_CurrentStackInfo != nullptr && (int)m_CurrentStackInfo->type.GetNode()->m_Version <= version;
}

// Gives only the byte count, 0 for a missing or corrupt array. TransferTypelessData reads from
// where the cache stands, not from a field found by name, so it must follow with no other read
// between.
void SafeBinaryRead::TransferTypeless(unsigned* size, const char* name, int)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
    {
        *size = 0;
        return;
    }
    *size = count > 0 ? (unsigned)count : 0;
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(unsigned size, void* data, int)
{
    if (size == 0 || data == nullptr)
        return;
    if (!InRange(m_Cache.GetPosition(), size))
    {
        // Gives the caller defined contents when the bytes lie outside the range.
        memset(data, 0, size);
        return;
    }
    m_Cache.Read(data, size);
}

void SafeBinaryRead::TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info,
                                           void* data, size_t size)
{
    ConversionFunction* converter;
    // Passing true accepts any stored type name, so no converter is looked up. If the field is
    // missing, info and data stay as they are.
    if (BeginTransfer(name, "StreamingInfo", &converter, true) == kNotFound)
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
    if (data == nullptr || info.size == 0)
        return;
    // The stored size must fit the caller's buffer before anything is copied. If the image yields
    // no bytes, data keeps its contents.
    if (info.size > size)
    {
        m_Cache.MarkCorrupted();
        return;
    }
    const unsigned char* bytes = m_Cache.FetchResourceImageData(image, info.offset, info.size);
    if (bytes)
        memcpy(data, bytes, info.size);
}
