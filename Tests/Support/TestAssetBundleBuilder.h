#pragma once
// Test-only builder of asset-bundle archives: one serialized file holding an AssetBundle object
// and a few assets (raw objects of any class), plus optional side files, packed as an archive with
// uncompressed or LZ4 blocks (through the archive creator) or as one LZMA stream block (which a
// reader cannot read at random, so loads must convert it).
//
// Writing the AssetBundle object needs its class registered (AssetBundle::RegisterClass).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

namespace TestSupport
{
struct TestBundleAsset
{
    std::string containerPath; // the key in the bundle's container (lower case by convention)
    int64_t pathID = 0;
    int classID = 0;
    std::vector<uint8_t> bytes;   // the object's stored bytes (little-endian)
};

struct TestBundleSideFile
{
    std::string path; // node path, e.g. the serialized file's name + ".resS"
    std::vector<uint8_t> bytes;
    uint32_t flags = 0;
};

struct TestBundleContents
{
    // The first directory node: the serialized file.
    std::string fileName = "CAB-0123456789abcdef";
    bool markAsSerializedFile = true; // node flag 4
    bool writeBundleObject = true;
    int64_t bundlePathID = 1;
    std::string bundleName = "testbundle";
    uint32_t runtimeCompatibility = 1;
    std::vector<std::pair<int32_t, int32_t> > classVersions;
    std::vector<TestBundleAsset> assets;
    std::vector<TestBundleSideFile> sideFiles;
};

enum TestBundleCompression
{
    kTestBundleUncompressed,
    kTestBundleLz4,
    kTestBundleLzmaStream
};

// The serialized file alone (version 17, little-endian, with type trees).
std::vector<uint8_t> BuildTestBundleSerializedFile(const TestBundleContents& contents);

// The whole archive. scratchFolder is a writable local folder for the creator's files. Empty on
// failure. blockSize: the uncompressed size of each block (uncompressed and LZ4 forms).
std::vector<uint8_t> BuildTestAssetBundle(const TestBundleContents& contents, TestBundleCompression compression,
                                        const std::string& scratchFolder, uint32_t blockSize = 16384);

// The CRC-32 of the archive's uncompressed data: every node's bytes in directory order, which is
// what a load with an expected CRC compares.
uint32_t GetTestAssetBundleCRC(const TestBundleContents& contents);

// Writes bytes to a local file; false on failure.
bool WriteTestBytes(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace TestSupport
