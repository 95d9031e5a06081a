#pragma once
// The errors and warnings raised while a shader's text is lexed, parsed and converted. Parsing goes
// on after an error; at the end the list decides whether the shader is usable and is logged once,
// errors first, without duplicates.
#include <set>
#include <string>

class Object;

class ShaderErrors
{
public:
    struct ShaderError
    {
        std::string message;
        std::string details;
        std::string file; // empty: the shader text itself
        int platform;     // -1: no platform
        int line;         // 0 or less: unknown
        bool warning;
        bool programError; // about the compiled programs rather than the shader text

        bool operator<(const ShaderError& other) const;
    };
    typedef std::set<ShaderError> ErrorSet;

    void AddShaderError(const std::string& message, int line, bool warning, bool programError);
    void AddShaderError(const ShaderError& error) { m_Errors.insert(error); }
    bool HasErrors() const;
    void ClearNonProgramErrors();
    void Clear() { m_Errors.clear(); }
    // Logs every entry in order under the shader's name; object is not used.
    void LogErrors(const char* shaderName, const char* file, Object* object, int instanceID) const;

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};

// printf-style formatting through a 10240-byte buffer; longer output is cut to fit.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
