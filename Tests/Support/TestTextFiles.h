#pragma once
// Small whole-file helpers for tests that build folder trees on disk.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <string>

namespace TestSupport
{
inline void WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// The file's bytes, or "<missing>".
inline std::string ReadText(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "<missing>";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    fclose(file);
    return text;
}

// Whether anything (a dangling link too) stands at the path.
inline bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
} // namespace TestSupport
