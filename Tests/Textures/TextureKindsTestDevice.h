/*
 * Captures texture uploads and other texture calls for inspection, and moves objects to and from
 * their stored bytes. Uploads of 2D, cube and 3D textures are kept by texture ID and then
 * forwarded to the base device, while the remaining overrides are only recorded here. The fixture
 * makes the device current before the texture classes start and takes it down after they have
 * ended. ReadObject and WriteObject run an object's own transfer code, so a test can write one
 * object and read the bytes into another.
 */
#pragma once
// A recording device that also keeps what each texture upload handed over (bytes and arguments)
// and logs the texture calls the plain recording device leaves out (arrays, copies, sparse tiles,
// names); and a fixture that installs it with the texture classes registered.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Texture.h"
#include "Support/LogCapture.h"
#include "Support/ObjectBytes.h"

namespace texkindstest
{
class TextureKindsDevice : public RecordingGfxDevice
{
public:
    // The meaning of faceSize depends on the call: the bytes of one face for a cube, the bytes of
    // one element for an array, and 0 for 2D and 3D.
    struct Upload
    {
        std::string call;
        std::vector<uint8_t> bytes;
        int width = 0, height = 0, depth = 0, format = 0, mipCount = 0, faceSize = 0;
        uint32_t flags = 0;
    };

    // The last upload of each texture ID.
    std::map<unsigned, Upload> uploads;
    // Texture calls the base does not log, one line each.
    std::vector<std::string> calls;
    // Returned as it stands by CreateSparseTexture, so a test that wants another tile size must
    // set it before the texture is created.
    SparseTextureInfo sparseTile{128, 128};

    size_t CountCalls(const std::string& prefix) const
    {
        size_t n = 0;
        // Compares only the start of a line, so "CopyTexture" counts all three overloads. A bare
        // number can match too much: "CopyTexture 1" also counts a copy from texture 12.
        for (const std::string& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int size, int width, int height,
                         TextureFormat format, int mipCount, uint32_t flags, TextureColorSpace colorSpace) override
    {
        // Copied before the call is forwarded, so the bytes can be examined after the caller has
        // released its buffer.
        Keep(texture, "2D", data, size, width, height, 1, format, mipCount, flags, 0);
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags, colorSpace);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int size, int faceSize, int side, TextureFormat format,
                           int mipCount, uint32_t flags, TextureColorSpace colorSpace) override
    {
        // Depth is recorded as 6, one for each face, and size is the total as passed in, not the
        // size of one face.
        Keep(texture, "Cube", data, size, side, side, 6, format, mipCount, flags, faceSize);
        RecordingGfxDevice::UploadTextureCube(texture, data, size, faceSize, side, format, mipCount, flags, colorSpace);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int size, int width, int height, int depth, TextureFormat format,
                         int mipCount, uint32_t flags) override
    {
        Keep(texture, "3D", data, size, width, height, depth, format, mipCount, flags, 0);
        RecordingGfxDevice::UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, flags);
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                              TextureFormat format, int mipCount, uint32_t flags, TextureColorSpace) override
    {
        // The caller gives the size of one element, so the total is multiplied out: 4 elements of
        // 1024 bytes keep 4096 bytes.
        Keep(texture, "2DArray", data, (int)(elementSize * depth), width, height, depth, format, mipCount, flags,
             (int)elementSize);
        calls.push_back(Format("UploadTexture2DArray tex=%u element=%d %dx%dx%d format=%d mips=%d flags=%u", texture.m_ID,
                               (int)elementSize, width, height, depth, format, mipCount, flags));
    }
    void CopyTexture(TextureID src, TextureID dst) override
    {
        calls.push_back(Format("CopyTexture %u -> %u", src.m_ID, dst.m_ID));
    }
    void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, TextureID dst, int dstElement, int dstMip,
                     int dstMipCount) override
    {
        calls.push_back(Format("CopyTexture %u[%d] mip %d/%d -> %u[%d] mip %d/%d", src.m_ID, srcElement, srcMip, srcMipCount,
                               dst.m_ID, dstElement, dstMip, dstMipCount));
    }
    void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, int srcX, int srcY, int width, int height,
                     TextureID dst, int dstElement, int dstMip, int dstMipCount, int dstX, int dstY) override
    {
        calls.push_back(Format("CopyTexture %u[%d] mip %d/%d (%d,%d %dx%d) -> %u[%d] mip %d/%d (%d,%d)", src.m_ID, srcElement,
                               srcMip, srcMipCount, srcX, srcY, width, height, dst.m_ID, dstElement, dstMip, dstMipCount, dstX,
                               dstY));
    }
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                          TextureColorSpace) override
    {
        calls.push_back(Format("CreateSparseTexture tex=%u %dx%d format=%d mips=%d", texture.m_ID, width, height, format, mipCount));
        return sparseTile;
    }
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int size, int pitch) override
    {
        // Null data is logged with " drop" at the end, which tells the removal of a tile from an
        // upload.
        calls.push_back(Format("UploadSparseTextureTile tex=%u tile=%d,%d mip=%d size=%d pitch=%d%s", texture.m_ID, tileX, tileY,
                               mip, size, pitch, data ? "" : " drop"));
        // With null data both ends of the range are null, so lastTile becomes empty whatever size
        // says.
        lastTile.assign(data, data ? data + size : data);
    }
    // The text is copied into a std::string, so name must not be null; a later name replaces the
    // earlier one.
    void SetTextureName(TextureID texture, const char* name) override { names[texture.m_ID] = name; }

    std::vector<uint8_t> lastTile;
    std::map<unsigned, std::string> names;

private:
    void Keep(TextureID texture, const char* call, const uint8_t* data, int size, int width, int height, int depth, int format,
              int mipCount, uint32_t flags, int faceSize)
    {
        // Creates the entry on the first upload and reuses it afterwards. Every field is then
        // assigned, so nothing of the previous upload remains.
        Upload& u = uploads[texture.m_ID];
        u.call = call;
        // Null data or a size of 0 or less gives an empty range, so bytes is cleared while the
        // arguments are still recorded.
        u.bytes.assign(data, data && size > 0 ? data + size : data);
        u.width = width;
        u.height = height;
        u.depth = depth;
        u.format = format;
        u.mipCount = mipCount;
        u.flags = flags;
        u.faceSize = faceSize;
    }
};

// The texture device as the current device, the object tables up and the texture classes of a
// test registered; every object a test makes through New is destroyed at its end.
class TextureKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // Saved before a test can change the capabilities, which are global, and restored as the
        // last step of TearDown.
        m_SavedCaps = GetGraphicsCaps();
        m_Device = new TextureKindsDevice();
        // The device must be current before InitializeClass and before any texture is made, so
        // that their device calls reach it.
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        // Objects are destroyed in reverse order of creation and before anything else, while the
        // classes, the object tables and the device they may call are still up.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        Texture::CleanupClass();
        Object::StaticDestroy();
        // The global pointer is reset before the delete, so it does not refer to a destroyed
        // device.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    template<class T>
    T& New()
    {
        // Registers a class the first time a test asks for it; further calls for the same type
        // skip this.
        if (!Object::IsClassIDRegistered(T::GetClassIDStatic()))
            T::RegisterClass();
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        // From here the fixture owns the object. A test must not destroy it as well, or TearDown
        // would destroy it a second time.
        m_Objects.push_back(object);
        return *object;
    }

    TextureKindsDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};
} // namespace texkindstest

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Serialize/SafeBinaryReadTestSupport.h"

namespace texkindstest
{
// Reads an object from bytes of the stored form: streamed, or tolerant over the tree of the
// writer's value when a tree is given.
inline void ReadObject(dynamic_array<uint8_t>& bytes, Object& out, bool swap, const TypeTree* tree = nullptr)
{
    // The reader sits on the stack and is used by each branch until End, so it has to outlive the
    // read object declared inside the branch.
    MemoryCacheReader source(bytes);
    if (tree)
    {
        // A tree takes precedence over the choice below. Here byte swapping is a run-time flag,
        // whereas the streamed reader takes it as a template argument and so needs a branch for
        // each value.
        SafeBinaryRead read;
        read.Init(tree->Root(), 0, bytes.size(), SafeReadTest::SwapFlags(swap), kMemDefault);
        read.InitRead(source);
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else if (swap)
    {
        StreamedBinaryRead<true> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else
    {
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
}

template<bool kSwap>
dynamic_array<uint8_t> WriteObject(Object& object)
{
    // The bytes must be read back with the same swap value, so WriteObject<true> pairs with
    // ReadObject called with swap set to true.
    return TestSupport::WriteObjectBytes(object, kSwap);
}
} // namespace texkindstest
