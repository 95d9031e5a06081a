#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#include <cstddef>
#include <string>

std::string base64_encode(const unsigned char* bytes, size_t length);
// Stops at the first '=' or at the first character outside the alphabet, so a space or line
// break ends the input. A single leftover character yields nothing.
std::string base64_decode(const std::string& text);
