/*
 * Keeps linked GL programs on disk and loads them back in place of a compile. InitShaderCacheGLES
 * settles on the folder by comparing its stored version record with one computed now, and leaves
 * the path in s_ShaderCachePath, which the path getter and the clearing function read as the
 * on/off switch. Entries are named by GetCachedBinaryName; GlslGpuProgramGLES writes and reads
 * each one as a four-byte binary format followed by the driver's bytes. Storing and loading report
 * failure by returning false, so a caller can fall back to compiling.
 */
#include "Runtime/GfxDevice/opengles/ShaderBinaryCacheGLES.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/MD5.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

namespace
{
// Raising this changes the first four bytes of the record, so folders written under the old number
// no longer match and are rebuilt.
const int32_t kShaderCacheFormatVersion = 1;
const char kShaderCacheEngineVersion[] = "5.4.4p2"; // hashed with its terminating zero
// Four bytes of format version followed by the 16 bytes of an MD5 digest.
const size_t kShaderCacheVersionBytes = 20;

// Set before the set-up is tried, so a failed attempt is not repeated until
// ShutdownShaderCacheGLES clears it.
bool s_ShaderCacheInitialized = false;
std::string* s_ShaderCachePath = nullptr; // with the trailing slash; null while off
// A flag of its own, because an empty description is a valid override and must differ from having
// none.
bool s_HasTestingOperatingSystem = false;
std::string s_TestingOperatingSystem;

// The zero hashed after the engine version separates it from the description, so characters cannot
// move from one to the other and still give the same digest.
void ShaderCacheVersionRecord(uint8_t out[kShaderCacheVersionBytes])
{
    const int32_t version = kShaderCacheFormatVersion;
    memcpy(out, &version, 4); // little-endian on every target
    const std::string os = GetShaderCacheOperatingSystemGLES();
    md5_context ctx;
    md5_starts(&ctx);
    md5_update(&ctx, reinterpret_cast<const unsigned char*>(kShaderCacheEngineVersion), (int)sizeof(kShaderCacheEngineVersion));
    md5_update(&ctx, reinterpret_cast<const unsigned char*>(os.data()), (int)os.size());
    md5_finish(&ctx, out + 4);
}

// Reads up to size bytes; a missing file or a short one leaves the rest as it is.
void ShaderCacheReadFile(const std::string& path, uint8_t* out, size_t size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < size)
    {
        // read may deliver less than asked, so the loop continues from done; zero means end of
        // file and a negative result other than an interruption is an error.
        const ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
}

// One write of the whole buffer (retried when interrupted); true only when all of it landed.
bool ShaderCacheWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    // O_TRUNC drops the old contents, so a shorter binary leaves no tail of a longer one behind
    // it. The mode counts only when the file is created.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    // close can still report a write error that was held back, so its result is part of the
    // answer.
    const bool closed = close(fd) == 0;
    return done == size && closed;
}

// The folder without its trailing slash, so that a symbolic link in its place is seen as a link.
std::string ShaderCacheFolder(const std::string& pathWithSlash)
{
    std::string folder = pathWithSlash;
    // The size test keeps a lone "/" intact, while "/tmp/a//" becomes "/tmp/a".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Removes whatever is at the folder's place (a link itself, never what it points to) and makes an
// owner-only folder there.
bool RecreateShaderCacheFolder(const std::string& folder)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0)
        DeleteFileOrDirectoryIfExists(folder, true);
    // mkdir fails when anything is still at that place, so an incomplete removal ends in false
    // here.
    if (mkdir(folder.c_str(), 0700) != 0)
        return false;
    // Looked at once more without following links: only a real directory owned by the effective
    // user is accepted.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}
} // namespace

std::string GetShaderCacheOperatingSystemGLES()
{
    if (s_HasTestingOperatingSystem)
        return s_TestingOperatingSystem;
    struct utsname name;
    // When uname fails the description is empty, which still gives a repeatable record.
    if (uname(&name) != 0)
        return std::string();
    return name.version;
}

void SetShaderCacheOperatingSystemForTesting(const char* description)
{
    s_HasTestingOperatingSystem = description != nullptr;
    s_TestingOperatingSystem = description ? description : "";
}

void ShutdownShaderCacheGLES()
{
    s_ShaderCacheInitialized = false;
    delete s_ShaderCachePath;
    s_ShaderCachePath = nullptr;
}

void ResetShaderCacheGLESForTesting()
{
    ShutdownShaderCacheGLES();
}

void InitShaderCacheGLES()
{
    if (s_ShaderCacheInitialized)
        return;
    s_ShaderCacheInitialized = true;
    const std::string base = GetTemporaryCachePathApplicationSpecific();
    // Without an application folder there is no cache: never a folder at the file-system root.
    if (base.empty())
        return;
    const std::string path = base + "/OstraShaderCache/";
    const std::string folder = ShaderCacheFolder(path);

    uint8_t expected[kShaderCacheVersionBytes];
    ShaderCacheVersionRecord(expected);

    struct stat st;
    // A link or a plain file in the folder's place fails the directory test and goes on to the
    // recreation below.
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        if (st.st_uid != geteuid())
            return; // someone else's folder: neither read its binaries nor delete it
        // Zeroed because ShaderCacheReadFile leaves unread bytes alone: without a version file the
        // first four bytes stay 0 and differ from format version 1.
        uint8_t stored[kShaderCacheVersionBytes] = {};
        ShaderCacheReadFile(path + "version", stored, sizeof(stored));
        if (memcmp(stored, expected, sizeof(expected)) == 0)
        {
            // Mode 0755 masked with 077 gives 055, so group and others lose their access; 0700
            // gives 0 and needs no change.
            if ((st.st_mode & 077) != 0)
                chmod(folder.c_str(), 0700);
            s_ShaderCachePath = new std::string(path);
            return;
        }
    }
    // Reached when nothing was there, when it was no directory, or when the record differed. Old
    // binaries go together with the old record.
    if (!RecreateShaderCacheFolder(folder))
        return;
    ShaderCacheWriteFile(path + "version", expected, sizeof(expected)); // a failed write only means misses
    s_ShaderCachePath = new std::string(path);
}

// The pointer belongs to s_ShaderCachePath and dangles after ShutdownShaderCacheGLES.
const char* GetShaderCachePathGLES()
{
    return s_ShaderCachePath ? s_ShaderCachePath->c_str() : nullptr;
}

void ClearShaderCacheGLES()
{
    if (!s_ShaderCachePath)
        return;
    RecreateShaderCacheFolder(ShaderCacheFolder(*s_ShaderCachePath));
}

// The stage order is part of the name, so changing it would make the stored files unfindable. The
// 16 digest bytes become 32 digits, and out[32] takes the terminator.
void GetCachedBinaryName(const std::string& vs, const std::string& fs, const std::string& gs, const std::string& hs,
                         const std::string& ds, char out[33])
{
    md5_context ctx;
    md5_starts(&ctx);
    for (const std::string* s : {&vs, &fs, &gs, &hs, &ds})
        md5_update(&ctx, reinterpret_cast<const unsigned char*>(s->data()), (int)s->size());
    unsigned char digest[16];
    md5_finish(&ctx, digest);
    BytesToHexString(digest, 16, out);
    out[32] = '\0';
}

bool GlslGpuProgramGLES::StoreInBinaryShaderCache(const char* path)
{
    ApiGLES* api = gGL;
    if (m_Program == 0 || !api || !api->glGetProgramiv || !api->glGetProgramBinary)
        return false;
    GLint length = 0;
    api->glGetProgramiv(m_Program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return false;
    // The four extra bytes in front hold the binary format, without which GL cannot take the
    // binary back.
    std::vector<uint8_t> data((size_t)length + 4);
    GLenum format = 0;
    GLsizei written = 0;
    api->glGetProgramBinary(m_Program, length, &written, &format, data.data() + 4);
    if (written <= 0 || written > length)
        return false;
    const uint32_t format32 = format;
    // This layout must match LoadFromBinaryShaderCache: a binary of 1000 bytes makes a file of
    // 1004, with the format in bytes 0 to 3.
    memcpy(data.data(), &format32, 4);
    return ShaderCacheWriteFile(path, data.data(), (size_t)written + 4);
}

// Works on a fresh program object and sets m_Program only after a successful link; each failure
// after the creation deletes that object and leaves m_Program as it was.
bool GlslGpuProgramGLES::LoadFromBinaryShaderCache(const std::string& vertexSource, ChannelAssigns& channels, const char* path)
{
    ApiGLES* api = gGL;
    if (!api || !api->glProgramBinary || !api->glCreateProgram || !api->glGetProgramiv)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Tested on the open descriptor, so the answers concern the very file being read. Under four
    // bytes there is no room for the format.
    struct stat st;
    // GL takes the binary's length as a 32-bit size; anything longer is no binary of ours.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 4 || (uint64_t)st.st_size > (uint64_t)INT32_MAX)
    {
        close(fd);
        return false;
    }
    std::vector<uint8_t> data((size_t)st.st_size);
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    if (done != data.size())
        return false;

    uint32_t program = api->glCreateProgram();
    if (!BindVertexAttributesGLES(*api, program, vertexSource, channels))
    {
        gles::DeleteProgram(*api, program);
        return false;
    }
    uint32_t format = 0;
    memcpy(&format, data.data(), 4);
    // Passing a format the driver does not list is a GL error, so the stored one is looked up
    // first.
    const int formatCount = api->Get(GL_NUM_PROGRAM_BINARY_FORMATS);
    bool accepted = false;
    if (formatCount > 0)
    {
        std::vector<GLint> formats((size_t)formatCount);
        if (api->glGetIntegerv)
            api->glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
        for (GLint f : formats)
            accepted = accepted || (uint32_t)f == format;
    }
    if (!accepted)
    {
        gles::DeleteProgram(*api, program);
        return false;
    }
    api->glProgramBinary(program, format, data.data() + 4, (GLsizei)(data.size() - 4));
    GLint linked = 0;
    // A driver may refuse a binary it once produced, for instance after an update, and the link
    // status is where that shows.
    api->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        gles::DeleteProgram(*api, program);
        return false;
    }
    m_Program = program;
    return true;
}
