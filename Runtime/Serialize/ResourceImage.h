#pragma once
// A whole resource data file loaded into memory, from which readers fetch byte ranges.
#include <stddef.h>

#include "Runtime/Foundation/Memory/core_string.h"

enum ActiveResourceImage
{
    kResourceImageGPU = 0,
    kResourceImageDefault = 1,
    kResourceImageStreamed = 2,
    kNbResourceImages = 3
};

class ResourceImage
{
public:
    // Reads the whole file from the local disk.
    explicit ResourceImage(const core::string& path);
    // Takes bytes already read by the caller (allocated 16-byte aligned under kMemResource), so that
    // images inside a mounted file system load like any other file; null data: not loaded.
    ResourceImage(const core::string& path, unsigned char* data, size_t size);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    bool IsLoaded() const { return m_Data != nullptr || m_Loaded; }
    const unsigned char* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const core::string& GetPath() const { return m_Path; }

private:
    unsigned char* m_Data;
    size_t m_Size;
    bool m_Loaded;
    core::string m_Path;
};

struct ResourceImageGroup
{
    ResourceImage* resourceImages[kNbResourceImages];
    ResourceImageGroup() { resourceImages[0] = resourceImages[1] = resourceImages[2] = nullptr; }
};
