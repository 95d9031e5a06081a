/*
 * Lets render-texture tests run against recorded device calls instead of real drawing. The fixture
 * widens the global capabilities, installs the device, and then registers the object classes and
 * the surface map; a test narrows a capability or replaces the device's answer before it creates a
 * texture, and afterwards looks at the texture's state and the recorded calls. Textures made
 * through the fixture are remembered by instance ID and destroyed at the end, before the device
 * goes. The two byte helpers form a pair for storing an object and reading it back.
 */
#pragma once
// A recording device with a 1280 x 720 back buffer and a device answer for render-target sizes that
// a test can replace, installed with a permissive set of render-texture capabilities, and the
// object classes the render textures need.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LogCapture.h"
#include "Support/ObjectBytes.h"

namespace rttest
{
// An object's stored form through its own redirects, in either byte order.
inline dynamic_array<uint8_t> WriteObjectBytes(Object& object, bool swap)
{
    return TestSupport::WriteObjectBytes(object, swap);
}

// Reads an object through the tolerant reader from bytes laid out by the stored tree.
inline void ReadObjectBytes(Object& object, const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    // The swap flag must be the one the bytes were written with; the size of the whole buffer
    // bounds the read.
    read.Init(tree.Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.InitRead(source);
    object.VirtualRedirectTransfer(read);
    // The cached reader is ended while source, the local it reads from, still exists.
    read.GetCachedReader().End();
}

// The back buffer pointers of the base are aimed at this object's own two surfaces, so these live
// exactly as long as the device and tests can compare bound surfaces with BackColor by address.
class RenderTargetDevice : public RecordingGfxDevice
{
public:
    RenderTargetDevice()
    {
        m_Color = RenderSurfaceBase();
        m_Depth = RenderSurfaceBase();
        m_Color.width = m_Depth.width = 1280;
        m_Color.height = m_Depth.height = 720;
        m_Color.colorSurface = 1;
        m_Color.backBuffer = m_Depth.backBuffer = 1;
        m_BackBufferColor = &m_Color;
        m_BackBufferDepth = &m_Depth;
    }
    bool IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat color, DepthBufferFormat depth) override
    {
        // Counted before the answer is asked for, so configAnswer sees its own query included: on
        // the first call it reads 1.
        ++configQueries;
        if (configAnswer)
            return configAnswer(width, height);
        return GfxDevice::IsRenderTargetConfigValid(width, height, color, depth);
    }
    RenderSurfaceBase* BackColor() { return &m_Color; }
    RenderSurfaceBase* BackDepth() { return &m_Depth; }

    std::function<bool(unsigned, unsigned)> configAnswer;
    int configQueries = 0;

private:
    RenderSurfaceBase m_Color;
    RenderSurfaceBase m_Depth;
};

// Capabilities are global, so they are saved before the first change and put back last. A test may
// change them freely, but must do so before the Create call that should see the change.
class RenderTextureTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.hasRenderTextureMipMaps = true;
        caps.hasMultiSampleRenderTargets = true;
        caps.hasMultiSampleAutoResolve = false;
        caps.hasDepthTextures = true;
        caps.hasShadowSamplers = true;
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasRenderTo3DAndArrays = true;
        caps.usesOpenGLTextureCoords = true;
        for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_Device = new RenderTargetDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RenderTexture::RegisterClass();
        Texture::InitializeClass();
        RenderTextureMap::Initialize();
    }
    void TearDown() override
    {
        // Looking the texture up by ID makes it harmless for a test to have destroyed it already:
        // the lookup gives null and the entry is skipped.
        for (int id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Made.clear();
        RenderTextureMap::Cleanup();
        Texture::CleanupClass();
        Object::StaticDestroy();
        // The fixture owns the device. It is uninstalled before it is deleted, and both happen
        // after the textures are gone, since their destruction may still hand surfaces back to it.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A texture as scripts make one: defaults, then the given size, made consistent.
    RenderTexture& Make(int width = 256, int height = 256)
    {
        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeFromLoad(4);
        m_Made.push_back(texture->GetInstanceID());
        return *texture;
    }
    // Tests pass a bare call name, or a name followed by the arguments they expect.
    std::vector<std::string> Calls(const char* name) const { return m_Device->CallsNamed(name); }

    RenderTargetDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<int> m_Made;
};
} // namespace rttest
