#include "Runtime/Networking/Cloud/RestClient.h"

#include <cstdlib>
#include <vector>

#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace OstraEngine
{
namespace CloudWebService
{
void RestDownloader::OnCompleteContent()
{
    m_Done = true;
    m_Aborted = false;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(*this);
}

void RestDownloader::OnAbort()
{
    m_Done = true;
    m_Aborted = true;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(*this);
}

bool RestFileDownloader::Initialize(const std::string& path)
{
    CloseFile();
    m_Received = 0;
    m_OpenFailed = false;
    m_Path = path;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        CreateDirectoryRecursive(path.substr(0, slash));
    CreateAsFileIfNotExists(path);
    return FileSystemIsMounted() && FileSystemEntry(path).Exists();
}

size_t RestFileDownloader::OnReceiveData(const void* bytes, size_t length)
{
    if (!m_Open && !m_OpenFailed)
    {
        SetFileFlags(m_Path, 10, 10);
        m_Open = FileSystemIsMounted() && m_File.Open(m_Path.c_str(), kFilePermissionWrite);
        m_OpenFailed = !m_Open;
    }
    if (!m_Open || length == 0)
        return 0;
    uint64_t written = 0;
    m_File.Write(length, bytes, &written);
    m_Received += written;
    return static_cast<size_t>(written);
}

void RestFileDownloader::CloseFile()
{
    if (m_Open)
        m_File.Close();
    m_Open = false;
}

void RestFileDownloader::OnCompleteContent()
{
    CloseFile();
    RestDownloader::OnCompleteContent();
}

void RestFileDownloader::OnAbort()
{
    CloseFile();
    RestDownloader::OnAbort();
}

const std::string* WWWRestHeaderMap::get(const std::string& name) const
{
    Map::const_iterator found = m_Headers.find(name);
    return found != m_Headers.end() ? &found->second : nullptr;
}

void ParseHTTPHeaderString(const std::string& text, const char* error, int& status, WWWRestHeaderMap& headers)
{
    status = 0;
    bool seenHeader = false;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        const size_t separator = line.find(": ");
        if (separator != std::string::npos)
        {
            std::string name = line.substr(0, separator);
            for (char& c : name)
                c = ToUpperAscii(c);
            headers.set(name, line.substr(separator + 2));
            seenHeader = true;
        }
        else if (!seenHeader && BeginsWith(line, "HTTP"))
        {
            std::vector<std::string> parts;
            Split(line, ' ', parts);
            if (parts.size() > 1)
                status = StringToInt(parts[1]);
        }
        if (end == text.size())
            break;
    }
    if (error != nullptr && error[0] != 0)
        status = atoi(error);
    else if (status == 0)
        status = 200;
}

void RestClient::Cleanup()
{
    m_Status = 0;
    m_StatusClass = kStatusUnknown;
    m_ResponseHeaders.clear();
    if (m_Downloader != nullptr)
        m_Downloader->ClearDone();
}

int RestClient::GetResponseStatus()
{
    UpdateResponseInfo();
    return m_Status;
}

const std::string* RestClient::GetResponseHeader(const std::string& name)
{
    UpdateResponseInfo();
    if (const std::string* value = m_ResponseHeaders.get(name))
        return value;
    std::string upper = name;
    for (char& c : upper)
        c = ToUpperAscii(c);
    return m_ResponseHeaders.get(upper);
}

const WWWRestHeaderMap& RestClient::GetResponseHeaders()
{
    UpdateResponseInfo();
    return m_ResponseHeaders;
}

void WWWRestClient::ReleaseRequest()
{
    if (m_Request != nullptr)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
}

void WWWRestClient::Cleanup()
{
    RestClient::Cleanup();
    m_ResponseInfoDone = false;
    ReleaseRequest();
}

bool WWWRestClient::PerformPost()
{
    Cleanup();
    const int length = m_Length > 0x7FFFFFFF ? -1 : static_cast<int>(m_Length);
    if (length < 0)
        return false; // a body this size cannot be posted
    m_Request = WWW::Create(m_Url.c_str(), static_cast<const uint8_t*>(m_Data), m_Data != nullptr ? length : 0,
                            m_RequestHeaders.map(), false, false, Hash128(), 0);
    return m_Request != nullptr;
}

bool WWWRestClient::PerformGet()
{
    return PerformPost();
}

bool WWWRestClient::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::UpdateResponseInfo()
{
    if (m_ResponseInfoDone || m_Request == nullptr || !m_Request->IsDone())
        return;
    m_ResponseInfoDone = true;
    m_ResponseHeaders.clear();
    ParseHTTPHeaderString(m_Request->GetResponseHeaders(), m_Request->GetError(), m_Status, m_ResponseHeaders);
    m_StatusClass = m_Status >= 200 && m_Status <= 204 ? kStatusSuccess : kStatusFailure;
}

void WWWRestClient::PlayerLoopHandler()
{
    if (m_Downloader == nullptr || m_Request == nullptr)
        return;
    // An error may be set while the transfer thread still ends: the frame waits for the end
    // rather than blocking on it.
    if (!m_Request->IsDone())
        return;
    UpdateResponseInfo();
    RestDownloader* downloader = m_Downloader;
    if (m_StatusClass == kStatusSuccess)
    {
        downloader->OnReceiveContentLength(m_Request->GetSize());
        downloader->OnReceiveData(m_Request->GetData(), m_Request->GetSize());
        ReleaseRequest();
        downloader->OnCompleteContent();
    }
    else
    {
        ReleaseRequest();
        downloader->OnAbort();
    }
}
} // namespace CloudWebService
} // namespace OstraEngine
