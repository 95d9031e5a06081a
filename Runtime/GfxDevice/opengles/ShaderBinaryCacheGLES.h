#pragma once
// Linked GLSL programs kept on disk as GL program binaries and reused by the next run: the folder
// "OstraShaderCache/" under the application's temporary cache folder, a 20-byte "version" record
// (format 1 and the MD5 of the engine version and the operating-system description), and one file
// per program named by the MD5 of its stage sources. A different version record discards the
// whole folder; a stale single file fails to load and is replaced by a fresh compile.
#include <string>

// Sets the folder up, once per process. Without a temporary cache folder, or when the folder
// cannot be made ours, the cache stays off.
void InitShaderCacheGLES();
// Forgets the folder; the device's destruction calls it, so nothing of it outlives the device.
void ShutdownShaderCacheGLES();
// The folder path with its trailing slash; null while the cache is off or not initialised.
const char* GetShaderCachePathGLES();
// Empties the folder (the version record is not rewritten).
void ClearShaderCacheGLES();
// The program's file name: 32 lower-case hex digits of the MD5 over the five stage sources.
void GetCachedBinaryName(const std::string& vs, const std::string& fs, const std::string& gs, const std::string& hs,
                         const std::string& ds, char out[33]);

// The operating-system description of the version record: the "version" field of uname.
std::string GetShaderCacheOperatingSystemGLES();

// Test-only: the operating-system description to use instead (null restores uname's), and
// forgetting the folder so that the next InitShaderCacheGLES looks at it again.
void SetShaderCacheOperatingSystemForTesting(const char* description);
void ResetShaderCacheGLESForTesting();
