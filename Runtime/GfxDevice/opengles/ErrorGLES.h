#pragma once
// Pending GL errors as engine log messages.
class ApiGLES;

void LogGLES(const char* prefix, const char* message, const char* file, long line);
// Drains at most eleven pending GL errors into the log; errors past that stay queued.
void CheckErrorGLES(const ApiGLES* api, const char* prefix, const char* file, long line);
const char* GetGLErrorString(unsigned int error);
