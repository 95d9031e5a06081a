#include "Runtime/Networking/WWW.h"

#include <cstdio>

#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

const char* kWWWErrCancelled = "WWW request was cancelled";
const char* kWWWErrZeroPostData =
    "Error when creating request. POST request with a zero-sized post buffer is not supported.";
const char* kWWWErrNULLPostDataWithPositiveLength =
    "Internal error when creating request. Post data is NULL but length is larger than 0";

namespace
{
// The longest archive signature ("OstraArchive"); a first block with no NUL within it and no
// more bytes than this may still be the start of a signature.
const size_t kLongestArchiveSignature = 12;

bool CouldBeIncompleteSignature(const uint8_t* data, size_t size)
{
    if (size > kLongestArchiveSignature)
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            return false;
    }
    return true;
}
}

WWW::WWW(bool cached, const Hash128& version, uint32_t crc)
    : m_OstraWebStream(nullptr), m_DidProbeForArchive(false), m_BytesFedToWebStream(0), m_AudioClip(nullptr),
      m_Cached(cached), m_Version(version), m_RequestCRC(crc), m_ThreadPriority(kNormalPriority)
{
}

WWW::~WWW()
{
    OstraWebStream* stream = m_OstraWebStream.exchange(nullptr);
    if (stream != nullptr)
        stream->Release();
}

void WWW::Destroy(WWW* request, bool cancel)
{
    if (cancel)
        request->Cancel();
    request->Release();
}

bool WWW::IsDone() const
{
    if (OstraWebStream* stream = m_OstraWebStream.load())
        return stream->IsFinished();
    return IsDownloadingDone();
}

const char* WWW::GetError()
{
    return GetCachedErrorString();
}

void WWW::SetError(const std::string& error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    if (!m_Error.empty() && m_Error.back() == error)
        return;
    m_Error.push_back(error);
}

const char* WWW::GetCachedErrorString()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    if (!m_Error.empty() && !m_Error.back().empty())
        return m_Error.back().c_str();
    OstraWebStream* stream = m_OstraWebStream.load();
    if (stream != nullptr && stream->HasFailed())
    {
        std::string text = stream->GetError();
        text += " URL: ";
        text += GetUrl();
        m_Error.push_back(text);
        return m_Error.back().c_str();
    }
    return nullptr;
}

std::string WWW::GetResponseHeaders()
{
    AutoLock lock(*this);
    return m_ResponseHeaders;
}

void WWW::AppendResponseHeaderLine(const char* line, size_t length)
{
    AutoLock lock(*this);
    m_ResponseHeaders.append(line, length);
    m_ResponseHeaders += "\r\n";
}

bool WWW::SetErrorFromResponseHeaders()
{
    // The headers of every response pile up, redirects included: the status that counts is the
    // one of the last response received, so a redirect to a missing page reports the 404.
    const std::string headers = GetResponseHeaders();
    size_t statusLine = std::string::npos;
    if (headers.compare(0, 4, "HTTP") == 0)
        statusLine = 0;
    for (size_t at = headers.find("\nHTTP"); at != std::string::npos; at = headers.find("\nHTTP", at + 1))
        statusLine = at + 1;
    if (statusLine == std::string::npos)
        return false;
    size_t lineEnd = headers.find('\n', statusLine);
    std::string line = headers.substr(statusLine, lineEnd == std::string::npos ? std::string::npos : lineEnd - statusLine);
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    std::string rest = line.substr(blank + 1);
    int code = 0;
    if (sscanf(rest.c_str(), "%d", &code) == 1 && code > 399)
    {
        SetError(rest);
        return true;
    }
    return false;
}

bool WWW::IsCached() const
{
    if (OstraWebStream* stream = m_OstraWebStream.load())
        return stream->IsCached();
    return m_Cached;
}

void WWW::SetThreadPriority(ThreadPriority priority)
{
    m_ThreadPriority.store(priority);
    if (OstraWebStream* stream = m_OstraWebStream.load())
        stream->SetDecompressionPriority(priority);
}

uint64_t WWW::GetEstimatedDownloadSize() const
{
    OstraWebStream* stream = m_OstraWebStream.load();
    return stream != nullptr ? stream->GetEstimatedDownloadSize() : 0;
}

void WWW::FeedOstraWebStream(bool final)
{
    if (!m_DidProbeForArchive)
    {
        AutoLock lock(*this);
        const uint8_t* data = GetPartialData();
        size_t size = data != nullptr ? GetPartialSize() : 0;
        // A first block too short to hold a whole signature is probed again with the next one;
        // the probe still looks only at the start of the body.
        if (!final && CouldBeIncompleteSignature(data, size))
            return;
        ArchiveMemorySource source(data, size);
        ArchiveInput input(source);
        if (ArchiveStorageHeader::IsArchiveFile(input))
        {
            OstraWebStream* stream = new OstraWebStream(GetUrl(), m_Version, m_RequestCRC, m_Cached);
            stream->SetDecompressionPriority(m_ThreadPriority.load());
            stream->Retain();
            m_OstraWebStream.store(stream);
        }
        m_DidProbeForArchive = true;
    }

    if (OstraWebStream* stream = m_OstraWebStream.load())
    {
        AutoLock lock(*this);
        const uint8_t* data = GetPartialData();
        size_t size = data != nullptr ? GetPartialSize() : 0;
        if (size < m_BytesFedToWebStream)
            size = m_BytesFedToWebStream; // never hand out bytes before the last fed one
        const uint8_t* piece = data != nullptr ? data + m_BytesFedToWebStream : nullptr;
        stream->FeedDownloadData(piece, size - m_BytesFedToWebStream, final);
        m_BytesFedToWebStream = size;
    }
}

std::string DecodeEscapedURL(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c != '%')
        {
            out += c;
            continue;
        }
        if (length - i < 3)
            continue; // fewer than two characters follow: the '%' is dropped
        // Read as a hex number that ends at the first non-digit: "%zz" gives byte 0.
        unsigned value = 0;
        for (size_t k = i + 1; k <= i + 2; ++k)
        {
            int digit = ParseHexDigit(text[k]);
            if (digit < 0)
                break;
            value = value * 16 + (unsigned)digit;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}
