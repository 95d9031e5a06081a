#pragma once
// The byte sources and sinks the archive code reads and writes through: a positioned-read file
// that can be opened and closed again (the storage of a reader), a cursor over it for the format
// parsers, and an append-only sink for the format writers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ArchiveDataSource
{
public:
    virtual ~ArchiveDataSource() {}
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // One positioned read; `bytesRead` may be short at the end of the bytes available so far.
    virtual bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) = 0;
    // Bytes available now (a download may still grow).
    virtual uint64_t Size() = 0;
    virtual const char* GetPath() const = 0;
};

// Bytes in memory; borrowed (the caller keeps them alive) or copied.
class ArchiveMemorySource : public ArchiveDataSource
{
public:
    ArchiveMemorySource(const void* data, size_t size, const char* path = "");
    explicit ArchiveMemorySource(std::vector<uint8_t> bytes, const char* path = "");

    bool Open() override { return true; }
    void Close() override {}
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t Size() override { return m_Size; }
    const char* GetPath() const override { return m_Path.c_str(); }

    // Lets a growing download expose more of a borrowed buffer.
    void SetAvailable(size_t size) { m_Size = size; }

private:
    std::vector<uint8_t> m_Owned;
    const uint8_t* m_Data;
    size_t m_Size;
    std::string m_Path;
};

// A local file read with pread.
class ArchivePosixFileSource : public ArchiveDataSource
{
public:
    explicit ArchivePosixFileSource(const char* path);
    ~ArchivePosixFileSource() override;

    bool Open() override;
    void Close() override;
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t Size() override;
    const char* GetPath() const override { return m_Path.c_str(); }
    bool IsOpen() const { return m_Fd >= 0; }

private:
    std::string m_Path;
    int m_Fd;
};

// Sequential reads over a source, as the format parsers consume it.
class ArchiveInput
{
public:
    explicit ArchiveInput(ArchiveDataSource& source, uint64_t position = 0) : m_Source(&source), m_Position(position) {}

    // True when all `size` bytes arrived; the position advances by what arrived.
    bool Read(void* buffer, size_t size);
    bool Seek(uint64_t position)
    {
        m_Position = position;
        return true;
    }
    uint64_t Position() const { return m_Position; }
    // Bytes that can still be read from the position on.
    uint64_t Remaining() const;
    ArchiveDataSource& Source() const { return *m_Source; }

private:
    ArchiveDataSource* m_Source;
    uint64_t m_Position;
};

class ArchiveOutput
{
public:
    virtual ~ArchiveOutput() {}
    virtual bool Write(const void* data, size_t size) = 0;
};

class ArchiveMemoryOutput : public ArchiveOutput
{
public:
    bool Write(const void* data, size_t size) override;
    std::vector<uint8_t> bytes;
};

// A local file written sequentially (with room reserved and filled in later).
class ArchivePosixOutputFile : public ArchiveOutput
{
public:
    ArchivePosixOutputFile() : m_Fd(-1) {}
    ~ArchivePosixOutputFile() override;

    // Creates or truncates the file.
    bool Open(const char* path);
    bool Close();
    bool IsOpen() const { return m_Fd >= 0; }
    bool SetLength(uint64_t length);
    bool SeekToEnd();
    bool SeekTo(uint64_t position);
    bool Write(const void* data, size_t size) override;
    uint64_t Size();

private:
    ArchivePosixOutputFile(const ArchivePosixOutputFile&) = delete;
    ArchivePosixOutputFile& operator=(const ArchivePosixOutputFile&) = delete;
    int m_Fd;
};
