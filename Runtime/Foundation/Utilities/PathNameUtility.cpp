/*
 * Edits, splits and checks path and file-name texts without touching the file system or keeping
 * state between calls. FlattenRelativePathAndRemoveMountpoint first strips the mount point, then
 * splits the rest into components and joins those it keeps. MakeFileNameValid repairs a name and
 * lets CheckValidFileName judge the result. EncodePath and DecodePath share an escape made of '_'
 * and two hexadecimal digits.
 */
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

#include <cstring>

// A const array is local to its file by default; the extern declaration in the header is what
// makes this one visible to others.
const char invalidFilenameChars[] = "/?<>\\:*|\"";

const char* GetInvalidFilenameChars()
{
    return invalidFilenameChars;
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    // An empty side adds no separator, so joining "" and "b" gives "b" and not the absolute "/b".
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aSlash = a[a.size() - 1] == '/';
    bool bSlash = b[0] == '/';
    // Drops one of the two slashes: "a/" and "/b" give "a/b".
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

std::string PlatformAppendPathName(const std::string& a, const std::string& b)
{
    return AppendPathName(a, b);
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    // The extension comes without its dot; ".txt" would give "a..txt".
    return path + "." + extension;
}

std::string GetPathNameExtension(const char* path, size_t length)
{
    // Scans backwards with i one past the character looked at, so the unsigned index can stop at 0
    // without wrapping. "x.tar.gz" gives "gz".
    for (size_t i = length; i > 0; --i)
    {
        char c = path[i - 1];
        // A dot in a folder name is no extension: "a.b/c" gives an empty text.
        if (c == '/')
            break;
        if (c == '.')
            return std::string(path + i, length - i);
    }
    return std::string();
}

std::string GetPathNameExtension(const std::string& path)
{
    return GetPathNameExtension(path.data(), path.size());
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return path;
    // The last dot counts only when it lies in the last component, so "a.b/c" comes back
    // unchanged.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

// A trailing '/' leaves an empty last component: "a/b/" gives "", while
// DeleteLastPathNameComponent ignores trailing slashes and turns the same text into "a".
std::string GetLastPathNameComponent(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
        if (path[i - 1] == '/')
            return std::string(path + i, length - i);
    return std::string(path, length);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    return GetLastPathNameComponent(path.data(), path.size());
}

std::string PlatformGetLastPathNameComponent(const std::string& path)
{
    return GetLastPathNameComponent(path);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    // Finds the end of the last component, then the '/' before it, then the end of what precedes
    // that run of slashes. For "a//b/" these are 3, 2 and 0, which gives "a".
    size_t lastNonSep = path.find_last_not_of('/');
    if (lastNonSep == std::string::npos)
        return std::string();
    size_t sep = path.find_last_of('/', lastNonSep);
    if (sep == std::string::npos)
        return std::string();
    // The root stays as "/". This test must also come before the search below, where sep - 1 would
    // wrap around for 0.
    if (sep == 0)
        return "/";
    size_t beforeSep = path.find_last_not_of('/', sep - 1);
    if (beforeSep == std::string::npos)
        return "/";
    return path.substr(0, beforeSep + 1);
}

std::string PlatformDeleteLastPathNameComponent(const std::string& path)
{
    return DeleteLastPathNameComponent(path);
}

std::string DeleteLastPathNameComponentWithAnySlash(const std::string& path)
{
    return DeleteLastPathNameComponent(path);
}

// A leading '/' ends an empty first component, so "/a/b" gives "a/b"; a text without any '/' gives
// "".
std::string DeleteFirstPathNameComponent(const std::string& path)
{
    size_t sep = path.find('/');
    if (sep == std::string::npos)
        return std::string();
    return path.substr(sep + 1);
}

std::string StandardizePathName(const std::string& path)
{
    // Removes a single leading '/', but leaves "/" alone and keeps the double slash of network
    // paths such as "//server/share".
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

bool IsPathNameVisible(const std::string& path)
{
    if (path.empty())
        return false;
    // One component starting with '.' hides the whole path, wherever it stands: "a/.git/b" is not
    // visible, and neither is "./a".
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '.' && (i == 0 || path[i - 1] == '/'))
            return false;
    return true;
}

void ConvertSeparatorsToOstra(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\\')
            text[i] = '/';
}

void ConvertSeparatorsToOstra(char* text)
{
    for (; *text; ++text)
        if (*text == '\\')
            *text = '/';
}

void ConvertSeparatorsToPlatform(char*) {}
void ConvertSeparatorsToPlatform(std::string&) {}

// With atStart the prefix must open the path; otherwise its first occurrence anywhere counts, so
// "/data/Assets/x" with "Assets" gives "x". Without a match only the leading slashes are skipped.
// The result points into path and lives no longer than it does.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart)
{
    const char* p = path;
    if (atStart)
    {
        if (strncmp(path, prefix, prefixLength) == 0)
            p = path + prefixLength;
    }
    else
    {
        // The copy ends the prefix at prefixLength, which strstr needs because it searches for a
        // zero-terminated text.
        std::string needle(prefix, prefixLength);
        const char* found = prefixLength ? strstr(path, needle.c_str()) : path;
        if (found)
            p = found + prefixLength;
    }
    while (*p == '/')
        ++p;
    return p;
}

std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the last character to store the final component; the length test comes
    // first, so text[length] is not read. Empty components are dropped: "/a//b/" gives "a" and
    // "b".
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                parts.push_back(std::string(text + start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string ReplaceDirectoryInPath(const std::string& path, const std::string& oldFolder, const std::string& newFolder)
{
    std::string p = path, o = oldFolder, n = newFolder;
    ConvertSeparatorsToOstra(p);
    ConvertSeparatorsToOstra(o);
    ConvertSeparatorsToOstra(n);
    // Only the length of oldFolder is used, so the caller must know that path lies under it.
    // "a/b/c" with "a/b" and "x" leaves "/c" and gives "x/c".
    std::string rest = o.size() < p.size() ? p.substr(o.size()) : std::string();
    return AppendPathName(n, rest);
}

namespace
{
// Moves past the next '/' at or after pos, count times or until none is left; returns the
// position of the last '/' found (npos when there was none).
size_t SkipSeparators(const std::string& text, size_t pos, int count)
{
    size_t last = std::string::npos;
    for (int i = 0; i < count; ++i)
    {
        size_t found = text.find('/', pos);
        if (found == std::string::npos)
            break;
        last = found;
        pos = found + 1;
    }
    return last;
}

void CutBefore(std::string& text, size_t pos)
{
    // Keeps the '/' at pos as the start of the remaining text; npos means nothing was found and
    // leaves the text whole.
    if (pos != std::string::npos)
        text.erase(0, pos);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}
}

std::string RemoveMountpoint(const std::string& path)
{
    std::string p = path;
    ConvertSeparatorsToOstra(p);
    if (StartsWith(p, "//?/"))
    {
        // The match on "//?/" guarantees at least four characters, without which compare at
        // position 4 would throw.
        bool unc = p.compare(4, 4, "UNC/") == 0;
        size_t from = unc ? 9 : 5;
        // A drive is a single component, so one '/' ends it: "//?/C:/a" gives "/a". Otherwise two
        // are passed, for server and share: "//?/UNC/server/share/a" also gives "/a".
        bool drive = p.find(':', 4) != std::string::npos;
        CutBefore(p, SkipSeparators(p, from, drive ? 1 : 2));
    }
    if (StartsWith(p, "//./"))
        CutBefore(p, SkipSeparators(p, 5, 1));
    // Passes the server and the share, so "//server/share/a" gives "/a".
    if (StartsWith(p, "//"))
        CutBefore(p, SkipSeparators(p, 3, 2));
    // Removes everything up to the first colon: "C:/a" becomes "/a" and "C:a" becomes "a".
    size_t colon = p.find(':');
    if (colon != std::string::npos)
        p.erase(0, colon + 1);
    return p;
}

std::string FlattenRelativePathAndRemoveMountpoint(const std::string& path, bool dropLeadingParents)
{
    std::string p = RemoveMountpoint(path);
    for (size_t pos; (pos = p.find("//")) != std::string::npos;)
        p.erase(pos, 1);
    if (p.empty())
        return p;
    bool leading = p[0] == '/';
    bool trailing = p[p.size() - 1] == '/';

    std::vector<std::string> parts = FindSeparatedPathComponents(p.data(), p.size(), '/');
    std::vector<std::string> kept;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& c = parts[i];
        if (c == ".")
            continue;
        if (c == "..")
        {
            if (i == 0)
            {
                if (!dropLeadingParents)
                    kept.push_back(c);
            }
            else if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    // Nothing left gives an empty text, even for "/" or "a/..".
    if (kept.empty())
        return std::string();
    std::string result;
    // With dropLeadingParents the result is relative: "C:/a/./b/" gives "a/b/", and without it
    // "/a/b/". A trailing slash survives in both cases.
    if (leading && !dropLeadingParents)
        result += '/';
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i)
            result += '/';
        result += kept[i];
    }
    if (trailing)
        result += '/';
    return result;
}

bool IsValidFileNameSymbol(char c)
{
    // strchr also finds the terminating zero of the list, so without the first test a zero
    // character would count as invalid.
    return c == 0 || strchr(invalidFilenameChars, c) == nullptr;
}

// The order of the tests decides the code when several apply: " a." gives 1 for its trailing dot,
// although its leading space alone would give 2.
int CheckValidFileNameDetail(const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos)
        return 1;
    size_t dot = name.find('.');
    // The dot at index 4 makes name[3] readable and the match exact: "com1.txt" is refused,
    // "com10.txt" passes.
    if (dot == 4 && (StartsWith(name, "com") || StartsWith(name, "lpt")) && name[3] >= '0' && name[3] <= '9')
        return 1;
    if (dot == 3 && (StartsWith(name, "con") || StartsWith(name, "nul") || StartsWith(name, "prn")))
        return 1;
    if (!name.empty() && name[0] == '.')
        return 1;
    if (!name.empty() && (name[name.size() - 1] == ' ' || name[name.size() - 1] == '.'))
        return 1;
    if (!name.empty() && name[0] == ' ')
        return 2;
    for (size_t i = 0; i < name.size(); ++i)
        if (!IsValidFileNameSymbol(name[i]))
            return 2;
    return 0;
}

bool CheckValidFileName(const std::string& name)
{
    return CheckValidFileNameDetail(name) == 0;
}

std::string MakeFileNameValid(const std::string& name)
{
    size_t first = name.find_first_not_of(' ');
    std::string result = first == std::string::npos ? std::string() : name.substr(first);
    // Replacing one character is enough, because only the last one is tested: "a. " becomes "a._".
    if (!result.empty() && (result[result.size() - 1] == ' ' || result[result.size() - 1] == '.'))
        result[result.size() - 1] = '_';
    for (size_t i = 0; i < result.size(); ++i)
        if (!IsValidFileNameSymbol(result[i]))
            result[i] = '_';
    // CheckValidFileName accepts an empty name, so that case is tested here. What can still fail
    // after the repairs is a leading '.' or a device name; neither is repaired, and the result is
    // empty.
    if (result.empty() || !CheckValidFileName(result))
        return std::string();
    return result;
}

namespace
{
// Explicit ASCII ranges keep the result independent of the locale, and UTF-8 bytes from 0x80 up
// fall through to the escape.
bool IsCopiedChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}



void AppendEscape(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789abcdef";
    out += '_';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

unsigned char FoldLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}
}

// Works byte by byte; "a//B.c?d" gives "a-b_2ec". Distinct texts can share a result, since case is
// folded, slash runs shrink to one '-' and everything from a literal '?' on is dropped. A '-' or
// '_' in the input is itself escaped, as "_2d" or "_5f", so it can't be mistaken for a slash or an
// escape.
std::string EncodePath(const std::string& text)
{
    std::string out;
    size_t i = 0, n = text.size();
    while (i < n)
    {
        unsigned char c = (unsigned char)text[i];
        if (IsCopiedChar(c))
        {
            out += (char)FoldLower(c);
            ++i;
        }
        else if (c == '?')
            break;
        else if (c == '/')
        {
            while (i < n && text[i] == '/')
                ++i;
            out += '-';
        }
        else if (c == '%' && i + 2 < n)
        {
            unsigned char byte = (unsigned char)(HexDigitValue((char)text[i + 1]) * 16 +
                                                 HexDigitValue((char)text[i + 2]));
            // The decoded byte follows the same rules as a plain one: "%41" gives "a" and "%2F"
            // gives "-". An encoded '?' does not end the text but becomes "_3f".
            byte = FoldLower(byte);
            if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || byte == ' ')
                out += (char)byte;
            else if (byte == '/')
                out += '-';
            else
                AppendEscape(out, byte);
            i += 3;
        }
        else
        {
            AppendEscape(out, c);
            ++i;
        }
    }
    return out;
}

std::string DecodePath(const std::string& text)
{
    std::string out;
    size_t i = 0, n = text.size();
    while (i < n)
    {
        // A '-' is copied as it is, so slashes folded by EncodePath do not come back.
        if (text[i] != '_')
        {
            out += text[i++];
            continue;
        }
        // Up to two hexadecimal digits; none readable gives a space.
        int value = 0, digits = 0;
        for (size_t k = i + 1; k < n && k <= i + 2; ++k)
        {
            int d = ParseHexDigit((char)text[k]);
            if (d < 0)
                break;
            value = value * 16 + d;
            ++digits;
        }
        out += digits ? (char)value : ' ';
        // Always steps over three characters, so i can pass n when the text ends inside an escape;
        // the loop condition allows for that.
        i += 3;
    }
    return out;
}
