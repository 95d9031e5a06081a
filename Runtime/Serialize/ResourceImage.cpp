/*
 * Reads a whole file into one aligned buffer, or takes over a buffer the caller filled, and frees
 * either under kMemResource. When opening or reading fails, the object stays unloaded with size 0.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

ResourceImage::ResourceImage(const core::string& path) : m_Data(nullptr), m_Size(0), m_Loaded(false), m_Path(path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0 || (unsigned long long)info.st_size > (size_t)-1 / 2)
    {
        close(fd);
        return;
    }
    size_t length = (size_t)info.st_size;
    // An empty file gets no buffer but still reaches m_Loaded = true, which tells it apart from a
    // failed load.
    unsigned char* data = length ? (unsigned char*)OSTRA_MALLOC_ALIGNED(kMemResource, length, 16) : nullptr;
    size_t done = 0;
    while (done < length)
    {
        ssize_t got = read(fd, data + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the size fstat gave; the length test below then rejects
        // it.
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    close(fd);
    // A partly read image would hand out wrong bytes as data: treat it as not loaded.
    if (done != length)
    {
        OSTRA_FREE(kMemResource, data);
        return;
    }
    m_Data = data;
    m_Size = length;
    m_Loaded = true;
}

ResourceImage::ResourceImage(const core::string& path, unsigned char* data, size_t size)
    : m_Data(data), m_Size(data != nullptr ? size : 0), m_Loaded(data != nullptr), m_Path(path)
{
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        OSTRA_FREE(kMemResource, m_Data);
}
