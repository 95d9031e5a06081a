/*
 * Keeps typed values in a map ordered by name and converts them to XML text and back. The static
 * PlayerPrefs calls forward to one store, which is registered with the runtime's initialise and
 * clean-up steps. Setters change memory only and raise the modified flag; Sync uses that flag to
 * choose between writing the file and reading it. Writer and reader are tied by the version
 * attributes, which tell the reader whether strings are base64.
 */
#include "Runtime/Player/Prefs/PlayerPrefs.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <climits>
#include <sstream>

#include <tinyxml.h>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Base64.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace
{
RuntimeStatic<XmlOptions> gPlayerPrefs(kMemManager);
RegisterRuntimeInitializeAndCleanup gPlayerPrefsRegistration(RuntimeStatic<XmlOptions>::StaticInitialize,
                                                             RuntimeStatic<XmlOptions>::StaticDestroy, 0,
                                                             &gPlayerPrefs);

// Null for kNone or an unknown type, which makes GetAsString leave the entry out.
const char* TypeName(int type)
{
    switch (type)
    {
    case XmlOptions::kInt: return "int";
    case XmlOptions::kFloat: return "float";
    case XmlOptions::kString: return "string";
    default: return nullptr;
    }
}

// Like atol, without its undefined overflow: out-of-range values stop at the int range.
int ParseInt(const char* text)
{
    // strtoll itself stops at the long long range, so digit strings of any length reach the checks
    // below: "99999999999" becomes 2147483647. Text after the digits is ignored, and text without
    // digits gives 0.
    const long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// Optional sign, digits, optional fraction, optional exponent: the form the writer produces.
// Only that prefix reaches the C library, so no other notation (hex, inf, nan) is accepted.
float ParseFloat(const char* text)
{
    // Copies the accepted prefix into number: "1.5e3x" is passed on as "1.5e3" and gives 1500,
    // while "0x10" stops at the x and gives 0.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    std::string number;
    if (*p == '+' || *p == '-')
        number += *p++;
    while (*p >= '0' && *p <= '9')
        number += *p++;
    if (*p == '.')
    {
        number += *p++;
        while (*p >= '0' && *p <= '9')
            number += *p++;
    }
    if ((*p == 'e' || *p == 'E') && number.find_first_of("0123456789") != std::string::npos)
    {
        // The exponent is gathered separately and joined only once it has a digit, so "2e+" is
        // read as 2.
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-')
            exponent += *q++;
        if (*q >= '0' && *q <= '9')
        {
            while (*q >= '0' && *q <= '9')
                exponent += *q++;
            number += exponent;
        }
    }
    if (number.find_first_of("0123456789") == std::string::npos)
        return 0.0f;
    return strtof(number.c_str(), nullptr);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        // write may take fewer bytes than offered, so the loop goes on from the offset reached:
        // after 4 of 10 bytes, the next call offers the remaining 6.
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0)
            return false;
        written += (size_t)n;
    }
    return true;
}
} // namespace

void XmlOptions::SetInt(const std::string& name, int value)
{
    PrefValue& pref = m_Map[name];
    // The reset drops what an earlier value of another type left behind, such as the text of a
    // string now replaced by an int.
    pref = PrefValue();
    pref.type = kInt;
    pref.intValue = value;
    m_Modified = true;
}

void XmlOptions::SetFloat(const std::string& name, float value)
{
    PrefValue& pref = m_Map[name];
    pref = PrefValue();
    pref.type = kFloat;
    pref.floatValue = value;
    m_Modified = true;
}

void XmlOptions::SetString(const std::string& name, const std::string& value)
{
    PrefValue& pref = m_Map[name];
    pref = PrefValue();
    pref.type = kString;
    pref.stringValue = value;
    m_Modified = true;
}

int XmlOptions::GetInt(const std::string& name, int defaultValue) const
{
    Map::const_iterator it = m_Map.find(name);
    // Types are not converted: a stored float 1.5 read as an int gives the default.
    return it != m_Map.end() && it->second.type == kInt ? it->second.intValue : defaultValue;
}

float XmlOptions::GetFloat(const std::string& name, float defaultValue) const
{
    Map::const_iterator it = m_Map.find(name);
    return it != m_Map.end() && it->second.type == kFloat ? it->second.floatValue : defaultValue;
}

std::string XmlOptions::GetString(const std::string& name, const std::string& defaultValue) const
{
    Map::const_iterator it = m_Map.find(name);
    return it != m_Map.end() && it->second.type == kString ? it->second.stringValue : defaultValue;
}

bool XmlOptions::HasValue(const std::string& name) const
{
    // Ignores the type, so this can be true while a getter of another type still returns its
    // default.
    return m_Map.find(name) != m_Map.end();
}

void XmlOptions::DeleteValue(const std::string& name)
{
    // Deleting an absent name leaves the flag alone, so it does not by itself turn the next Sync
    // into a save.
    if (m_Map.erase(name) != 0)
        m_Modified = true;
}

void XmlOptions::DeleteAll()
{
    if (m_Map.empty())
        return;
    m_Map.clear();
    m_Modified = true;
}

std::string XmlOptions::GetAsString() const
{
    std::ostringstream out;
    // ProcessElements decodes base64 only when both version numbers are above 0, so these two must
    // change together with the string encoding below.
    out << "<ostra_prefs version_major=\"1\" version_minor=\"1\">\n";
    for (const Map::value_type& entry : m_Map)
    {
        const char* type = TypeName(entry.second.type);
        if (type == nullptr)
            continue;
        std::string name;
        // Names may contain quotes or angle brackets, which would break the attribute unless
        // escaped.
        TiXmlBase::EncodeString(entry.first, &name);
        out << "\t<pref name=\"" << name << "\" type=\"" << type << "\">";
        // Numbers are written as text. Strings go out as base64 with an explicit length, since
        // they may hold bytes, zero included, that XML text cannot carry: "Hi" becomes "SGk=".
        if (entry.second.type == kInt)
            out << entry.second.intValue;
        else if (entry.second.type == kFloat)
            out << entry.second.floatValue;
        else
            out << base64_encode(reinterpret_cast<const unsigned char*>(entry.second.stringValue.data()),
                                 entry.second.stringValue.size());
        out << "</pref>\n";
    }
    out << "</ostra_prefs>";
    return out.str();
}

bool XmlOptions::Save(const std::string& path) const
{
    const std::string text = GetAsString();
    const std::string temporary = path + ".tmp";
    // O_TRUNC empties a temporary file left by an interrupted save, so no old bytes can trail the
    // new text.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The new file is complete on disk before it takes the old one's name.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    // Closed before the results are tested, so the descriptor is released even after a failed
    // write, and an error reported by close also stops the rename.
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool XmlOptions::Load(const std::string& path)
{
    TiXmlDocument document;
    // A file that is absent or does not parse leaves the store untouched.
    if (!document.LoadFile(path.c_str()))
        return false;
    return ProcessElements(document);
}

bool XmlOptions::LoadFromText(const char* text)
{
    if (text == nullptr)
        return false;
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    return ProcessElements(document);
}

bool XmlOptions::ProcessElements(TiXmlDocument& document)
{
    // The root's name is not checked; only a document without any element is refused.
    TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr)
        return false;
    int major = 0, minor = 0;
    if (root->QueryIntAttribute("version_major", &major) != TIXML_SUCCESS)
        major = 0;
    if (root->QueryIntAttribute("version_minor", &minor) != TIXML_SUCCESS)
        minor = 0;
    // Version 1.1 has base64 strings; 1.0, or a missing or unreadable number counted as 0, means
    // plain text.
    const bool base64Strings = major > 0 && minor > 0;
    // Loading merges values in without flagging the store.
    const bool modified = m_Modified;

    // Only direct children of the root are read. When a name occurs twice, the later entry
    // replaces the earlier one.
    for (TiXmlElement* element = root->FirstChildElement("pref"); element != nullptr;
         element = element->NextSiblingElement("pref"))
    {
        const char* text = element->GetText();
        const char* name = element->Attribute("name");
        const char* type = element->Attribute("type");
        // Entries without a name or a type say nothing that could be stored.
        if (name == nullptr || type == nullptr)
            continue;
        // Type names match in any letter case. An int or float element without text is stored as
        // 0.
        if (StrICmp(type, "int") == 0)
            SetInt(name, text != nullptr ? ParseInt(text) : 0);
        else if (StrICmp(type, "float") == 0)
            SetFloat(name, text != nullptr ? ParseFloat(text) : 0.0f);
        else if (StrICmp(type, "string") == 0 && text != nullptr)
            SetString(name, base64Strings ? base64_decode(text) : std::string(text));
    }
    // The setters used above raised the flag. Without this, a mere load would make the next Sync
    // save instead of load.
    m_Modified = modified;
    return true;
}

XmlOptions& PlayerPrefs::GetStore()
{
    return *gPlayerPrefs;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    GetStore().SetInt(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    GetStore().SetFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    GetStore().SetString(key, value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    return GetStore().GetInt(key, defaultValue);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    return GetStore().GetFloat(key, defaultValue);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    return GetStore().GetString(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return GetStore().HasValue(key);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    GetStore().DeleteValue(key);
}

void PlayerPrefs::DeleteAll()
{
    GetStore().DeleteAll();
}

void PlayerPrefs::Sync()
{
    // The folder is asked for on each call; while it is empty, neither file nor store is touched.
    const std::string folder = GetPersistentDataPathApplicationSpecific();
    if (folder.empty())
    {
        printf_console("Unable to synchronize player prefs\n");
        return;
    }
    const std::string path = AppendPathName(folder, "PlayerPrefs");
    XmlOptions& store = GetStore();
    // Saving does not clear the flag, so after the first change later calls keep writing and no
    // longer pick up edits made to the file. An unmodified store merges the file in, and names
    // missing from the file keep their values in memory.
    if (store.GetModified())
        store.Save(path);
    else
        store.Load(path);
}
