#pragma once
// A download that needs no network: its body comes from a byte buffer (or a local file) in pieces
// of a chosen size, delivered either on a thread of its own, as a transfer thread would, or piece
// by piece from the test. Header lines can be added as a server would send them.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

class TestDownload : public WWW
{
public:
    TestDownload(const std::string& url, std::vector<uint8_t> body, size_t pieceSize, bool cached = false,
                 const Hash128& version = Hash128(), uint32_t crc = 0)
        : WWW(cached, version, crc), m_Url(url), m_Body(std::move(body)), m_PieceSize(pieceSize ? pieceSize : 1),
          m_Fed(0), m_Done(false), m_Cancelled(false)
    {
    }

    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return bytes;
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(file);
        return bytes;
    }

    // Delivers the whole body on a thread of its own.
    void Start()
    {
        m_Thread = std::thread([this] {
            while (DeliverNextPiece())
            {
            }
        });
    }
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // One piece (the last one with the final flag); false once everything was delivered.
    bool DeliverNextPiece()
    {
        if (m_Done.load())
            return false;
        size_t count = m_Body.size() - m_Fed < m_PieceSize ? m_Body.size() - m_Fed : m_PieceSize;
        {
            Mutex::AutoLock lock(m_Lock);
            m_Received.insert(m_Received.end(), m_Body.begin() + m_Fed, m_Body.begin() + m_Fed + count);
        }
        m_Fed += count;
        const bool final = m_Fed == m_Body.size() || m_Cancelled.load();
        FeedOstraWebStream(final);
        if (final)
            m_Done.store(true);
        return !final;
    }

    void AddHeaderLine(const std::string& line) { AppendResponseHeaderLine(line.data(), line.size()); }

    const uint8_t* GetData() override
    {
        Join();
        return m_Received.data();
    }
    const uint8_t* GetPartialData() const override { return m_Received.data(); }
    size_t GetSize() override
    {
        Join();
        return m_Received.size();
    }
    size_t GetPartialSize() const override { return m_Received.size(); }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override { m_Lock.Lock(); }
    void UnlockPartialData() override { m_Lock.Unlock(); }
    void Cancel() override
    {
        m_Cancelled.store(true);
        ++m_CancelCalls;
    }
    float GetProgress() const override
    {
        return m_Body.empty() ? 1.0f : (float)m_Received.size() / (float)m_Body.size();
    }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override { return m_Done.load(); }
    void BlockUntilDone() override
    {
        Join();
        if (GetOstraWebStream() != nullptr)
            GetOstraWebStream()->WaitForThreadDecompression();
    }
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return m_Done.load(); }

    int m_CancelCalls = 0;
    static inline int s_Destroyed = 0;

protected:
    ~TestDownload() override
    {
        Join();
        ++s_Destroyed;
    }

private:
    std::string m_Url;
    std::vector<uint8_t> m_Body;
    size_t m_PieceSize;
    size_t m_Fed;
    std::atomic<bool> m_Done;
    std::atomic<bool> m_Cancelled;
    std::vector<uint8_t> m_Received;
    mutable Mutex m_Lock;
    std::thread m_Thread;
};
