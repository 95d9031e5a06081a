#pragma once
// Player preferences: named ints, floats and strings kept between runs in the XML file
// "PlayerPrefs" of the application's persistent data folder. XmlOptions is the store and its file
// format; PlayerPrefs is the static API over the one process-wide store.
#include <cstdint>
#include <map>
#include <string>

class TiXmlDocument;

class XmlOptions
{
public:
    enum PrefType
    {
        kNone = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3
    };
    struct PrefValue
    {
        int32_t type = kNone;
        std::string stringValue; // any bytes
        int32_t intValue = 0;
        float floatValue = 0.0f;
    };
    typedef std::map<std::string, PrefValue> Map;

    // Setters replace a value of any type and flag the store as modified, changed or not.
    void SetInt(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    void SetString(const std::string& name, const std::string& value);
    // The stored value when it has exactly that type, else the default.
    int GetInt(const std::string& name, int defaultValue) const;
    float GetFloat(const std::string& name, float defaultValue) const;
    std::string GetString(const std::string& name, const std::string& defaultValue) const;
    bool HasValue(const std::string& name) const;
    void DeleteValue(const std::string& name);
    // Flags the store only when it held something.
    void DeleteAll();
    bool GetModified() const { return m_Modified; }

    // The document text of the "PlayerPrefs" file.
    std::string GetAsString() const;
    // Writes the document to a temporary file beside path and renames it over path, so that an
    // interrupted save leaves the old file or the new one. A file that cannot be written is
    // skipped silently. Returns whether the new file is in place. The modified flag stays set.
    bool Save(const std::string& path) const;
    // Merges the values of a file, or of a document in memory (UTF-8), into the store. False when
    // the document cannot be read or parsed.
    bool Load(const std::string& path);
    bool LoadFromText(const char* text);
    bool ProcessElements(TiXmlDocument& document);

    const Map& GetMap() const { return m_Map; }

private:
    Map m_Map;
    bool m_Modified = false;
};

class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Saves "<persistent data path>/PlayerPrefs" when the store is modified, else loads it.
    static void Sync();
    // The process-wide store.
    static XmlOptions& GetStore();
};
