// What the texture layers hand the materials beyond their colours: normal maps (and the keyword
// that turns them on), smoothness, metallic and specular values, and the specular/metallic map
// blended beside the base map.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainBlendKernels.h"
#include "Support/LogCapture.h"
#include "TerrainTestSupport.h"

namespace
{
// A first-pass shader declaring the given per-layer properties (and the base map).
std::string SplatShaderSource(const char* name, const std::string& properties)
{
    // Only the layer properties vary from test to test, so what the materials find in the shader
    // follows from `properties`. That string is pasted as it stands, so its lines must bring their
    // own line breaks, as those of LayerProperties do.
    return std::string("Shader \"") + name + "\" {\nProperties {\n" + properties +
           "  _Control (\"Control\", 2D) = \"red\" {}\n"
           "  _MainTex (\"Base\", 2D) = \"white\" {}\n"
           "}\n"
           "SubShader {\n"
           "  Pass {\n"
           "    Program \"vp\" { SubProgram { \"v\" } }\n"
           "    Program \"fp\" { SubProgram { \"f\" } }\n"
           "  }\n"
           "}\n"
           "}\n";
}

// Declares one property for each of a pass's four layers, with the layer's index closing the name:
// "_Splat" gives `_Splat0` to `_Splat3`. `value` is copied unquoted, so a texture default must
// carry its own quotes and braces, while a number such as 0.5 stands bare.
std::string LayerProperties(const char* prefix, const char* type, const char* value)
{
    std::string out;
    for (int j = 0; j < 4; ++j)
        out += std::string("  ") + prefix + std::to_string(j) + " (\"L\", " + type + ") = " + value + "\n";
    return out;
}

// Fixture for the tests below. A test that needs materials calls InstallShaders before making
// them; the rest only build an asset from Layer and NewLayeredData, ask its SplatDatabase for the
// maps and read these back through Pixels.
class SplatLayerTest : public TerrainTestSupport::TerrainTest
{
protected:
    // This also runs after a failed ASSERT has left a test early, so the colour space query and
    // the script mapper that a test installed do not reach the next one.
    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        // A set m_Mapper means that InstallShaders put a mapper into the context. The context lets
        // go of it before the base class's own teardown runs.
        if (m_Mapper != nullptr)
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        TerrainTest::TearDown();
    }

    // The legacy kind's three names, the first pass parsed from `firstPass`, the others empty.
    void InstallShaders(const std::string& firstPass)
    {
        // Each call makes a fresh mapper and puts it in the place of the last one, so a test can
        // install another shader for each of its cases.
        m_Mapper = &Produce<ScriptMapper>(kClassID_ScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        // The same list is handed to the SplatMaterials constructor, so the names registered here
        // are those it is given. The mapper is keyed by these names, not by the name written
        // inside the shader source.
        const char** names = SplatMaterials::GetShaderNames(1);
        for (int i = 0; i < 3; ++i)
        {
            // All three names get a shader object, but the script goes to the first alone. The
            // other two therefore declare no properties, and checks on property values have to
            // look at the first pass.
            Shader& shader = Produce<Shader>(kClassID_Shader);
            if (i == 0)
                shader.SetScript(core::string(firstPass.c_str()));
            m_Mapper->AddBuiltinShader(core::string(names[i]), PPtr<Shader>(&shader));
        }
    }

    // Makes a square texture whose texels are all `colour`. The alpha of `colour` is lost in a
    // format without alpha such as RGB24, and the smoothness test relies on that.
    Texture2D& NewSolidTexture(int side, TextureFormat format, const ColorRGBA32& colour)
    {
        Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
        texture.Reset();
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so cannot be used in a function that returns one. The same holds in Pixels.
        EXPECT_TRUE(texture.InitTexture(side, side, format, Texture2D::kNoneInitFlags));
        std::vector<ColorRGBA32> texels((size_t)side * side, colour);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        return texture;
    }

    // An asset of 32 x 32 metres with these layers, weighed everywhere by `weights`.
    TerrainData& NewLayeredData(const std::vector<SplatPrototype>& layers, const ColorRGBA32& weights, int alphaSide = 4,
                                int baseSide = 8)
    {
        // `weights` speaks for the first four layers only: r, g, b and a weigh layers 0 to 3.
        // Layers beyond these start at weight 0.
        TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
        SplatDatabase& splats = data.GetSplatDatabase();
        // The side recorded here and the side of the alpha textures pushed below come from the
        // same argument and must stay equal. The base map's side is independent of them.
        splats.SetAlphamapResolutionRaw(alphaSide);
        splats.SetBaseMapResolutionRaw(baseSide);
        for (const SplatPrototype& layer : layers)
            splats.GetSplatPrototypes().push_back(layer);
        splats.GetAlphaTextures().push_back(
            PPtr<Texture2D>(&NewSolidTexture(alphaSide, kTexFormatRGBA32Bit, weights)));
        // One more map for each further group of up to four layers: 2 layers add none, 5 layers
        // add one (l = 4), 9 layers add two (l = 4 and 8). Their texels are all zero until a test
        // writes to them.
        for (size_t l = 4; l < layers.size(); l += 4)
            splats.GetAlphaTextures().push_back(
                PPtr<Texture2D>(&NewSolidTexture(alphaSide, kTexFormatRGBA32Bit, ColorRGBA32(0, 0, 0, 0))));
        return data;
    }

    SplatPrototype Layer(Texture2D* texture, float smoothness = 0.0f, const Vector4f& specularMetallic = Vector4f(0, 0, 0, 0),
                         Texture2D* normalMap = nullptr)
    {
        SplatPrototype layer;
        // The tile is as large as the terrain of NewLayeredData, so one copy of the layer's
        // texture covers it exactly.
        layer.tileSize = Vector2f(32, 32);
        layer.texture = PPtr<Texture2D>(texture);
        layer.normalMap = PPtr<Texture2D>(normalMap);
        layer.smoothness = smoothness;
        // x, y and z hold the specular colour and w holds the metallic value. Which of them
        // reaches the specular/metallic map depends on what the materials have asked of the
        // database.
        layer.specularMetallic = specularMetallic;
        return layer;
    }

    // Reads level 0 as RGBA whatever the texture's format, row after row: the pixel at (x, z) is
    // at index z * width + x.
    static std::vector<ColorRGBA32> Pixels(Texture2D& texture)
    {
        std::vector<ColorRGBA32> pixels((size_t)texture.GetDataWidth() * texture.GetDataHeight());
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), (int)pixels.size()));
        return pixels;
    }

    // Null until InstallShaders runs, which is how TearDown knows whether there is a mapper to
    // take out of the context.
    ScriptMapper* m_Mapper = nullptr;
};

// The blend multiplies by the weight and shifts right by 8, so a full weight of 255 loses a
// little: smoothness 0.5 becomes the byte 128 and then (255 x 128) >> 8 = 127, and 1.0 becomes 255
// and then 254. Without the shaders' asking, a texture without alpha counts as 255, which also
// ends at 254.
TEST_F(SplatLayerTest, SmoothnessFillsTheBaseMapAlphaOfTexturesWithoutAlphaWhenTheShadersReadIt)
{
    const struct
    {
        TextureFormat format;
        bool requiresSmoothness;
        float smoothness;
        uint8_t alpha; // the base map's, one layer at weight 255
    } cases[] = {
        {kTexFormatRGB24Bit, true, 0.5f, (255 * 128) >> 8},
        {kTexFormatRGB24Bit, true, 1.0f, 254},
        // Out-of-range and non-finite smoothness is held inside 0..1.
        {kTexFormatRGB24Bit, true, 7.0f, 254},
        {kTexFormatRGB24Bit, true, std::numeric_limits<float>::quiet_NaN(), 0},
        // The texture's own alpha wins where it has one, and without the shaders' asking.
        {kTexFormatRGBA32Bit, true, 0.5f, (255 * 40) >> 8},
        {kTexFormatRGB24Bit, false, 0.5f, 254},
    };
    for (const auto& c : cases)
    {
        Texture2D& texture = NewSolidTexture(4, c.format, ColorRGBA32(200, 100, 50, 40));
        TerrainData& data = NewLayeredData({Layer(&texture, c.smoothness)}, ColorRGBA32(255, 0, 0, 0));
        // Set before the map is requested, because the blend runs inside GetBasemap and reads the
        // flag there.
        data.GetSplatDatabase().SetMaterialRequiresSmoothness(c.requiresSmoothness);
        Texture2D* baseMap = data.GetSplatDatabase().GetBasemap();
        ASSERT_NE(nullptr, baseMap);
        // Texture and weights are the same everywhere, so one pixel stands for the whole map.
        const ColorRGBA32 p = Pixels(*baseMap)[9];
        EXPECT_EQ(c.alpha, p.a) << c.format << " " << c.requiresSmoothness << " " << c.smoothness;
        // Smoothness must leave the colour alone: red is (255 x 200) >> 8 = 199 in all the cases.
        EXPECT_EQ((255 * 200) >> 8, p.r) << c.format;
    }
}

// The map's side is a quarter of the base map's, held to the alpha maps' side: 16 gives 4, 32
// gives 8, and 64 would give 16 but stays at 4 over alpha maps of side 4.
TEST_F(SplatLayerTest, TheSpecularMetallicMapBlendsEachLayersValueAtAQuarterOfTheBaseMap)
{
    Texture2D& white = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 255, 255, 255));
    // Metallic 0.25 rounds to the byte 64, and (255 x 64) >> 8 = 63. At weights 128 and 127 each
    // layer is shifted before the sum: red is 127 + 0, green (128 x 128) >> 8 = 64, blue 0 + 126,
    // and alpha 127 + 126 = 253 rather than 254. With both weights at 255 the metallic sum 63 +
    // 254 = 317 is held at 255.
    const std::vector<SplatPrototype> layers = {Layer(&white, 0, Vector4f(1.0f, 0.5f, 0.0f, 0.25f)),
                                                Layer(&white, 0, Vector4f(0.0f, 0.0f, 1.0f, 1.0f))};
    const struct
    {
        int alphaSide, baseSide, side;
        bool requiresMetallic;
        ColorRGBA32 weights, expected;
    } cases[] = {
        // Metallic shaders see grey of the metallic value; others the specular colour, alpha 255.
        {4, 16, 4, true, ColorRGBA32(255, 0, 0, 0), ColorRGBA32(63, 63, 63, 254)},
        {4, 16, 4, false, ColorRGBA32(255, 0, 0, 0), ColorRGBA32(254, 127, 0, 254)},
        {4, 16, 4, false, ColorRGBA32(128, 127, 0, 0), ColorRGBA32(127, 64, 126, 253)},
        // Weights past 255 hold each channel at 255.
        {4, 16, 4, true, ColorRGBA32(255, 255, 0, 0), ColorRGBA32(255, 255, 255, 255)},
        // No more texels than the alpha maps have.
        {4, 64, 4, true, ColorRGBA32(0, 255, 0, 0), ColorRGBA32(254, 254, 254, 254)},
        {8, 16, 4, true, ColorRGBA32(0, 255, 0, 0), ColorRGBA32(254, 254, 254, 254)},
        {16, 32, 8, true, ColorRGBA32(0, 255, 0, 0), ColorRGBA32(254, 254, 254, 254)},
    };
    for (const auto& c : cases)
    {
        TerrainData& data = NewLayeredData(layers, c.weights, c.alphaSide, c.baseSide);
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.SetMaterialRequiresMetallic(c.requiresMetallic);
        // The two maps are made together, so the base map is requested first and the
        // specular/metallic map is then read from the database.
        ASSERT_NE(nullptr, splats.GetBasemap());
        Texture2D* map = splats.GetSpecularMetallicMap();
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(c.side, map->GetDataWidth()) << c.alphaSide << " " << c.baseSide;
        EXPECT_EQ(c.side, map->GetDataHeight()) << c.alphaSide << " " << c.baseSide;
        for (const ColorRGBA32& p : Pixels(*map))
        {
            ASSERT_EQ(c.expected.r, p.r) << c.requiresMetallic << " " << (int)c.weights.r;
            ASSERT_EQ(c.expected.g, p.g) << c.requiresMetallic << " " << (int)c.weights.r;
            ASSERT_EQ(c.expected.b, p.b) << c.requiresMetallic << " " << (int)c.weights.r;
            ASSERT_EQ(c.expected.a, p.a) << c.requiresMetallic << " " << (int)c.weights.r;
        }
        // A changed answer from the materials makes both maps again; the same answer does not.
        splats.SetMaterialRequiresMetallic(c.requiresMetallic);
        EXPECT_FALSE(splats.IsBasemapDirty());
        // The flag decides what the specular/metallic map holds, so a flipped answer must mark the
        // maps stale. An equal answer must not, or materials that repeat it would cause a new
        // blend each time.
        splats.SetMaterialRequiresMetallic(!c.requiresMetallic);
        EXPECT_TRUE(splats.IsBasemapDirty());
    }
}

// With alpha maps of side 4 and the default base side of 8, the specular/metallic map is 2 x 2.
// Map column 0 lies over alpha column 0 and map column 1 over alpha column 2.
TEST_F(SplatLayerTest, TheSpecularMetallicMapPartsFromItsAlphaMapPixelsAndIsMadeAgainOnceDestroyed)
{
    Texture2D& white = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 255, 255, 255));
    TerrainData& data = NewLayeredData({Layer(&white, 0, Vector4f(0, 0, 0, 1.0f)), Layer(&white, 0, Vector4f(0, 0, 0, 0))},
                                       ColorRGBA32(0, 255, 0, 0));
    SplatDatabase& splats = data.GetSplatDatabase();
    // The two layers differ in their metallic value alone; their specular colours are both black.
    // Without this flag the halves of the map could not be told apart by colour.
    splats.SetMaterialRequiresMetallic(true);
    // Alpha-map column 2 and beyond belongs to the first layer: map texel 1 and beyond of 2.
    Texture2D* alpha = splats.GetAlphaTexture(0);
    std::vector<ColorRGBA32> weights(16, ColorRGBA32(0, 255, 0, 0));
    for (int z = 0; z < 4; ++z)
        for (int x = 2; x < 4; ++x)
            weights[(size_t)z * 4 + x] = ColorRGBA32(255, 0, 0, 0);
    alpha->SetPixels32(0, weights.data(), 16);
    // The weights were written through the texture and not through the database, so the test marks
    // the maps stale itself.
    splats.SetBasemapDirty();
    ASSERT_NE(nullptr, splats.GetBasemap());
    Texture2D* map = splats.GetSpecularMetallicMap();
    ASSERT_NE(nullptr, map);
    std::vector<ColorRGBA32> pixels = Pixels(*map);
    ASSERT_EQ(4u, pixels.size());
    // The left column belongs to the second layer, metallic 0. The right one belongs to the first,
    // metallic 1.0, which gives (255 x 255) >> 8 = 254. Both rows agree because the weights change
    // along x only.
    EXPECT_EQ(0, pixels[0].r);
    EXPECT_EQ(254, pixels[1].r);
    EXPECT_EQ(0, pixels[2].r);
    EXPECT_EQ(254, pixels[3].r);
    // The base map itself still exists, so GetBasemap has to notice that its companion is gone.
    // `map` dangles from here on, which is why the new map is fetched from the database again.
    DestroySingleObject(map);
    ASSERT_NE(nullptr, splats.GetBasemap());
    ASSERT_NE(nullptr, splats.GetSpecularMetallicMap());
    EXPECT_EQ(254, Pixels(*splats.GetSpecularMetallicMap())[3].r);
}

// The space that TestColorSpace answers with. It sits outside the tests because the query takes no
// argument that could carry it. Tests set it before asking for a map.
int g_ColorSpace = kUninitializedColorSpace;
int TestColorSpace()
{
    return g_ColorSpace;
}

// For half weights in linear space the result is about 255 x sqrt(128 / 255) = 180, against (255 x
// 128) >> 8 = 127 in gamma space. The linear path also brings a full weight back to exactly 255
// where the gamma path ends at 254. Layers stored as linear need no conversion, so they take the
// plain sum even in a linear player.
TEST_F(SplatLayerTest, SRGBLayersBlendInLinearSpaceWhenThePlayerDoesAndSumsHoldAt255)
{
    SetValidatedColorSpaceQuery(&TestColorSpace);
    const struct
    {
        int activeSpace;
        TextureColorSpace layerSpace;
        ColorRGBA32 weights;
        uint8_t expected; // every channel, layers white and black
        TextureColorSpace baseMapSpace;
    } cases[] = {
        // Half white: gamma gives the plain sum, linear the root of the weighed squares.
        {kGammaColorSpace, kTexColorSpaceSRGB, ColorRGBA32(128, 127, 0, 0), 127, kTexColorSpaceSRGB},
        {kLinearColorSpace, kTexColorSpaceSRGB, ColorRGBA32(128, 127, 0, 0), 180, kTexColorSpaceSRGB},
        {kLinearColorSpace, kTexColorSpaceLinear, ColorRGBA32(128, 127, 0, 0), 127, kTexColorSpaceLinear},
        {kLinearColorSpace, kTexColorSpaceSRGB, ColorRGBA32(255, 0, 0, 0), 255, kTexColorSpaceSRGB},
        {kLinearColorSpace, kTexColorSpaceSRGB, ColorRGBA32(0, 255, 0, 0), 0, kTexColorSpaceSRGB},
        // Past 255 the linear sum holds at white rather than wrapping to dark.
        {kLinearColorSpace, kTexColorSpaceSRGB, ColorRGBA32(200, 100, 0, 0), 255, kTexColorSpaceSRGB},
    };
    for (const auto& c : cases)
    {
        // Set before the map is requested, since the blend asks for the player's space at that
        // moment.
        g_ColorSpace = c.activeSpace;
        Texture2D& white = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 255, 255, 255));
        Texture2D& black = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(0, 0, 0, 0));
        white.SetStoredColorSpaceNoDirtyNoApply(c.layerSpace);
        black.SetStoredColorSpaceNoDirtyNoApply(c.layerSpace);
        // The second white layer only takes part where the weights pass 255.
        const bool pastFull = c.weights.r + c.weights.g > 255;
        // Weights 200 and 100 add up to 300, but with a black second layer the sum would stay
        // below white. Two white layers are needed to reach the upper limit.
        TerrainData& data = NewLayeredData({Layer(&white), Layer(pastFull ? &white : &black)}, c.weights);
        Texture2D* baseMap = data.GetSplatDatabase().GetBasemap();
        ASSERT_NE(nullptr, baseMap);
        EXPECT_EQ(c.baseMapSpace, baseMap->GetStoredColorSpace()) << c.activeSpace << " " << c.layerSpace;
        for (const ColorRGBA32& p : Pixels(*baseMap))
        {
            ASSERT_EQ(c.expected, p.r) << c.activeSpace << " " << c.layerSpace << " " << (int)c.weights.r;
            // Alpha goes through the same blend as the colours. It can be compared with the same
            // number because white has alpha 255 here and black has alpha 0.
            ASSERT_EQ(c.expected, p.a) << c.activeSpace << " " << c.layerSpace << " " << (int)c.weights.r;
        }
    }
    // A change of the player's space makes the map again on the next request.
    g_ColorSpace = kGammaColorSpace;
    Texture2D& white = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 255, 255, 255));
    white.SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    TerrainData& data = NewLayeredData({Layer(&white)}, ColorRGBA32(128, 0, 0, 0));
    ASSERT_NE(nullptr, data.GetSplatDatabase().GetBasemap());
    EXPECT_EQ(127, Pixels(*data.GetSplatDatabase().GetBasemap())[0].g);
    g_ColorSpace = kLinearColorSpace;
    // Nothing marks the map stale between the two requests. GetBasemap itself has to see that the
    // player's space is no longer the one its map was blended in.
    EXPECT_EQ(180, Pixels(*data.GetSplatDatabase().GetBasemap())[0].g);
    EXPECT_EQ(kLinearColorSpace, data.GetSplatDatabase().GetColorSpace());
    SetValidatedColorSpaceQuery(nullptr);
}

// Each case plays a load in two steps: AwakeFromLoadThreaded on another thread, then AwakeFromLoad
// on this one. In between, the test looks at what the first step left behind and may change the
// player's colour space, so that the second step must either take the maps over or throw them
// away.
TEST_F(SplatLayerTest, TheLoadingThreadBlendsTheBaseMapOnlyFromTexturesAlreadyLoaded)
{
    SetValidatedColorSpaceQuery(&TestColorSpace);
    // A red and a green layer weighed 128 and 127: the gamma blend (255 x 128) >> 8 and (255 x 127) >> 8.
    const ColorRGBA32 blended(127, 126, 0, 253);
    struct Case
    {
        const char* name;
        bool layerGone, alphaGone;
        int spaceOnMainThread; // the player's space by the time the main thread takes over
        // Maps can be kept only if they were made, so `keptFromThread` implies `madeOnThread`. The
        // last case sets them apart: the maps are made and then refused, because they were blended
        // in the wrong space.
        bool madeOnThread, keptFromThread;
    } cases[] = {
        {"everything loaded", false, false, kGammaColorSpace, true, true},
        {"a layer texture not loaded", true, false, kGammaColorSpace, false, false},
        {"an alpha map not loaded", false, true, kGammaColorSpace, false, false},
        {"the colour space changed since", false, false, kLinearColorSpace, true, false},
    };
    for (const Case& c : cases)
    {
        g_ColorSpace = kGammaColorSpace;
        Texture2D& red = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 0, 0, 255));
        Texture2D& green = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(0, 255, 0, 255));
        // Sides a load keeps (16..2048): the loading thread brings stored ones into range first.
        TerrainData& data = NewLayeredData({Layer(&red), Layer(&green)}, ColorRGBA32(128, 127, 0, 0), 16, 16);
        SplatDatabase& splats = data.GetSplatDatabase();
        // A destroyed object stands for one that is not loaded: its pointer in the asset no longer
        // leads to a texture. Green is layer 1, the number the message checked further down names.
        if (c.layerGone)
            DestroySingleObject(&green);
        if (c.alphaGone)
            DestroySingleObject(splats.GetAlphaTexture(0));

        LogCapture log;
        // The thread is joined at once. What counts is which thread runs the call, not running
        // both side by side, and so `data` and g_ColorSpace are not touched by two threads at the
        // same time.
        std::thread loader([&data]() { data.AwakeFromLoadThreaded(); });
        loader.join();
        EXPECT_EQ(c.madeOnThread, splats.DidCreateOnLoadingThread()) << c.name;
        // The loading thread says nothing: what is missing is told by the main thread's own blend.
        EXPECT_EQ(0u, LogCapture::Messages().size()) << c.name;
        // It also made both textures, filled, and registered neither: no look-up finds them yet.
        Texture2D* madeBase = nullptr;
        // An ID instead of a pointer, because AwakeFromLoad may destroy the texture. Looking up
        // the ID afterwards still gives an answer, null if it is gone.
        int madeSpecularID = 0;
        int destroyed = 0;
        if (c.madeOnThread)
        {
            const SplatDatabase::ComputedMaps* made = splats.GetLoadingThreadMaps();
            ASSERT_NE(nullptr, made) << c.name;
            ASSERT_NE(nullptr, made->baseTexture) << c.name;
            ASSERT_NE(nullptr, made->specularTexture) << c.name;
            madeBase = made->baseTexture;
            madeSpecularID = made->specularTexture->GetInstanceID();
            EXPECT_EQ(nullptr, Object::IDToPointer(madeBase->GetInstanceID())) << c.name;
            EXPECT_EQ(nullptr, Object::IDToPointer(madeSpecularID)) << c.name;
            const std::vector<ColorRGBA32> filled = Pixels(*madeBase);
            ASSERT_FALSE(filled.empty()) << c.name;
            // The weights are uniform, so the first pixel shows whether the thread really blended
            // the map and did not merely allocate it.
            EXPECT_TRUE(filled[0] == blended) << c.name;
            for (Texture2D* texture : {made->baseTexture, made->specularTexture})
                texture->AddEvent(
                    [](void* count, void*, int eventType) {
                        if (eventType == kEventWillDestroy)
                            ++*static_cast<int*>(count);
                    },
                    &destroyed);
        }

        // Stands for a change of the player's space between the two steps of the load.
        g_ColorSpace = c.spaceOnMainThread;
        data.AwakeFromLoad(0);
        if (c.madeOnThread)
        {
            // Taken, they are the data's maps; otherwise destroyed.
            EXPECT_EQ(c.keptFromThread, Object::IDToPointer(madeSpecularID) != nullptr) << c.name;
            // The two textures share one fate: both are kept, or both are destroyed, which counts
            // 2.
            EXPECT_EQ(c.keptFromThread ? 0 : 2, destroyed) << c.name;
            if (c.keptFromThread)
            {
                // The very object the thread made, not a copy of it or a second blend.
                EXPECT_EQ(madeBase, splats.GetBasemap()) << c.name;
            }
        }
        EXPECT_FALSE(splats.DidCreateOnLoadingThread()) << c.name;
        // Maps that were not taken over leave the base map stale, so the GetBasemap below blends
        // it on the main thread.
        EXPECT_EQ(!c.keptFromThread, splats.IsBasemapDirty()) << c.name;
        Texture2D* baseMap = splats.GetBasemap();
        ASSERT_NE(nullptr, baseMap) << c.name;
        const std::vector<ColorRGBA32> pixels = Pixels(*baseMap);
        if (c.keptFromThread)
        {
            for (const ColorRGBA32& p : pixels)
                ASSERT_TRUE(blended == p) << c.name << " " << (int)p.r << " " << (int)p.g << " " << (int)p.a;
            // The same as the main thread's own blend.
            splats.SetBasemapDirty();
            EXPECT_TRUE(pixels == Pixels(*splats.GetBasemap())) << c.name;
        }
        else if (c.layerGone)
        {
            // The capture has been running since before the loading thread started, so a count of
            // 1 covers both steps: the thread was silent and the main thread told it once.
            EXPECT_EQ(1u, LogCapture::Count("TerrainData is missing splat texture 1.")) << c.name;
        }
    }
}

TEST_F(SplatLayerTest, PassMaterialsTakeNormalMapsSmoothnessAndMetallicAndTellTheDatabase)
{
    // The materials judge a shader by the properties it declares, so leaving a group such as
    // `_Metallic` out of this string is how a case switches that feature off.
    const std::string all = LayerProperties("_Splat", "2D", "\"white\" {}") + LayerProperties("_Normal", "2D", "\"bump\" {}") +
                            LayerProperties("_Metallic", "Float", "0.5") + LayerProperties("_Smoothness", "Float", "0.5");
    Texture2D& opaque = NewSolidTexture(4, kTexFormatRGB24Bit, ColorRGBA32(255, 255, 255, 255));
    Texture2D& withAlpha = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(255, 255, 255, 255));
    // (128, 128, 255) is the usual encoding of a flat normal. The test only asks which texture the
    // material holds, not what it contains.
    Texture2D& normal = NewSolidTexture(4, kTexFormatRGBA32Bit, ColorRGBA32(128, 128, 255, 255));
    const struct
    {
        std::string properties;
        std::vector<int> normalLayers; // layers given the normal map
        bool keyword, smoothness, metallic, specular;
    } cases[] = {
        {all, {1}, true, true, true, false},
        {all, {}, false, true, true, false},
        // A normal map of the second pass's layers does not turn the first pass's keyword on.
        {all, {4}, false, true, true, false},
        {LayerProperties("_Splat", "2D", "\"white\" {}") + LayerProperties("_Normal", "2D", "\"bump\" {}"), {0}, true,
         false, false, false},
        // A shader without normal maps never gets the keyword.
        {LayerProperties("_Splat", "2D", "\"white\" {}") + LayerProperties("_Specular", "Color", "(0, 0, 0, 0)"), {0},
         false, false, false, true},
    };
    // The device here makes no programs of these shaders: its complaints are kept out of the output.
    LogCapture log;
    for (const auto& c : cases)
    {
        InstallShaders(SplatShaderSource("Nature/Terrain/Diffuse", c.properties));
        // Five layers make two passes of four, so layer 4 falls to the add pass. Layer 1 has
        // smoothness 0.25 like layer 0 but a texture with alpha, so the two must end with
        // different factors.
        std::vector<SplatPrototype> layers = {Layer(&opaque, 0.25f, Vector4f(0, 0, 0, 0.75f)), Layer(&withAlpha, 0.25f),
                                              Layer(&opaque, 0.5f), Layer(&opaque, 0.5f), Layer(&opaque, 0.5f)};
        for (int l : c.normalLayers)
            layers[(size_t)l].normalMap = PPtr<Texture2D>(&normal);
        TerrainData& data = NewLayeredData(layers, ColorRGBA32(255, 0, 0, 0));
        // Both flags start as the opposite of the expected answer, so the checks below pass only
        // if the materials really wrote to the database.
        data.GetSplatDatabase().SetMaterialRequiresSmoothness(!c.smoothness);
        data.GetSplatDatabase().SetMaterialRequiresMetallic(!c.metallic);
        SplatMaterials materials(PPtr<TerrainData>(&data), PPtr<Material>(), SplatMaterials::GetShaderNames(1),
                                 ColorRGBA32(255, 255, 255, 255), 0.5f);
        dynamic_array<Material*> passes(kMemTempAlloc);
        materials.GetMaterials(passes);
        ASSERT_FALSE(passes.empty());
        // Kept by reference over the later UpdateMaterials call, so the last keyword check relies
        // on the pass material being updated in place and not replaced.
        Material& first = *passes[0];
        const std::string what = c.properties.substr(0, 40) + " normals " + std::to_string(c.normalLayers.size());
        EXPECT_EQ(c.keyword, first.IsKeywordEnabled("_TERRAIN_NORMAL_MAP")) << what;
        EXPECT_EQ(c.smoothness, materials.HasSmoothness()) << what;
        EXPECT_EQ(c.metallic, materials.HasMetallic()) << what;
        EXPECT_EQ(c.specular, materials.HasSpecular()) << what;
        EXPECT_EQ(c.smoothness, data.GetSplatDatabase().GetMaterialRequiresSmoothness()) << what;
        EXPECT_EQ(c.metallic, data.GetSplatDatabase().GetMaterialRequiresMetallic()) << what;
        // The factors are checked only where the shader declares the property.
        if (c.smoothness)
        {
            // A texture with alpha carries the smoothness itself: the factor is 1.
            EXPECT_FLOAT_EQ(0.25f, first.GetFloat(ZazovoDor::FastPropertyName("_Smoothness0"))) << what;
            EXPECT_FLOAT_EQ(1.0f, first.GetFloat(ZazovoDor::FastPropertyName("_Smoothness1"))) << what;
        }
        if (c.metallic)
        {
            // The metallic value is the w of the layer's vector: 0.75 for layer 0, and 0 for layer
            // 1, which was given no vector.
            EXPECT_FLOAT_EQ(0.75f, first.GetFloat(ZazovoDor::FastPropertyName("_Metallic0"))) << what;
            EXPECT_FLOAT_EQ(0.0f, first.GetFloat(ZazovoDor::FastPropertyName("_Metallic1"))) << what;
        }
        // (The add pass's shader here declares nothing.)
        if (!c.normalLayers.empty() && c.normalLayers[0] < 4 && c.properties.find("_Normal") != std::string::npos)
        {
            // Layers below 4 belong to the first pass, where the layer's index is also the number
            // in the property name.
            const std::string name = "_Normal" + std::to_string(c.normalLayers[0]);
            EXPECT_EQ(&normal, first.GetTexture(ZazovoDor::FastPropertyName(name.c_str()))) << what;
        }
        // The base-map material holds the specular/metallic map under the name its kind reads.
        Material* base = materials.GetSplatBaseMaterial();
        ASSERT_NE(nullptr, base);
        Texture2D* map = data.GetSplatDatabase().GetSpecularMetallicMap();
        ASSERT_NE(nullptr, map);
        // The choice follows metallic alone: a shader that reads neither kind still gets the map
        // under `_SpecularTex`. The cast gives both sides of the comparison the same pointer type.
        EXPECT_EQ((Texture*)map, base->GetTexture(ZazovoDor::FastPropertyName(c.metallic ? "_MetallicTex" : "_SpecularTex")))
            << what;
        // Layers without normal maps turn the keyword off again.
        for (SplatPrototype& layer : data.GetSplatDatabase().GetSplatPrototypes())
            layer.normalMap = PPtr<Texture2D>();
        // The prototypes were changed in the database directly; the materials take up the change
        // when they are updated.
        materials.UpdateMaterials();
        EXPECT_FALSE(first.IsKeywordEnabled("_TERRAIN_NORMAL_MAP")) << what;
        // Takes this case's mapper out before the next case installs its own. If an assertion
        // leaves the loop earlier, TearDown does it.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    }
}
// One layer at a time gets the full weight and the others none, so the base map must show that
// layer's colour alone. A channel or map taken for another would bring up a different colour.
TEST_F(SplatLayerTest, EachAlphaChannelWeighsItsOwnLayerInTheBaseMap)
{
    SetValidatedColorSpaceQuery(&TestColorSpace);
    // Gamma space keeps the expected value a plain product: 200 gives 199, 90 gives 89, and alpha
    // 10 gives 9.
    g_ColorSpace = kGammaColorSpace;
    // The alphas differ as well as the colours, so each layer can be told by alpha alone.
    const ColorRGBA32 colours[5] = {ColorRGBA32(200, 0, 0, 10), ColorRGBA32(0, 200, 0, 20), ColorRGBA32(0, 0, 200, 30),
                                    ColorRGBA32(90, 90, 0, 40), ColorRGBA32(0, 90, 90, 50)};
    // Layers 0 to 3 are the first map's r, g, b, a; layer 4 the second map's r.
    for (int chosen = 0; chosen < 5; ++chosen)
    {
        std::vector<SplatPrototype> layers;
        for (const ColorRGBA32& colour : colours)
            layers.push_back(Layer(&NewSolidTexture(4, kTexFormatRGBA32Bit, colour)));
        uint8_t first[4] = {0, 0, 0, 0};
        // With layer 4 chosen the first map stays all zero and the weight goes into the second map
        // further down.
        if (chosen < 4)
            first[chosen] = 255;
        TerrainData& data = NewLayeredData(layers, ColorRGBA32(first[0], first[1], first[2], first[3]));
        SplatDatabase& splats = data.GetSplatDatabase();
        ASSERT_EQ(2u, splats.GetAlphaTextures().size());
        if (chosen == 4)
        {
            // Replaces the zero weights that NewLayeredData gave the second map; 16 is its 4 x 4
            // texels. This has to come before the map is requested.
            const std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 0, 0, 0));
            splats.GetAlphaTexture(1)->SetPixels32(0, texels.data(), (int)texels.size());
        }
        Texture2D* baseMap = splats.GetBasemap();
        ASSERT_NE(nullptr, baseMap);
        const ColorRGBA32 c = colours[chosen];
        auto gamma = [](uint8_t v) { return (uint8_t)((255u * v) >> 8); };
        for (const ColorRGBA32& p : Pixels(*baseMap))
        {
            ASSERT_EQ(gamma(c.r), p.r) << chosen;
            ASSERT_EQ(gamma(c.g), p.g) << chosen;
            ASSERT_EQ(gamma(c.b), p.b) << chosen;
            ASSERT_EQ(gamma(c.a), p.a) << chosen;
        }
    }
    SetValidatedColorSpaceQuery(nullptr);
}
// In linear space every base-map pixel is the root of the weighed squares of the layers' texels by
// the weights of the alpha-map pixel under it: layer l in channel l % 4 of map l / 4, whether the
// maps' pixels are the base map's or fewer, held in place or copied out of another format, and
// nothing for layers past the maps.
TEST_F(SplatLayerTest, LinearBlendsWeighEachPixelByTheAlphaMapPixelUnderIt)
{
    SetValidatedColorSpaceQuery(&TestColorSpace);
    g_ColorSpace = kLinearColorSpace;
    const struct
    {
        const char* name;
        // `maps` is the number of alpha maps really pushed, which may be fewer than the layers
        // need: five layers need two, and the last case gives one.
        int layers, alphaSide, baseSide, maps;
        TextureFormat alphaFormat;
    } cases[] = {
        {"six layers, maps of the base map's pixels", 6, 8, 8, 2, kTexFormatRGBA32Bit},
        {"six layers, maps of half the pixels", 6, 4, 8, 2, kTexFormatRGBA32Bit},
        {"nine layers, maps of three quarters", 9, 6, 8, 3, kTexFormatRGBA32Bit},
        {"three layers, a map copied out of ARGB32", 3, 8, 8, 1, kTexFormatARGB32Bit},
        {"five layers, the second map missing", 5, 8, 8, 1, kTexFormatRGBA32Bit},
    };
    // A fixed seed and unsigned arithmetic that wraps at 32 bits make each run draw the same
    // bytes. The top byte is used because the low bits of such a generator repeat after short
    // cycles.
    uint32_t seed = 5u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (uint8_t)(seed >> 24);
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        std::vector<SplatPrototype> layers;
        std::vector<uint32_t> colours;
        for (int l = 0; l < c.layers; ++l)
        {
            const ColorRGBA32 colour(next(), next(), next(), next());
            Texture2D& texture = NewSolidTexture(4, kTexFormatRGBA32Bit, colour);
            // This sends the case down the linear path: layers stored as linear would be summed
            // plainly even though the player's space is linear.
            texture.SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
            layers.push_back(Layer(&texture));
            uint32_t word;
            // Colours are copied bytewise into words here and on the result below, so both sides
            // of the final comparison have the same byte order whatever the platform's is.
            std::memcpy(&word, &colour, 4);
            colours.push_back(word);
        }
        // Built by hand and not by NewLayeredData, because each case sets its own number, format
        // and contents of alpha maps.
        TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.SetAlphamapResolutionRaw(c.alphaSide);
        splats.SetBaseMapResolutionRaw(c.baseSide);
        for (const SplatPrototype& layer : layers)
            splats.GetSplatPrototypes().push_back(layer);
        const size_t area = (size_t)c.alphaSide * c.alphaSide;
        std::vector<std::vector<ColorRGBA32>> maps(c.maps, std::vector<ColorRGBA32>(area));
        for (int j = 0; j < c.maps; ++j)
        {
            for (ColorRGBA32& p : maps[j])
                p = ColorRGBA32(next(), next(), next(), next());
            Texture2D& alpha = Produce<Texture2D>(kClassID_Texture2D);
            alpha.Reset();
            ASSERT_TRUE(alpha.InitTexture(c.alphaSide, c.alphaSide, c.alphaFormat, Texture2D::kNoneInitFlags));
            // The pixels are given as RGBA and converted to the texture's format. `maps` keeps the
            // RGBA copy, from which the expected weights are read, so an ARGB32 map must give the
            // same result as an RGBA one.
            alpha.SetPixels32(0, maps[j].data(), (int)area);
            splats.GetAlphaTextures().push_back(PPtr<Texture2D>(&alpha));
        }
        Texture2D* baseMap = splats.GetBasemap();
        ASSERT_NE(nullptr, baseMap) << c.name;
        const std::vector<ColorRGBA32> pixels = Pixels(*baseMap);
        ASSERT_EQ((size_t)c.baseSide * c.baseSide, pixels.size()) << c.name;
        // The step from one base-map pixel to the next across the alpha map, in 16.16 fixed point.
        // Sides 6 and 8 give 49152, or 0.75: x = 5 lands on 3.75 and takes column 3, x = 7 lands
        // on 5.25 and takes column 5, so the index stays inside the map.
        const uint32_t e = (uint32_t)c.alphaSide * 65536u / (uint32_t)c.baseSide;
        std::vector<uint8_t> weights(c.layers);
        for (int k = 0; k < c.baseSide; ++k)
            for (int x = 0; x < c.baseSide; ++x)
            {
                const size_t under = (size_t)((k * e) >> 16) * c.alphaSide + ((x * e) >> 16);
                for (int l = 0; l < c.layers; ++l)
                    weights[l] = l / 4 < c.maps ? (&maps[l / 4][under].r)[l % 4] : 0;
                // The comparison allows no tolerance: whatever way the blend takes, it must match
                // the reference to the last bit of all four channels. The random weights often add
                // up to more than 255, so the upper limit is tested too.
                const uint32_t expected = TerrainBlendKernels::BlendLinearReference(colours.data(), weights.data(), c.layers);
                uint32_t got;
                std::memcpy(&got, &pixels[(size_t)k * c.baseSide + x], 4);
                ASSERT_EQ(expected, got) << c.name << ", pixel " << x << ", " << k;
            }
    }
    SetValidatedColorSpaceQuery(nullptr);
}
} // namespace
