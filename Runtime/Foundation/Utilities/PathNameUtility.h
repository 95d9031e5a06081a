#pragma once
// Pure functions over path texts. Paths are UTF-8 with '/' as the separator; on this platform the
// Platform* variants behave like the plain ones.
#include <cstddef>
#include <string>
#include <vector>

extern const char invalidFilenameChars[];
const char* GetInvalidFilenameChars();

std::string AppendPathName(const std::string& a, const std::string& b);
std::string PlatformAppendPathName(const std::string& a, const std::string& b);
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);

std::string GetPathNameExtension(const std::string& path);
std::string GetPathNameExtension(const char* path, size_t length);
std::string DeletePathNameExtension(const std::string& path);

std::string GetLastPathNameComponent(const std::string& path);
std::string GetLastPathNameComponent(const char* path, size_t length);
std::string PlatformGetLastPathNameComponent(const std::string& path);

std::string DeleteLastPathNameComponent(const std::string& path);
std::string PlatformDeleteLastPathNameComponent(const std::string& path);
std::string DeleteLastPathNameComponentWithAnySlash(const std::string& path);
std::string DeleteFirstPathNameComponent(const std::string& path);

std::string StandardizePathName(const std::string& path);
bool IsPathNameVisible(const std::string& path);

void ConvertSeparatorsToOstra(std::string& text);
void ConvertSeparatorsToOstra(char* text);
void ConvertSeparatorsToPlatform(char* text);
void ConvertSeparatorsToPlatform(std::string& text);

// Returns a pointer into path just after the prefix (see the .cpp) and any '/' after it.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart);
std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator);
std::string ReplaceDirectoryInPath(const std::string& path, const std::string& oldFolder, const std::string& newFolder);

// Drops drive letters and "//?/", "//./", UNC and network prefixes.
std::string RemoveMountpoint(const std::string& path);
// Resolves "." and ".." after removing the mount point.
std::string FlattenRelativePathAndRemoveMountpoint(const std::string& path, bool dropLeadingParents);

// File names.
bool IsValidFileNameSymbol(char c);
// 0 valid; 1 structural fault (separator, device name, leading '.', trailing space or '.');
// 2 leading space or an invalid character.
int CheckValidFileNameDetail(const std::string& name);
bool CheckValidFileName(const std::string& name);
std::string MakeFileNameValid(const std::string& name);

// Folds a text (for example a URL) into a file-name-safe form of lower-case letters, digits,
// spaces, '-' and '_' escapes.
std::string EncodePath(const std::string& text);
// Partial inverse of EncodePath. The result may hold '/', ".." or any byte: never build a path
// from it.
std::string DecodePath(const std::string& text);
