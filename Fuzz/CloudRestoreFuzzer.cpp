// A session folder's event file of any bytes restored through the cloud service's container, at a
// read piece size the input picks, then turned into both data block formats; and a response header
// text of any bytes split by the REST client's parser.
//
// Input: byte 0 picks the piece size (1 to 256); the bytes up to the next NUL are the "e" file, the
// rest is the header text, whose first line (when it holds no ": ") is also the error text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/Networking/Cloud/RestClient.h"
#include "Runtime/Networking/Cloud/SessionContainer.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace
{
std::string g_Root;
const char kFolder[] = "1700000000000001.00000000";

void RemoveFuzzFolder()
{
    const std::string folder = g_Root + "/" + kFolder;
    unlink((folder + "/e").c_str());
    unlink((folder + "/s").c_str());
    rmdir(folder.c_str());
    rmdir(g_Root.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FileSystem::Start();
    char pattern[] = "/tmp/ostra-cloud-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    g_Root = pattern;
    atexit(&RemoveFuzzFolder);
    const std::string folder = g_Root + "/" + kFolder;
    if (mkdir(folder.c_str(), 0755) != 0)
        abort();
    FILE* header = fopen((folder + "/s").c_str(), "wb");
    if (header == nullptr)
        abort();
    fputs("{\"s\":1}", header);
    fclose(header);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OstraEngine::CloudWebService;
    if (size == 0)
        return 0;
    const size_t pieceSize = 1 + data[0] % 256;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    const char* nul = static_cast<const char*>(memchr(rest, 0, restSize));
    const size_t eventSize = nul != nullptr ? static_cast<size_t>(nul - rest) : restSize;

    const std::string eventPath = g_Root + "/" + kFolder + "/e";
    FILE* file = fopen(eventPath.c_str(), "wb");
    if (file == nullptr)
        abort();
    fwrite(rest, 1, eventSize, file);
    fclose(file);

    SessionContainer container;
    container.SetArchiveRoot(OstraStr(g_Root.c_str()));
    std::vector<char> buffer(pieceSize);
    if (!container.Restore(OstraStr(kFolder), buffer.data(), buffer.size()))
        abort(); // "s" is there: a restore never fails
    size_t lineEnds = 0;
    for (size_t i = 0; i < eventSize; ++i)
        lineEnds += rest[i] == '\n';
    if (container.GetEventCount() > lineEnds)
        abort(); // every event comes from a finished line
    OstraStr block;
    container.GetJsonDataBlock(container.GetEventCount(), OstraStr("h"), block);
    container.GetJsonArrayDataBlock(container.GetEventCount() / 2 + 1, OstraStr("h"), OstraStr("e"), block);

    if (nul != nullptr)
    {
        const std::string text(nul + 1, restSize - eventSize - 1);
        const std::string firstLine = text.substr(0, text.find('\n'));
        int status = 0;
        WWWRestHeaderMap headers;
        ParseHTTPHeaderString(text, firstLine.find(": ") == std::string::npos ? firstLine.c_str() : nullptr, status,
                              headers);
        for (const auto& header : headers.map())
            for (char c : header.first)
                if (c >= 'a' && c <= 'z')
                    abort(); // names are upper-cased
    }
    return 0;
}
