/*
 * Checks how a game object is stored and loaded, against byte arrays written out by hand. The
 * fixture builds one object with fixed instance IDs, and Write and Read send objects through
 * VirtualRedirectTransfer, the same entry point that serves the type tree, tolerant reading and
 * reference remapping. The tests cover both byte orders, damaged input, duplicate components,
 * older data and replaced references. The hand-written bytes, the fixture's IDs and the order in
 * which it attaches components must stay in step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjectModel/GameObjects/GameObjectTestSupport.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace GameObjectTests;

namespace GameObjectTransferTestsSupport
{
typedef std::vector<unsigned char> Bytes;

// Transform (class 4, instance 2) and Renderer (class 25, instance 4); layer 5, "Ship1", tag 7,
// active. References outside files store the instance ID and a zero path ID.
const Bytes kLittle = {
    0x02, 0x00, 0x00, 0x00,                                                                         // component count
    0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // Transform
    0x19, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // Renderer
    0x05, 0x00, 0x00, 0x00,                                                                         // m_Layer
    0x05, 0x00, 0x00, 0x00, 'S', 'h', 'i', 'p', '1', 0x00, 0x00, 0x00,                              // m_Name + pad
    0x07, 0x00,                                                                                     // m_Tag
    0x01};                                                                                          // m_IsActive
// The same fields with the bytes of each integer reversed, so the tag 7 is 00 07 here and 07 00
// above. The characters of the name keep their order.
const Bytes kBig = {
    0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x05,
    0x00, 0x00, 0x00, 0x05, 'S', 'h', 'i', 'p', '1', 0x00, 0x00, 0x00,
    0x00, 0x07,
    0x01};

template<bool kSwap>
Bytes Write(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<kSwap> write;
    write.Init(flags).InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    // The writer is cached, so writing has to be completed before data is copied out. Otherwise
    // the end of the object could be missing.
    EXPECT_TRUE(write.GetCachedWriter().CompleteWriting());
    return Bytes(data.begin(), data.end());
}

// True when the reader stayed inside the bytes.
template<bool kSwap>
bool Read(const Bytes& bytes, Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<unsigned char> data;
    // The reader works on this local copy, which is declared before it and so outlives it.
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> read;
    read.Init(flags).InitRead(source, 0, data.size());
    object.VirtualRedirectTransfer(read);
    return !read.GetCachedReader().IsOutOfBounds();
}

class GameObjectTransfer : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before any object is produced.
        GameObjectFixture::SetUp();
        // The IDs 2, 4 and 6 are fixed because they appear in the expected bytes.
        m_Transform = static_cast<FakeTransform*>(Object::Produce(4, 2, kMemBaseObject, kCreateObjectDefault));
        m_Renderer = static_cast<FakeRenderer*>(Object::Produce(25, 4, kMemBaseObject, kCreateObjectDefault));
        m_Source = static_cast<GameObject*>(Object::Produce(1, 6, kMemBaseObject, kCreateObjectDefault));
        // The plain form attaches without awaking. The transform goes first because the stored
        // list follows this order.
        GameObject::AddComponentInternal(*m_Source, *m_Transform);
        GameObject::AddComponentInternal(*m_Source, *m_Renderer);
        m_Source->SetLayer(5);
        m_Source->SetName("Ship1");
        m_Source->SetTag(7);
        m_Source->Activate();
    }
    GameObject* NewTarget()
    {
        return static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
    }
    static void ExpectSame(const GameObject& a, const GameObject& b)
    {
        // A fatal check, so the loop below never indexes past the shorter list. It leaves only
        // this helper, and the calling test goes on.
        ASSERT_EQ(a.GetComponentCount(), b.GetComponentCount());
        for (size_t i = 0; i < a.GetComponentCount(); ++i)
        {
            EXPECT_EQ(a.GetComponentClassIDAtIndex(i), b.GetComponentClassIDAtIndex(i));
            EXPECT_EQ(a.GetComponentPtrAtIndex(i), b.GetComponentPtrAtIndex(i));
        }
        EXPECT_EQ(a.GetLayer(), b.GetLayer());
        EXPECT_STREQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetTag(), b.GetTag());
        EXPECT_EQ(a.IsSelfActive(), b.IsSelfActive());
    }
    FakeTransform* m_Transform;
    FakeRenderer* m_Renderer;
    GameObject* m_Source;
};
} // namespace
using namespace GameObjectTransferTestsSupport;

TEST_F(GameObjectTransfer, GoldenBytesAndRoundTripInBothByteOrders)
{
    EXPECT_EQ(kLittle, Write<false>(*m_Source));
    EXPECT_EQ(kBig, Write<true>(*m_Source));

    GameObject* little = NewTarget();
    ASSERT_TRUE(Read<false>(kLittle, *little));
    ExpectSame(*m_Source, *little);
    // Writing the loaded object again shows that reading lost nothing that the comparison above
    // might overlook.
    EXPECT_EQ(kLittle, Write<false>(*little));

    GameObject* big = NewTarget();
    ASSERT_TRUE(Read<true>(kBig, *big));
    ExpectSame(*m_Source, *big);

    // In-memory copies leave the component list out.
    Bytes withoutComponents(kLittle.begin() + 36, kLittle.end());
    // The list takes 36 bytes: 4 for the count and 16 for each of two entries. Reading needs the
    // same flag, or the layer 5 would be taken for a component count.
    EXPECT_EQ(withoutComponents, Write<false>(*m_Source, kInMemoryCopy));
    GameObject* copy = NewTarget();
    ASSERT_TRUE(Read<false>(withoutComponents, *copy, kInMemoryCopy));
    EXPECT_EQ(0u, copy->GetComponentCount());
    EXPECT_STREQ("Ship1", copy->GetName());
}

TEST_F(GameObjectTransfer, ComponentWritesItsGameObject)
{
    // Instance ID 6 in four bytes, followed by eight zero bytes for the path ID.
    const Bytes expected = {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, Write<false>(*m_Renderer));
    // The reference to the game object is all this component stores, so an in-memory copy of it is
    // empty.
    EXPECT_TRUE(Write<false>(*m_Renderer, kInMemoryCopy).empty());
    FakeRenderer* loaded = static_cast<FakeRenderer*>(Object::Produce(25, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(Read<false>(expected, *loaded));
    EXPECT_EQ(m_Source, loaded->GetGameObject());
}

TEST_F(GameObjectTransfer, MalformedDataFailsCleanly)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool inBounds;
        size_t components;
        uint32_t layer;
        size_t layerMessages;
    };
    Bytes badLayer = kLittle;
    // Byte 36 is the low byte of the layer, right after the component list. The value 40 is
    // refused with a message and the new object keeps layer 0.
    badLayer[36] = 40;
    Bytes hugeLayer = kLittle;
    // Byte 39 is the high byte, giving 0x80000005. It must be refused as too large and not slip
    // through as a negative number.
    hugeLayer[39] = 0x80;
    Bytes hugeCount = kLittle;
    // The count becomes 0x7F000002, far more than the remaining bytes could hold.
    hugeCount[3] = 0x7F;
    Bytes negativeCount = kLittle;
    // The count becomes 0xFF000002, which is negative as a signed 32-bit value.
    negativeCount[3] = 0xFF;
    // A cut after 10 bytes falls inside the first entry, yet the list already has its 2 entries. A
    // cut after 45 bytes falls behind the first letter of the name, so the layer 5 has been read.
    const Case cases[] = {
        {"layer above 31", badLayer, true, 2, 0, 1},
        {"layer with the top bit", hugeLayer, true, 2, 0, 1},
        // Nothing is allocated; the reader marks the data corrupt and the rest reads zeros, not the
        // bytes after the count (the layer's 4 among them).
        {"count beyond the bytes left", hugeCount, false, 0, 0, 0},
        {"negative count", negativeCount, false, 0, 0, 0},
        {"cut inside the components", Bytes(kLittle.begin(), kLittle.begin() + 10), false, 2, 0, 0},
        {"cut inside the name", Bytes(kLittle.begin(), kLittle.begin() + 45), false, 2, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoggedErrors().clear();
        GameObject* target = NewTarget();
        EXPECT_EQ(c.inBounds, Read<false>(c.bytes, *target));
        EXPECT_EQ(c.components, target->GetComponentCount());
        EXPECT_EQ(c.layer, target->GetLayer());
        EXPECT_LT(target->GetLayer(), 32u);
        EXPECT_EQ(c.layerMessages,
                  CountLogged("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    }
}

namespace
{
void GenerateTree(GameObject& gameObject, TypeTree& tree)
{
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &gameObject, sizeof(GameObject));
    // Opens the root node that the object's fields hang under. It has to be closed after the
    // transfer.
    proxy.BeginTransfer("Base", "GameObject", &gameObject, 0);
    gameObject.VirtualRedirectTransfer(proxy);
    proxy.EndTransfer();
}
} // namespace

TEST_F(GameObjectTransfer, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    GenerateTree(*m_Source, tree);

    struct Node
    {
        int depth;
        const char* name;
        const char* type;
    };
    const Node expected[] = {
        {0, "Base", "GameObject"},  {1, "m_Component", "vector"}, {2, "Array", "Array"},
        {3, "size", "int"},         {3, "data", "pair"},           {4, "first", "int"},
        {4, "second", "PPtr<Component>"}, {5, "m_FileID", "int"},  {5, "m_PathID", "SInt64"},
        {1, "m_Layer", "unsigned int"},   {1, "m_Name", "string"}, {2, "Array", "Array"},
        {3, "size", "int"},         {3, "data", "char"},           {1, "m_Tag", "UInt16"},
        {1, "m_IsActive", "bool"},
    };
    const size_t count = sizeof(expected) / sizeof(expected[0]);
    // Fatal, so that the loop does not ask for nodes the tree does not have.
    ASSERT_EQ(count, tree.Nodes().size());
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        TypeTreeIterator node(&tree, i);
        EXPECT_EQ(expected[i].depth, node.GetNode()->m_Level);
        EXPECT_STREQ(expected[i].name, node.Name().c_str());
        EXPECT_STREQ(expected[i].type, node.Type().c_str());
    }
    // The version is kept in the root node. The tolerant read below changes this number to imitate
    // older data.
    EXPECT_EQ(4, tree.Nodes()[0].m_Version);
}

TEST_F(GameObjectTransfer, ComponentListedTwiceInTheFileLoadsOnce)
{
    Bytes twice(kLittle.begin(), kLittle.begin() + 36);
    // Raises the low byte of the count from 2 to 3 to match the entry added next. Bytes 20 to 35
    // are the second entry, after the 4-byte count and the 16-byte transform.
    twice[0] = 3;
    twice.insert(twice.end(), kLittle.begin() + 20, kLittle.begin() + 36); // the renderer again
    twice.insert(twice.end(), kLittle.begin() + 36, kLittle.end());
    // Loaded over the owner of both components, as reloading an object does.
    ASSERT_TRUE(Read<false>(twice, *m_Source));
    // Reading keeps the duplicate. It is CheckConsistency that removes it, after which the object
    // writes the original bytes again.
    ASSERT_EQ(3u, m_Source->GetComponentCount());
    LoggedErrors().clear();
    m_Source->CheckConsistency();
    EXPECT_EQ((std::vector<std::string>{"Object GameObject (named 'Ship1') has multiple entries of the same Renderer "
                                        "component. Removing it!"}),
              LoggedErrors());
    EXPECT_EQ(kLittle, Write<false>(*m_Source));
}

// Assets stored before version 4 were saved inactive although they counted as active.
TEST_F(GameObjectTransfer, TolerantReadTurnsOldAssetsActive)
{
    // Stores the active flag as 0, so a target that ends up active was switched on by the version
    // rule and not by the data.
    m_Source->Deactivate();
    TypeTree tree;
    GenerateTree(*m_Source, tree);
    Bytes stored = Write<false>(*m_Source);
    struct Case
    {
        int version;
        bool persistent;
        bool active;
    };
    // Both conditions are needed: version 3 turns only a persistent object active, and version 4
    // leaves even a persistent one as stored.
    const Case cases[] = {{3, true, true}, {3, false, false}, {4, true, false}};
    for (const Case& c : cases)
    {
        // Gives 31, 30 and 40 for the three cases, so a failure names its case.
        SCOPED_TRACE(c.version * 10 + c.persistent);
        // Only the version in the tree changes. The layout and the stored bytes are the same for
        // all cases.
        tree.GetNode(tree.Root()).m_Version = (uint16_t)c.version;
        dynamic_array<unsigned char> data;
        data.assign(stored.data(), stored.data() + stored.size());
        MemoryCacheReader source(data);
        SafeBinaryRead read;
        read.Init(tree.Root(), 0, data.size(), kNoTransferInstructionFlags);
        read.InitRead(source);
        GameObject* target = NewTarget();
        // Must come before the transfer, because the version rule looks at it while reading.
        target->SetIsPersistent(c.persistent);
        target->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        EXPECT_EQ(c.active, target->IsSelfActive());
        EXPECT_STREQ("Ship1", target->GetName());
        EXPECT_EQ(2u, target->GetComponentCount());
    }
}

namespace
{
// Sends every reference to one replacement and records what it saw.
struct ReplaceAll : GenerateIDFunctor
{
    int replacement;
    std::vector<int> seen;
    explicit ReplaceAll(int id) : replacement(id) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        // Records the ID before it is replaced, so the test can check which references were
        // visited and in which order.
        seen.push_back(oldInstanceID);
        return replacement;
    }
};
} // namespace

TEST_F(GameObjectTransfer, RemappingVisitsEveryReferenceAndRepointsWhenWritingBack)
{
    // Has the ID that the functor hands out, so a replaced reference resolves to a real object.
    Probe* other = static_cast<Probe*>(Object::Produce(33, 8, kMemBaseObject, kCreateObjectDefault));
    // The pass without writing back comes first and must leave the list alone. That is why the
    // second pass still sees 2 and 4 before it replaces them.
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        ReplaceAll functor(8);
        RemapPPtrTransfer remap(kNoTransferInstructionFlags, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        m_Source->VirtualRedirectTransfer(remap);
        EXPECT_EQ((std::vector<int>{2, 4}), functor.seen);
        Ostra::Component* expected = writeBack ? other : static_cast<Ostra::Component*>(m_Transform);
        EXPECT_EQ(expected, m_Source->GetComponentPtrAtIndex(0));
    }
    // The component's own reference to its game object takes part too.
    ReplaceAll functor(0);
    // The functor answers 0 here, which clears the reference. The renderer still names 6, since
    // replacing the entries in the object's list did not touch the component's own pointer.
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    m_Renderer->VirtualRedirectTransfer(remap);
    EXPECT_EQ(std::vector<int>{6}, functor.seen);
    EXPECT_EQ(nullptr, m_Renderer->GetGameObject());
}
