#include "Runtime/Audio/WWWAudio.h"

#include <cmath>

#include "Runtime/Networking/WWW.h"

WWWAudio::WWWAudio(WWW& download) : m_WWW(&download)
{
    m_WWW->Retain();
}

WWWAudio::~WWWAudio()
{
    m_WWW->SetAudioClip(nullptr);
    m_WWW->Release();
}

bool WWWAudio::IsDone() const
{
    return m_WWW->IsDone();
}

void WWWAudio::LockPartialData()
{
    m_WWW->LockPartialData();
}

void WWWAudio::UnlockPartialData()
{
    m_WWW->UnlockPartialData();
}

uint32_t WWWAudio::GetCapacity() const
{
    const uint32_t partial = GetPartialSize();
    const float progress = m_WWW->GetProgress();
    // Bytes so far over the fraction done; before any progress (a division by 0) or past the 32 bits
    // the kit addresses, what has arrived is all that is known.
    if (!(progress > 0.0f) || !std::isfinite(progress))
        return partial;
    const double expected = double(partial) / double(progress);
    if (!(expected < 4294967295.0))
        return partial;
    return expected > double(partial) ? uint32_t(expected) : partial;
}

const uint8_t* WWWAudio::GetPartialData() const
{
    return m_WWW->GetPartialData();
}

uint32_t WWWAudio::GetPartialSize() const
{
    const size_t size = m_WWW->GetPartialSize();
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}
