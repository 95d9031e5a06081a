#pragma once
// Diagnostics of the GL table: the last API call seen by the pre-call check, and checks that
// compare the state cache with what GL itself reports. The backend never calls the checks; they
// are for tests and debugging sessions.
class ApiGLES;

class DebugGLES
{
public:
    explicit DebugGLES(const ApiGLES& api) : m_Api(api) {}

    void LogApiCall(const char* function, const char* file, long line)
    {
        m_LastFunction = function;
        m_LastFile = file;
        m_LastLine = (int)line;
    }
    // Debug output is never supported on this platform: both do nothing.
    void Init(ApiGLES&) {}
    void Log(const char*) const {}
    bool Verify() const { return true; }

    // Each is true while the cache is not valid, else only when GL agrees with the cache (a
    // cached invalid value agrees with anything).
    bool FramebufferBindings() const;
    bool ProgramBinding() const;
    bool ActiveTexture() const;
    bool SamplerBindings() const;
    bool BufferBindings() const;
    bool CullMode() const;
    bool ShaderDeleteStatus(unsigned int shader) const;
    bool ProgramDeleteStatus(unsigned int program) const;
    // The current program's vertex inputs against the enabled attribute arrays (at ES 3.1 and
    // OpenGL 4.3 on), then glValidateProgram; a failed validation logs the program's info log.
    bool ProgramStatus() const;

    const char* GetLastFunction() const { return m_LastFunction; }

private:
    const ApiGLES& m_Api;
    const char* m_LastFunction = "";
    const char* m_LastFile = "";
    int m_LastLine = 0;
};

// Debug output is never set up on this platform.
inline void InitDebugGLES() {}
