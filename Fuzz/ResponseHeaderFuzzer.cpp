// Random response header lines through the download's header callback: Content-Length
// preallocation, the header text and the status-line error, then random body blocks.
//
// Input: lines split at '\n' (each handed over with its line feed) up to a NUL byte; what follows
// the NUL is the body, appended in blocks whose sizes come from its own bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Networking/WWWCurl.h"

namespace
{
bool QuietHeaderConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&QuietHeaderConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refused request has no transfer thread, so the callbacks can be driven here.
    static const uint8_t kByte = 0;
    WWWCurl* request = static_cast<WWWCurl*>(
        WWW::Create("http://127.0.0.1:1/", &kByte, 0, WWWHeaders(), true, false, Hash128(), 0));
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t headerSize = nul != nullptr ? static_cast<size_t>(nul - data) : size;
    std::string headers(reinterpret_cast<const char*>(data), headerSize);
    size_t start = 0;
    while (start < headers.size())
    {
        size_t end = headers.find('\n', start);
        end = end == std::string::npos ? headers.size() : end + 1;
        std::string line = headers.substr(start, end - start);
        WWWCurl::HeaderCallback(&line[0], 1, line.size(), request);
        start = end;
    }
    request->GetError();
    request->GetResponseHeaders();
    request->GetEstimatedDownloadSize();

    const uint8_t* body = nul != nullptr ? nul + 1 : data + size;
    const uint8_t* bodyEnd = data + size;
    while (body < bodyEnd)
    {
        size_t block = 1 + (*body % 64);
        if (block > static_cast<size_t>(bodyEnd - body))
            block = static_cast<size_t>(bodyEnd - body);
        if (request->AppendBytes(body, block) != block)
            break;
        body += block;
    }
    request->Release();
    return 0;
}
