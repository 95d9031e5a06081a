#pragma once
// Small string hashes.
#include <cstdint>

// FNV-1a over the bytes of a NUL-terminated text, followed by a finishing mix so that short
// names spread over all bits. The input manager hashes button and axis names with it.
uint32_t FNVHash(const char* text);
