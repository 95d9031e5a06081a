#pragma once
// Byte-wise string helpers: comparison (only A to Z fold), formatting, splitting and replacing,
// number and hexadecimal conversions, line-break escaping and a reversible byte mixer.
#include <cstdarg>
#include <cstddef>
#include <stdint.h>
#include <string>
#include <vector>

int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t count);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

bool BeginsWith(const char* s, const char* prefix);
bool BeginsWithCaseInsensitive(const char* s, const char* prefix);
inline bool BeginsWith(const std::string& s, const char* prefix) { return BeginsWith(s.c_str(), prefix); }
bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength);
bool EndsWith(const std::string& s, const char* suffix);
bool EndsWithCaseInsensitive(const std::string& s, const char* suffix);

bool IsStringNumber(const char* s);
bool IsStringNumber(const std::string& s);

int StringToInt(const char* s);
inline int StringToInt(const std::string& s) { return StringToInt(s.c_str()); }
uint64_t StringToUInt64(const char* s);
inline uint64_t StringToUInt64(const std::string& s) { return StringToUInt64(s.c_str()); }
std::string IntToString(int value);
std::string UnsignedIntToString(unsigned int value);
std::string Int64ToString(int64_t value);
std::string UnsignedInt64ToString(uint64_t value);
std::string DoubleToString(double value);
std::string FloatToString(float value, const char* format);
// Locale-free: sign, digits, optional '.' and digits; no exponent. consumed may be null.
float SimpleStringToFloat(const char* s, int* consumed = nullptr);

std::string SHA1ToString(const unsigned char* bytes); // 20 bytes
std::string MD5ToString(const unsigned char* bytes);  // 16 bytes
// The value of one hexadecimal digit of either case: -1 (ParseHexDigit) or 0 (HexDigitValue) for any
// other character.
int ParseHexDigit(char c);
int HexDigitValue(char c);
void HexStringToBytes(const char* text, size_t count, void* out);
void BytesToHexString(const void* bytes, size_t count, char* out); // writes 2 * count chars, no terminator
std::string BytesToHexString(const void* bytes, size_t count);

std::string FormatBytes(int64_t count);

int VFormatBuffer(char* buffer, size_t size, const char* format, va_list args);
int VFormatLength(const char* format, va_list args);
std::string VFormat(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "{0}".."{9}" name the text arguments, which end with a null pointer; "{{" and "}}" escape braces.
std::string FormatOrdered(const char* format, ...);

std::string Append(const char* a, const char* b);
std::string Append(const char* a, const std::string& b);
std::string Append(const std::string& a, const char* b);
std::string ConcatWithSeparator(const std::string& a, const char* separator, const std::string& b);

std::string Trim(const std::string& s, const std::string& characters);
std::string TrimChars(const std::string& s, const char* characters);

// Appends the non-empty pieces to out. A maximum of 0 or below means no limit; at the limit the
// rest is appended whole.
void Split(const std::string& s, char separator, std::vector<std::string>& out, int maximum = 0);
void Split(const std::string& s, const char* separators, std::vector<std::string>& out, int maximum = 0);

class OstraStr;

void replace_string(std::string& s, const std::string& find, const std::string& replacement, size_t start = 0);
void replace_string(OstraStr& s, const OstraStr& find, const OstraStr& replacement, size_t start = 0);

void EncodeStringWithNewlines(std::string& s);
void DecodeStringWithNewlines(std::string& s);

// Reversible mixing (not encryption): out[i] = (key[i % keyLength] + i) ^ in[i], modulo 256.
void XORCrypt(const uint8_t* key, size_t keyLength, const uint8_t* input, size_t length, uint8_t* output);
void XOREncryptToHexString(const std::string& key, const std::string& text, std::string& out);
void XORDecryptFromHexString(const std::string& key, const std::string& hexText, std::string& out);

std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
