#include <gtest/gtest.h>

#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"

namespace
{
// A 2D texture stand-in; the cursor code only ever sees it as an opaque Texture2D pointer.
class FakeTexture : public NamedObject
{
public:
    FakeTexture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassIDVirtualInternal() const override { return 28; }
    int deviceID = 0;
    int width = 32;
    int height = 16;
};

struct Device
{
    bool showCursor = true;
    Vector2f mouse{0.0f, 0.0f};
    std::vector<std::string> calls;
    std::vector<Rectf> rects;
    std::vector<ColorRGBA32> colors;
};
Device* gDevice = nullptr;

FakeTexture* AsFake(Texture2D* t) { return reinterpret_cast<FakeTexture*>(t); }
Texture2D* AsTexture(FakeTexture* t) { return reinterpret_cast<Texture2D*>(t); }

const Cursors::CursorDeviceFunctions kFunctions = {
    [](Texture2D* t) -> Object* { return AsFake(t); },
    [](Object* o) -> Texture2D* { return o->GetClassID() == 28 ? AsTexture(static_cast<FakeTexture*>(o)) : nullptr; },
    [](Texture2D* t) { return AsFake(t)->deviceID; },
    [](Texture2D* t) { return AsFake(t)->width; },
    [](Texture2D* t) { return AsFake(t)->height; },
    []() { return gDevice->showCursor; },
    []() { return gDevice->mouse; },
    []() { gDevice->calls.push_back("save"); },
    []() { gDevice->calls.push_back("restore"); },
    [](const Rectf& r, Texture2D*, ColorRGBA32 c, Material* m) {
        gDevice->calls.push_back(m == nullptr ? "draw" : "draw with material");
        gDevice->rects.push_back(r);
        gDevice->colors.push_back(c);
    },
};

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        gDevice = &m_Device;
        Cursors::SetCursorDeviceFunctions(&kFunctions);
        a = MakeTexture(7);
        b = MakeTexture(9);
    }
    void TearDown() override
    {
        Cursors::CleanupCursors();
        Cursors::SetCursorDeviceFunctions(nullptr);
        delete_object_internal(a);
        delete_object_internal(b);
        gDevice = nullptr;
        Object::StaticDestroy();
    }
    static FakeTexture* MakeTexture(int deviceID)
    {
        FakeTexture* t = OSTRA_NEW(FakeTexture, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(t);
        t->deviceID = deviceID;
        return t;
    }
    static size_t CacheSize() { return Cursors::CursorManager<Cursors::OstraCursor<int> >::Instance().m_CursorCache.size(); }
    Device m_Device;
    FakeTexture* a = nullptr;
    FakeTexture* b = nullptr;
};

TEST_F(CursorTest, CacheKeepsAnEntryWithinTheToleranceAndReplacesItOtherwise)
{
    Cursors::InitializeCursors(AsTexture(a), Vector2f(1.0f, 2.0f));
    EXPECT_EQ(AsTexture(a), Cursors::GetSoftwareCursor());

    Cursors::SetCursor(AsTexture(b), Vector2f(3.0f, 4.0f), kCursorModeAuto);
    Cursors::SetCursor(AsTexture(b), Vector2f(3.0000005f, 4.0f), kCursorModeAuto);
    EXPECT_EQ(3.0f, Cursors::GetCursorHotspot().x); // the cached hot spot stays
    EXPECT_EQ(1u, CacheSize());

    Cursors::SetCursor(AsTexture(b), Vector2f(4.0f, 4.0f), kCursorModeForceSoftware);
    EXPECT_EQ(4.0f, Cursors::GetCursorHotspot().x);
    EXPECT_EQ(1u, CacheSize());
    EXPECT_EQ(AsTexture(b), Cursors::GetSoftwareCursor());

    // Null goes back to the default cursor given at start-up.
    Cursors::SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_EQ(AsTexture(a), Cursors::GetSoftwareCursor());
    EXPECT_EQ(2.0f, Cursors::GetCursorHotspot().y);

    // Clean-up empties everything; the next use starts fresh.
    Cursors::CleanupCursors();
    EXPECT_EQ(nullptr, Cursors::GetSoftwareCursor());
    EXPECT_EQ(0u, CacheSize());
}

TEST_F(CursorTest, DrawsAtTheTruncatedMousePositionWithAFlippedHeightAndHalfGrey)
{
    Cursors::SetCursor(AsTexture(a), Vector2f(0.2f, 3.0f), kCursorModeAuto);
    m_Device.mouse = Vector2f(10.7f, 20.5f);
    Cursors::RenderSoftwareCursor();
    ASSERT_EQ((std::vector<std::string>{"save", "draw", "restore"}), m_Device.calls);
    const Rectf& r = m_Device.rects[0];
    EXPECT_EQ(10.0f, r.x);
    EXPECT_EQ(23.0f, r.y);
    EXPECT_EQ(32.0f, r.width);
    EXPECT_EQ(-16.0f, r.height);
    EXPECT_TRUE(ColorRGBA32(128, 128, 128, 128) == m_Device.colors[0]);

    // Hidden cursor, or no cursor at all: nothing is drawn.
    m_Device.calls.clear();
    m_Device.showCursor = false;
    Cursors::RenderSoftwareCursor();
    m_Device.showCursor = true;
    Cursors::CleanupCursors();
    Cursors::InitializeCursors(nullptr, Vector2f(1.0f, 1.0f));
    Cursors::SetCursor(nullptr, Vector2f(1.0f, 1.0f), kCursorModeAuto);
    EXPECT_EQ(nullptr, Cursors::GetSoftwareCursor());
    Cursors::RenderSoftwareCursor();
    EXPECT_TRUE(m_Device.calls.empty());
}

TEST_F(CursorTest, CursorOfADestroyedTextureIsNoCursor)
{
    Cursors::SetCursor(AsTexture(b), Vector2f(0.0f, 0.0f), kCursorModeAuto);
    delete_object_internal(b);
    b = MakeTexture(9);
    EXPECT_EQ(nullptr, Cursors::GetSoftwareCursor());
    Cursors::RenderSoftwareCursor();
    EXPECT_TRUE(m_Device.calls.empty());
}

TEST(NormalizedToByteTest, ClampsScalesAndRounds)
{
    const struct
    {
        float in;
        int out;
    } cases[] = {{-3.0f, 0}, {2.0f, 255}, {0.5f, 128}, {0.0f, 0}, {1.0f, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, NormalizedToByte(c.in)) << c.in;
}
} // namespace
