#pragma once
// Whole-file reads and writes of the session folders through the virtual file system.
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"

namespace OstraEngine
{
namespace CloudWebService
{
// Creates the file when missing, gives it file flags 10 and replaces its content.
bool WriteCloudFile(const std::string& path, const char* data, size_t length);
// The whole content; false (text unchanged) when the file cannot be opened or read.
bool ReadCloudFile(const std::string& path, OstraStr& text);
bool CloudEntryExists(const std::string& path);
} // namespace CloudWebService
} // namespace OstraEngine
