#pragma once
// The transport's diagnostics: configuration errors and receive warnings, formatted like printf.
namespace ONET
{
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace ONET
