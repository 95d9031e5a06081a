/*
 * Sets up and tears down the engine state a texture test needs and converts between stored bytes
 * and live textures. A test derives from TextureTest, creates textures through it and reads back
 * what UploadRecordingDevice saw. ReadStored chains the other helpers: it writes a StoredTexture2D
 * to bytes, builds its type tree and feeds both to ReadInto. StreamingDataFolder is separate and
 * must be started and stopped by the test that uses it.
 */
#pragma once
// Shared pieces of the texture suites: a recording device that keeps the bytes of every 2D upload,
// a fixture with the texture classes registered, and reads of stored Texture2D forms (the shared
// test-only writer) in either byte order through either reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "StoredTexture2D.h"

namespace texturetest
{
// One 2D upload as the device received it.
struct Upload
{
    uint32_t texture;
    int width;
    int height;
    int format;
    int mipCount;
    uint32_t flags;
    // A copy, so it can still be compared after the texture has released or changed its pixels.
    std::vector<uint8_t> bytes;
};

class UploadRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                         TextureColorSpace colorSpace) override
    {
        Upload u{texture.m_ID, width, height, format, mipCount, uploadFlags, {}};
        // A call without data is still recorded, with an empty byte array, so that the number of
        // uploads stays right.
        if (srcData != nullptr && srcSize > 0)
            u.bytes.assign(srcData, srcData + srcSize);
        uploads.push_back(u);
        // Passed on so that the base device's own record of the call is kept as well.
        RecordingGfxDevice::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                            uploadFlags, colorSpace);
    }
    void ReleaseSharedTextureData(ThreadSharedObject* data) override
    {
        ++releasedBlocks;
        RecordingGfxDevice::ReleaseSharedTextureData(data);
    }
    std::vector<Upload> uploads;
    int releasedBlocks = 0;
};

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // Saved before the first change. Tests edit the global caps freely and rely on TearDown to
        // put this copy back.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Device = new UploadRecordingDevice();
        // The device is in place before the classes are registered and initialised, and it
        // outlasts them in TearDown.
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetGlobalAnisoLimits(-1, -1);
        Texture::SetAnisoLimit(Texture::kAnisoEnable);
    }
    void TearDown() override
    {
        // Textures go first, while their class and the device still exist. The device is detached
        // before it is deleted so that the global does not point at freed memory.
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        m_Textures.clear();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
        Texture::SetMasterTextureLimit(0, false);
    }
    Texture2D& NewTexture()
    {
        Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(texture);
        // The fixture owns the texture from here on. The reference stays good until TearDown, and
        // a test must not destroy the object itself.
        m_Textures.push_back(texture);
        return *texture;
    }
    // A texture of the size and format whose every byte of image 0 is its offset's low byte.
    Texture2D& NewFilled(int width, int height, TextureFormat format, bool mips)
    {
        Texture2D& texture = NewTexture();
        EXPECT_TRUE(texture.InitTexture(width, height, format, mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        uint8_t* data = texture.GetWritableImageData(0);
        // The low byte repeats after 256, so offset 256 holds 0 again. GetImageSize limits the
        // loop to image 0.
        for (size_t i = 0; i < texture.GetImageSize(); ++i)
            data[i] = (uint8_t)i;
        return texture;
    }
    std::vector<std::string> Calls(const char* name) const { return m_Device->CallsNamed(name); }

    UploadRecordingDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<Texture2D*> m_Textures;
};

using TestSupport::StoredTexture2D;

// ReaderName uses these values as array indices, so the order here and the order of its names must
// match.
enum ReaderKind
{
    kStreamed,
    kStreamedSwapped,
    kSafe,
    kSafeSwapped
};
inline bool IsSwapped(ReaderKind kind) { return kind == kStreamedSwapped || kind == kSafeSwapped; }
inline const char* ReaderName(ReaderKind kind)
{
    static const char* names[] = {"streamed", "streamed byte-swapped", "tolerant", "tolerant byte-swapped"};
    return names[kind];
}

inline dynamic_array<uint8_t> WriteStored(StoredTexture2D& stored, bool swap)
{
    // Turns the run-time choice into the template argument; both branches return the same type.
    return swap ? TestSupport::WriteStoredTexture2D<true>(stored) : TestSupport::WriteStoredTexture2D<false>(stored);
}

inline void StoredTree(StoredTexture2D& stored, TypeTree& tree)
{
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
}

// Reads bytes laid out as tree describes into a texture through the reader of that kind.
inline void ReadInto(ReaderKind kind, dynamic_array<uint8_t>& bytes, const TypeTree& tree, Object& out,
                     TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // The streamed readers take no tree, so the bytes must follow the current layout exactly. The
    // tolerant reader finds its fields through the tree, which is why it can also read older
    // layouts.
    MemoryCacheReader source(bytes);
    if (kind == kStreamed)
    {
        StreamedBinaryRead<false> read;
        read.Init(flags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else if (kind == kStreamedSwapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(flags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else
    {
        SafeBinaryRead read;
        // Byte order is a flag for this reader and not a template argument. It is added to the
        // caller's flags without replacing them.
        read.Init(tree.Root(), 0, bytes.size(), (TransferInstructionFlags)(flags | (kind == kSafeSwapped ? kSwapByteOrder : 0)),
                  kMemDefault);
        read.InitRead(source);
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
}

inline void ReadStored(ReaderKind kind, StoredTexture2D& stored, Object& out)
{
    // The order used for writing comes from the reader kind, so bytes and reader always agree.
    dynamic_array<uint8_t> bytes = WriteStored(stored, IsSwapped(kind));
    TypeTree tree;
    StoredTree(stored, tree);
    ReadInto(kind, bytes, tree, out);
}

// A temporary data folder as the current directory with the virtual file system started and, when
// asked, the read thread and the upload manager: where streamed textures find their resource files.
class StreamingDataFolder
{
public:
    void Start(bool uploadManager)
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/texstream-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Root = folder;
        FileSystem::Start();
        // Remembered before the change below so that Stop can return to it.
        m_SavedDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Root);
        m_UploadManager = uploadManager;
        if (uploadManager)
        {
            InitializeAsyncReadManager();
            AsyncUploadManager::StaticInitialize();
        }
    }
    void Stop()
    {
        // An empty root means that nothing was started or that Stop has already run, so a second
        // call does nothing.
        if (m_Root.empty())
            return;
        if (m_UploadManager)
        {
            // Shut down in the reverse of the order in Start: the upload manager goes before the
            // read manager.
            AsyncUploadManager::StaticDestroy();
            CleanupAsyncReadManager();
        }
        // Leaves the folder before it is deleted, so the process is not left in a directory that
        // no longer exists.
        File::SetCurrentDirectory(m_SavedDirectory);
        FileSystem::Shutdown();
        EXPECT_EQ(0, system(("rm -rf '" + m_Root + "'").c_str()));
        m_Root.clear();
    }
    const std::string& Root() const { return m_Root; }
    // Writes a file of the folder (name relative to it).
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        FILE* f = fopen((m_Root + "/" + name).c_str(), "wb");
        // A fatal assertion ends just this function, which it can do because the function returns
        // void. The test itself goes on.
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

private:
    std::string m_Root;
    std::string m_SavedDirectory;
    bool m_UploadManager = false;
};

// Four bytes of the last texel of a level of an RGBA32 chain of the given top size.
inline std::vector<uint8_t> LevelBytes(const Upload& upload, int level)
{
    // Takes the whole level, from its offset in the chain for its full size. For an 8x8 RGBA32
    // upload, level 1 starts at 256 and has 4 * 4 * 4 = 64 bytes.
    const size_t offset = CalculateMipMapOffset(upload.width, upload.height, upload.format, level);
    // A side that shifts down to 0 counts as 1: level 2 of an 8x2 upload is 2x1.
    const size_t size = CalculateImageSize(std::max(upload.width >> level, 1), std::max(upload.height >> level, 1), upload.format);
    // An upload that ends before the level does gives an empty result, which keeps the iterators
    // below in range.
    if (offset + size > upload.bytes.size())
        return {};
    return std::vector<uint8_t>(upload.bytes.begin() + (long)offset, upload.bytes.begin() + (long)(offset + size));
}
} // namespace texturetest
