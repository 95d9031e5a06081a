#pragma once
// A download read by the audio kit while (or after) it arrives: the clip that streams from it owns
// the adapter, which holds one reference on the download.
#include <cstdint>

class WWW;

class IWWWStream
{
public:
    virtual ~IWWWStream() {}
    virtual bool IsDone() const = 0;
    // Bracket every access to the partial data: the download thread appends under the same lock.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The expected final size; never less than what has arrived.
    virtual uint32_t GetCapacity() const = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual uint32_t GetPartialSize() const = 0;
};

class WWWAudio : public IWWWStream
{
public:
    explicit WWWAudio(WWW& download);
    // Clears the download's clip and gives its reference back.
    ~WWWAudio() override;

    bool IsDone() const override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    uint32_t GetCapacity() const override;
    const uint8_t* GetPartialData() const override;
    uint32_t GetPartialSize() const override;

private:
    WWW* m_WWW;
};
