// The kit's system, sounds, channels, groups and units, and the mixer that renders them.
#include <SDL/SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "Platform/AudioKit/AudioKitInternal.h"

namespace audiokit
{
namespace
{
// Implements the FMOD-style handle API over a software stereo mixer: calls change plain records
// under the system's lock, and the output side renders those records in blocks. A block goes from
// MixBlock to Mix, which walks the group tree with MixGroup, pulls frames from channels with
// MixChannel, runs units with RunChain and then moves the 64-bit clock on. The mixer only marks a
// channel as ended; System::update, on the caller's thread, reports the end and gives the slot
// back. Sounds are decoded by Decode, whole or through a window that the mixer refills as a stream
// plays.
FMOD_MEMORY_ALLOCCALLBACK gAlloc = nullptr;
FMOD_MEMORY_REALLOCCALLBACK gRealloc = nullptr;
FMOD_MEMORY_FREECALLBACK gFree = nullptr;
} // namespace

// Every block carries its size in a 16-byte head (alignment kept), so that the statistics know what is held.
constexpr size_t kBlockHead = 16;
// Relaxed order is enough for both counters: they are statistics, and no other data is published
// through them.
std::atomic<int64_t> gCurrentBytes{0};
std::atomic<int64_t> gMaxBytes{0};

// Returns a block whose usable part starts 16 bytes after the real start. The requested size, not
// the size with its head, is what the statistics count: a request for 100 bytes takes 116 from the
// allocator and adds 100 to the current total. Null comes back, with nothing counted, when the
// size would overflow or the allocator refuses.
void* Allocate(size_t size, FMOD_MEMORY_TYPE type)
{
    // Without this test a size close to SIZE_MAX would wrap when the head is added, and a tiny
    // block would pass for a huge one.
    if (size > SIZE_MAX - kBlockHead)
        return nullptr;
    const size_t whole = size + kBlockHead;
    void* block = nullptr;
    if (gAlloc != nullptr)
        block = whole <= 0xFFFFFFFFu ? gAlloc(unsigned(whole), type, "AudioKit") : nullptr; // the callback takes 32 bits
    else
        block = std::malloc(whole);
    if (block == nullptr)
        return nullptr;
    *static_cast<size_t*>(block) = size;
    // fetch_add gives the value before the addition, so the size is added again to get the total
    // this thread has just produced.
    const int64_t now = gCurrentBytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t seen = gMaxBytes.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads `seen` with the value another
    // thread stored, so the loop ends either when this total is written or when a higher one is
    // already there. With a maximum of 500 and a total of 620, a thread that meanwhile stored 700
    // makes this one stop.
    while (now > seen && !gMaxBytes.compare_exchange_weak(seen, now, std::memory_order_relaxed))
    {
    }
    return static_cast<char*>(block) + kBlockHead;
}

// Steps back over the head to find the block's real start and its size, so only pointers that came
// from Allocate may be passed here. Null is ignored.
void Free(void* memory, FMOD_MEMORY_TYPE type)
{
    if (memory == nullptr)
        return;
    void* block = static_cast<char*>(memory) - kBlockHead;
    // The size has to be read before the block is given back, as it is stored inside the block.
    gCurrentBytes.fetch_sub(int64_t(*static_cast<size_t*>(block)), std::memory_order_relaxed);
    if (gFree != nullptr)
        gFree(block, type, "AudioKit");
    else
        std::free(block);
}
} // namespace audiokit

// Either pointer may be null. The 64-bit totals are capped at INT32_MAX, so more than 2 GiB held
// shows as 2147483647 and not as a negative number.
FMOD_RESULT FMOD_Memory_GetStats(int* currentalloced, int* maxalloced, FMOD_BOOL /*blocking*/)
{
    const auto clamp = [](int64_t bytes) { return int(std::min<int64_t>(bytes, INT32_MAX)); };
    if (currentalloced != nullptr)
        *currentalloced = clamp(audiokit::gCurrentBytes.load(std::memory_order_relaxed));
    if (maxalloced != nullptr)
        *maxalloced = clamp(audiokit::gMaxBytes.load(std::memory_order_relaxed));
    return FMOD_OK;
}

using namespace audiokit;

// Installs the allocator for the whole process. The allocate and free callbacks come as a pair or
// not at all, since Free hands a block to whichever of gFree and std::free is chosen at that
// moment. For the same reason the allocator must be set while no block is held: one made by malloc
// would otherwise go to the new callback.
FMOD_RESULT FMOD_Memory_Initialize(void*, int, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                                   FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE)
{
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    gAlloc = useralloc;
    gRealloc = userrealloc;
    gFree = userfree;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_SetLevel(unsigned int)
{
    return FMOD_OK;
}

// The texts are literals, so the caller must not free them. A code that has no case falls out of
// the switch to the last line.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_CHANNEL_ALLOC: return "Error trying to allocate a channel.";
    case FMOD_ERR_DSP_CONNECTION: return "Error connecting DSP units.";
    case FMOD_ERR_FILE_BAD: return "Error loading file.";
    case FMOD_ERR_FILE_COULDNOTSEEK: return "Couldn't perform seek operation.";
    case FMOD_ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case FMOD_ERR_FILE_NOTFOUND: return "File not found.";
    case FMOD_ERR_FORMAT: return "Unsupported file or audio format.";
    case FMOD_ERR_INITIALIZED: return "The system is already initialized.";
    case FMOD_ERR_INTERNAL: return "An error occurred that wasn't supposed to.";
    case FMOD_ERR_INVALID_FLOAT: return "Value passed in was a NaN, Inf or denormalized float.";
    case FMOD_ERR_INVALID_HANDLE: return "An invalid object handle was used.";
    case FMOD_ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
    case FMOD_ERR_INVALID_POSITION: return "An invalid seek position was passed to this function.";
    case FMOD_ERR_MEMORY: return "Not enough memory or resources.";
    case FMOD_ERR_NEEDS3D: return "Tried to call a command on a 2d sound when the command was meant for 3d sound.";
    case FMOD_ERR_NOTREADY: return "Operation could not be performed because specified sound is not ready.";
    case FMOD_ERR_OUTPUT_INIT: return "Error initializing output device.";
    case FMOD_ERR_UNINITIALIZED: return "Cannot call this command after System::release, or before System::init.";
    case FMOD_ERR_UNSUPPORTED: return "A command issued was not supported by this object.";
    }
    return "Unknown error.";
}

// ---------------------------------------------------------------------------------------------------
// Inner records.

namespace audiokit
{
struct ReverbEngine;
}

// What the mixer needs to run one unit. Built-in units are told apart by `type` and read `params`;
// units made from a caller's description keep FMOD_DSP_TYPE_UNKNOWN and are run through the
// description's callbacks.
struct FMOD::DSP::Impl
{
    FMOD::System* system = nullptr;
    // Null while the unit is in no chain. For a head it is set once, when its group is made,
    // although the head is not listed in the group's `dsps`.
    FMOD::ChannelGroup* group = nullptr; // the group whose chain holds the unit
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    FMOD_DSP_DESCRIPTION description = {};
    // Passed to each of the description's callbacks; its instance points back to the handle and
    // its plugindata is the user pointer.
    FMOD_DSP_STATE state = {};
    bool bypass = false;
    bool active = true;
    bool isHead = false;
    // Raw values as the caller set them, finite but not range-checked; RunUnit clamps most of them
    // where it uses them. The indexes are those of the parameter tables further down.
    float params[16] = {};
    void* userdata = nullptr;
    // Filter memory: two biquad stages' history per channel, the echo line, the chorus line and
    // its modulation phase, the SFX reverb's own engine and its copy of the dry block. Lines are
    // sized when the unit is made, never on the mixer.
    float z[2][4] = {};
    KitVector<float> echo;
    size_t echoPosition = 0;
    KitVector<float> chorus;
    size_t chorusPosition = 0;
    double chorusPhase = 0.0;
    // Owned, and made only for the SFX reverb type; null for other units.
    audiokit::ReverbEngine* reverb = nullptr;
    KitVector<float> dry;
    // Its connection to what follows it in its group's chain, and the path into it around the unit
    // before it (connected only once asked for).
    FMOD::DSPConnection* output = nullptr;
    FMOD::DSPConnection* around = nullptr;
    // Defined after ReverbEngine, because deleting the engine needs its complete type.
    ~Impl();
};

// One edge of a group's chain. A unit owns two of them: `output`, which carries its result onward
// and is connected from the start, and `around`, which brings in what the unit before it was fed
// and stays dormant until addInput connects it.
struct FMOD::DSPConnection::Impl
{
    FMOD::DSP* owner = nullptr;
    bool isAround = false;
    bool connected = false;
    // A plain gain on what the edge carries. setMix accepts any finite value, negative ones and
    // ones above 1 included.
    float mix = 1.0f;
};

// A reverb zone: full strength within minDistance of the position, fading to none at maxDistance.
// It holds no audio memory, since all zones share the system's one ReverbEngine, and Mix picks the
// zone that gives the character.
struct FMOD::Reverb::Impl
{
    FMOD::System* system = nullptr;
    FMOD_VECTOR position = {0, 0, 0};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    bool active = false;
    FMOD_REVERB_PROPERTIES properties = {};
};

namespace audiokit
{
// The late reverb the 3D reverbs share: a pre-delay, four parallel damped combs on the mono sum,
// then two all-passes per side. Its lines are sized once for the output rate, never on the mixer.
struct ReverbEngine
{
    static const int kCombs = 4;
    static const int kAllPasses = 2;
    KitVector<float> preDelay;
    size_t preDelayPosition = 0;
    KitVector<float> comb[kCombs];
    size_t combPosition[kCombs] = {};
    // The one-pole low-pass state in each comb's feedback path.
    float combLow[kCombs] = {};
    KitVector<float> allPass[2][kAllPasses];
    size_t allPassPosition[2][kAllPasses] = {};
    // Filled by MixChannel through System::Impl::reverbSend as stereo pairs and cleared by Mix
    // before each block it is used for.
    KitVector<float> send; // the channels' sends of the block being mixed
    // The rate the lines were sized for; 0 means that Prepare has not run, and Process then does
    // nothing.
    int rate = 0;

    // Sizes the lines for an output rate and empties them; a repeated call with the same rate
    // returns at once and leaves a ringing tail alone. At 48000 Hz the combs get 1425, 1780, 1972
    // and 2097 frames, and the pre-delay gets 4801.
    void Prepare(int outputRate)
    {
        if (rate == outputRate)
            return;
        rate = outputRate;
        // The four lengths differ so that the combs' echoes do not fall on each other, and the
        // all-pass lengths differ between left and right so that the two sides do not sound alike
        // although both are fed the same mono sum.
        const double combMs[kCombs] = {29.7, 37.1, 41.1, 43.7};
        const double allPassMs[2][kAllPasses] = {{5.0, 1.7}, {5.3, 1.9}};
        // One cell more than 100 ms, so that the longest delay Process allows still fits behind
        // the write position.
        preDelay.assign(size_t(0.1 * rate) + 1, 0.0f);
        for (int i = 0; i < kCombs; ++i)
            comb[i].assign(size_t(combMs[i] * rate / 1000.0), 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kAllPasses; ++i)
                allPass[c][i].assign(size_t(allPassMs[c][i] * rate / 1000.0), 0.0f);
        Clear();
    }
    // Silences the engine without giving up its memory. System::close calls it so that a later
    // init does not start with the old tail.
    void Clear()
    {
        std::fill(preDelay.begin(), preDelay.end(), 0.0f);
        preDelayPosition = 0;
        for (int i = 0; i < kCombs; ++i)
        {
            std::fill(comb[i].begin(), comb[i].end(), 0.0f);
            combPosition[i] = 0;
            combLow[i] = 0.0f;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kAllPasses; ++i)
            {
                std::fill(allPass[c][i].begin(), allPass[c][i].end(), 0.0f);
                allPassPosition[c][i] = 0;
            }
    }
    // Adds the reverb of `send` (scaled by `weight`) to `out`, with `p`'s character.
    void Process(const float* sendBlock, float* out, unsigned frames, float weight, const FMOD_REVERB_PROPERTIES& p)
    {
        if (rate == 0 || comb[0].empty())
            return;
        // Clamped because the feedback formula divides by the decay time, and a value of 0 from
        // the caller must not reach it.
        const float decay = std::min(std::max(p.DecayTime, 0.1f), 20.0f);
        // Room and Reverb are in hundredths of a decibel and simply add up before they become a
        // gain: 0 and 0 give 1.0, -2000 and 0 give 0.1. The sum is taken in whole numbers after
        // each part is clamped, so extreme inputs cannot overflow it.
        const float wet = std::pow(10.0f, float(std::min(std::max(p.Room, -10000), 0) + std::min(std::max(p.Reverb, -10000), 2000)) / 2000.0f);
        // High frequencies die away faster when their decay ratio is below 1.
        const float damp = std::min(std::max(0.5f * (1.0f - std::min(std::max(p.DecayHFRatio, 0.1f), 2.0f)), 0.0f), 0.45f);
        // Diffusion is a percentage: 100 becomes an all-pass coefficient of 0.7 and 0 turns the
        // all-passes into plain delays.
        const float diffusion = 0.7f * std::min(std::max(p.Diffusion, 0.0f), 100.0f) / 100.0f;
        // The delay is in seconds: 0.04 s at 48000 Hz is 1920 frames.
        const size_t delay = std::min(preDelay.size() - 1, size_t(std::min(std::max(p.ReverbDelay, 0.0f), 0.1f) * float(rate)));
        float feedback[kCombs];
        // Picks each comb's gain so that its loop falls by 60 dB in the decay time, whatever the
        // comb's length. With 1425 frames at 48000 Hz and a decay of 1 s the exponent is -0.089
        // and the gain about 0.81; longer combs get smaller gains, so they die away together.
        for (int i = 0; i < kCombs; ++i)
            feedback[i] = std::pow(10.0f, -3.0f * float(comb[i].size()) / (float(rate) * decay));
        for (unsigned f = 0; f < frames; ++f)
        {
            // Half of left plus right is the mono input. The weight scales only what enters, so
            // when the listener leaves the zone the weight becomes 0 and the tail already in the
            // lines keeps ringing.
            const float in = weight * 0.5f * (sendBlock[f * 2] + sendBlock[f * 2 + 1]);
            preDelay[preDelayPosition] = in;
            // The new sample was stored just before, so a delay of 0 returns it unchanged. The
            // line's size is added first to keep the unsigned subtraction from wrapping.
            const size_t readAt = (preDelayPosition + preDelay.size() - delay) % preDelay.size();
            const float delayed = preDelay[readAt];
            preDelayPosition = (preDelayPosition + 1) % preDelay.size();
            float sum = 0.0f;
            for (int i = 0; i < kCombs; ++i)
            {
                float& cell = comb[i][combPosition[i]];
                const float y = cell;
                // The old value of the cell is low-passed before it is fed back, so high
                // frequencies lose more on each trip round the loop. With a damp of 0 the feedback
                // is the plain cell.
                combLow[i] = y * (1.0f - damp) + combLow[i] * damp;
                cell = delayed + combLow[i] * feedback[i];
                combPosition[i] = (combPosition[i] + 1) % comb[i].size();
                sum += y;
            }
            // The average of the four combs.
            sum *= 0.25f;
            for (int c = 0; c < 2; ++c)
            {
                float v = sum;
                for (int i = 0; i < kAllPasses; ++i)
                {
                    float& cell = allPass[c][i][allPassPosition[c][i]];
                    const float buffered = cell;
                    // The cell must take the incoming value before `v` is replaced by this stage's
                    // output, which feeds the next stage.
                    cell = v + buffered * diffusion;
                    v = buffered - v * diffusion;
                    allPassPosition[c][i] = (allPassPosition[c][i] + 1) % allPass[c][i].size();
                }
                // Adds to what is in the output, so the caller decides the level of the dry
                // signal.
                out[f * 2 + unsigned(c)] += v * wet;
            }
        }
    }
};
} // namespace audiokit

// Ends the engine and both edges. A DSPConnection is two blocks, its record and its handle, and
// the record goes first as it is reached through the handle. Pointers a caller got from addInput,
// getInput or getOutput die with the unit.
FMOD::DSP::Impl::~Impl()
{
    Delete(reverb);
    for (FMOD::DSPConnection* c : {output, around})
        if (c != nullptr)
        {
            Delete(c->m_Impl);
            Delete(c);
        }
}

// A node of the mixing tree. MixGroup adds up the group's own channels and its children, then runs
// `dsps` in list order. The group's volume and mute are not applied to its own buffer but by
// whoever takes it in: the parent group, or Mix for the master.
struct FMOD::ChannelGroup::Impl
{
    FMOD::System* system = nullptr;
    char name[64] = {};
    float volume = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    bool mute = false;
    bool isMaster = false;
    // Null for the master group. Other groups get the master as parent when they are made, and
    // take over the released group's parent when theirs goes.
    FMOD::ChannelGroup* parent = nullptr;
    KitVector<FMOD::ChannelGroup*> children;
    // Includes channels that have ended but were not yet reported by update, so counts given to
    // callers skip those with endPending set.
    KitVector<FMOD::Channel*> channels;
    KitVector<FMOD::DSP*> dsps;
    // Stands for the group's own mix at both ends of the chain: it feeds the first unit and
    // receives the last one. RunUnit never processes it, but setting it inactive silences the
    // group.
    FMOD::DSP* head = nullptr;
    void* userdata = nullptr;
    // The latest output, stereo frames in a ring, kept once someone asked for it (made on the main
    // thread; the mixer only writes into it).
    KitVector<float> history;
    // The frame that is written next, and therefore also the oldest one in the ring.
    size_t historyAt = 0;
};

// A sound's data and defaults. A stored sound holds all its samples in `decoded`; a stream holds
// one window of them, and that window and its position belong to the sound, not to a channel.
// playSound copies the mode, loop count and frequency into the channel, so changing the sound's
// mode or loop count affects later plays only.
struct FMOD::Sound::Impl
{
    FMOD::System* system = nullptr;
    DecodedSound decoded;
    FMOD_MODE mode = 0;
    // -1 repeats without end, 0 plays once, and a positive count is the number of times the loop
    // turns back: 2 gives three passes.
    int loopCount = -1;
    // The looped stretch, as set (a loading sound has no length yet): clamped to the sound when mixed.
    size_t loopStart = 0;
    // Inclusive, so the default of the largest value means "up to the last frame" once it is
    // clamped.
    size_t loopEnd = size_t(-1);
    void* userdata = nullptr;
    // Atomic because the opening thread and the mixer write it while callers read it. The opening
    // thread stores the decoded data first and READY after it, so READY means that the data can be
    // used.
    std::atomic<int> openState{FMOD_OPENSTATE_READY};
    // Must be joined before the record is deleted, as destroying a joinable std::thread ends the
    // process; Sound::release does that.
    std::thread loader;
    // A stream: its reader (a user stream) or its decoder (a stored one, read from its file as it
    // plays) fills a window of frames as a channel plays on, on the mixer thread; `decoded` holds
    // only that window, its room made at open.
    FMOD_SOUND_PCMREADCALLBACK pcmRead = nullptr;
    StreamDecoder* decoder = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmSetPos = nullptr;
    FMOD_SOUND_FORMAT streamFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    // The stream's length in frames. It starts as the stated length and is lowered if the decoder
    // runs dry earlier.
    size_t streamFrames = 0;
    size_t windowCapacity = 0;
    size_t windowStart = 0;
    size_t windowFrames = 0;
    // A decoder that refused a seek or a read is in no state to be asked again (a damaged Vorbis
    // setup makes libvorbis divide by zero after a failed seek): the stream has failed for good.
    bool streamFailed = false;
    // Scratch bytes for a user stream's callback, before DecodeRaw turns them into floats.
    KitVector<unsigned char, FMOD_MEMORY_STREAM_DECODE> raw;
    // A parent's sub-sounds (released with it), and a sub-sound's parent.
    KitVector<FMOD::Sound*> subSounds;
    FMOD::Sound* parent = nullptr;
    ~Impl() { Delete(decoder); }
    bool IsStream() const { return pcmRead != nullptr || decoder != nullptr; }
    // For streams the length cannot come from the samples, as they cover one window only. A record
    // with no channels yet, as while a sound loads, counts as empty instead of dividing by zero.
    size_t Frames() const
    {
        if (IsStream())
            return streamFrames;
        return decoded.channels > 0 ? decoded.samples.size() / size_t(decoded.channels) : 0;
    }
    // Emptying the window and setting the error state makes playSound refuse the sound, while
    // `streamFailed` makes MixChannel end the channels that are already on it.
    void FailStream()
    {
        streamFailed = true;
        windowFrames = 0;
        openState = FMOD_OPENSTATE_ERROR;
    }
    // The reader is told where the next frames come from; the window refills from there. False when
    // the decoder refuses: the stream has failed.
    bool SeekStream(FMOD::Sound* self, size_t frame)
    {
        if (streamFailed)
            return false;
        windowStart = std::min(frame, streamFrames);
        windowFrames = 0;
        if (decoder != nullptr && !decoder->Seek(windowStart))
        {
            FailStream();
            return false;
        }
        if (pcmSetPos != nullptr)
            pcmSetPos(reinterpret_cast<FMOD_SOUND*>(self), 0, unsigned(windowStart), FMOD_TIMEUNIT_PCM);
        return true;
    }
    // Reads the window after the current one; false at the stream's end or once it failed. The
    // window's room was made at open: the mixer thread allocates nothing here.
    bool ReadStreamWindow(FMOD::Sound* self)
    {
        if (streamFailed)
            return false;
        windowStart += windowFrames;
        windowFrames = std::min(windowCapacity, streamFrames - std::min(windowStart, streamFrames));
        if (windowFrames == 0)
            return false;
        if (decoder != nullptr)
        {
            // Sized exactly to the window, so that the decoder writes within bounds; the room was
            // reserved when the stream was opened, hence no allocation.
            decoded.samples.resize(windowFrames * size_t(decoded.channels));
            const size_t got = decoder->Read(decoded.samples.data(), windowFrames);
            if (decoder->failed)
            {
                FailStream();
                return false;
            }
            // A stream whose file ends before its stated length ends there.
            if (got < windowFrames)
            {
                // Lowering both the window and the total lets the mixer see the real end: from the
                // next block on, Frames() gives the shorter length and the channel ends or loops
                // there.
                windowFrames = got;
                streamFrames = windowStart + got;
            }
            return windowFrames > 0;
        }
        const int width = decoded.bits / 8;
        // Cleared on every refill, so a callback that writes less than asked leaves zero bytes and
        // not the previous window's data.
        raw.assign(windowFrames * size_t(decoded.channels) * size_t(width), 0);
        pcmRead(reinterpret_cast<FMOD_SOUND*>(self), raw.data(), unsigned(raw.size()));
        DecodeRaw(raw.data(), raw.size(), streamFormat, decoded.channels, decoded.frequency, decoded);
        return true;
    }
    // Room for the largest window, made before the stream plays.
    void ReserveWindow(DecodedSound& out)
    {
        out.samples.reserve(windowCapacity * size_t(out.channels));
        if (pcmRead != nullptr)
            raw.reserve(windowCapacity * size_t(out.channels) * size_t(out.bits / 8));
    }
};

// One voice slot. The system makes all slots at init and reuses them: `inUse` marks a taken slot,
// the mixer or a stop sets `endPending`, and update then calls the callback and clears the slot
// through DetachChannel. Until that point the slot cannot be handed out again.
struct FMOD::Channel::Impl
{
    FMOD::System* system = nullptr;
    // The slot's place in the system's channel list. DetachChannel finds the handle by it, so it
    // has to survive the reset that a new play makes.
    int index = 0;
    bool inUse = false;
    bool endPending = false;
    // Decided anew for each block. A virtual channel moves through its sound but adds nothing to
    // the output, so it is in the right place when it becomes audible again.
    bool isVirtual = false;
    FMOD::Sound* sound = nullptr;
    FMOD::DSP* dsp = nullptr; // a unit played as the channel's source
    FMOD::ChannelGroup* group = nullptr;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    int priority = 128;
    // Both delays are absolute values of the system clock, counted in output frames. An end of 0
    // means that none is set.
    uint64_t delayStart = 0;
    uint64_t delayEnd = 0;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userdata = nullptr;
    FMOD_VECTOR position = {0, 0, 0};
    FMOD_VECTOR velocity = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D;
    int loopCount = -1;
    // Fractional, because the step per output frame is rarely a whole number; the fraction is the
    // weight for interpolating between two frames.
    double cursor = 0.0; // frame position in the sound
    bool mixed = false;  // some frame was mixed: a reverse start from the last frame is behind it
    // The gain worked out for the last block, by which the next block ranks voices of equal
    // priority.
    float lastAudibility = 0.0f;
    float attenuation = 1.0f; // from the rolloff callback, refreshed inside System::update
    FMOD_REVERB_CHANNELPROPERTIES reverb = {0, 0, 0, nullptr}; // a full send to the reverb
};

// All state of one system. `lock` guards what both the mixer and the callers touch; the two
// atomics are read without it.
struct FMOD::System::Impl
{
    // Recursive because calls nest while it is held: close releases units, which remove themselves
    // from their group, and a caller between lockDSP and unlockDSP may use other calls.
    std::recursive_mutex lock;
    FMOD::System* self = nullptr;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    FMOD_OUTPUTTYPE activeOutput = FMOD_OUTPUTTYPE_UNKNOWN;
    bool initialized = false;
    bool sdlInitedByUs = false;
    bool sdlOpened = false;
    // The rate asked for until the output starts; an SDL device may then replace it with the one
    // it grants.
    int rate = 48000;
    int outputChannels = 2;
    unsigned bufferLength = 1024;
    int numBuffers = 4;
    int softwareChannels = 32;
    int maxChannels = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloff = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPos = {0, 0, 0}, listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    KitVector<FMOD::Channel*> channels;
    KitVector<FMOD::ChannelGroup*> groups;
    KitVector<FMOD::DSP*> dsps;
    KitVector<FMOD::Sound*> sounds;
    KitVector<FMOD::Reverb*> reverbs;
    ReverbEngine reverb;
    // While a block mixes: where the channels' reverb sends go (null when no reverb is heard).
    float* reverbSend = nullptr;
    // The properties of the zone that was heard last, copied so that its tail can go on after the
    // zone is switched off or left.
    FMOD_REVERB_PROPERTIES lastReverb = {};
    bool hasLastReverb = false;
    bool reverbs3D = false;
    float reverbWeight = 0.0f;
    FMOD::ChannelGroup* master = nullptr;
    // The 64-bit clock is read by the main thread while the mixer writes it: one atomic word, so it
    // never tears on 32-bit ARM.
    std::atomic<uint64_t> clock{0};
    // Percent of the last block's duration that mixing it took.
    std::atomic<float> cpuUsage{0.0f};
    std::thread silentThread;
    std::atomic<bool> silentRunning{false};
    KitVector<float> scratch;
    // One buffer per depth of the group tree. Siblings share a buffer, as each is added to its
    // parent before the next one is mixed.
    KitVector<KitVector<float>> groupScratch;
    // The outputs a path around a unit carries past it (two: one taken while the last is used).
    KitVector<float> aroundScratch[2];
    // What a unit made from a description reads (its read callback writes the block itself).
    KitVector<float> unitInput;
    void* userdata = nullptr;

    void Mix(float* out, unsigned frames);
    void MixGroup(FMOD::ChannelGroup* group, float* out, unsigned frames, uint64_t clock0, bool paused, size_t depth);
    void MixChannel(FMOD::Channel::Impl& ch, float* out, unsigned frames, uint64_t clock0, bool paused);
    void PickVirtualVoices();
    void RunUnit(FMOD::DSP::Impl& dsp, float* buffer, unsigned frames);
    void RunChain(FMOD::ChannelGroup::Impl& g, float* buffer, unsigned frames);
    void StopOutput();
    FMOD_RESULT StartOutput();
    FMOD_RESULT ReadBytes(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                          KitVector<unsigned char, FMOD_MEMORY_STREAM_FILE>& bytes);
    FMOD_RESULT Decode(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, DecodedSound& out, FMOD::Sound* owner);
    // A user sound's sub-sounds, made into `owner`; `out` gets the parent's format and no frames.
    FMOD_RESULT MakeSubSounds(FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, DecodedSound& out, FMOD::Sound* owner);
    // A stream read from its file as it plays: its decoder into `sound`, its format into `out`.
    FMOD_RESULT OpenStoredStream(const char* name, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound::Impl& sound, DecodedSound& out);
    // The sound's own file callbacks when its info gives them, else the system's.
    void FileCallbacksFor(const FMOD_CREATESOUNDEXINFO* exinfo, FMOD_FILE_OPENCALLBACK& open, FMOD_FILE_CLOSECALLBACK& close,
                          FMOD_FILE_READCALLBACK& read, FMOD_FILE_SEEKCALLBACK& seek) const
    {
        const bool own = exinfo != nullptr && exinfo->useropen != nullptr && exinfo->userread != nullptr;
        open = own ? exinfo->useropen : fileOpen;
        close = own ? exinfo->userclose : fileClose;
        read = own ? exinfo->userread : fileRead;
        seek = own ? exinfo->userseek : fileSeek;
    }
    FMOD::Channel* FreeChannel();
    void DetachChannel(FMOD::Channel::Impl& ch);
};

namespace
{
typedef std::lock_guard<std::recursive_mutex> Guard;

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(float v)
{
    return std::isfinite(v);
}

void RemoveFrom(KitVector<FMOD::Channel*>& list, FMOD::Channel* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Runs on SDL's audio thread; the user pointer is the one StartOutput put into the audio spec.
void SdlCallback(void* user, Uint8* stream, int len)
{
    FillDevice(*static_cast<FMOD::System::Impl*>(user), stream, len);
}

// One block of the mixer; a block it could not make room for is silence, and the clock moves on: no
// exception reaches the output's thread.
void MixBlock(FMOD::System::Impl& sys, float* out, unsigned frames)
{
    const uint64_t clock0 = sys.clock.load();
    const auto started = std::chrono::steady_clock::now();
    // Mix allocates when its buffers must grow, so it runs inside Guarded and a failure becomes a
    // result code.
    const FMOD_RESULT mixed = Guarded([&]() {
        sys.Mix(out, frames);
        return FMOD_OK;
    });
    // The share of the block's own duration its mixing took.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A block of 1024 frames at 48000 Hz lasts 21.3 ms, so mixing it in 2.13 ms is stored as 10
    // percent.
    if (frames > 0 && sys.rate > 0)
        sys.cpuUsage.store(float(100.0 * seconds * double(sys.rate) / double(frames)), std::memory_order_relaxed);
    if (mixed != FMOD_OK)
    {
        std::fill(out, out + size_t(frames) * 2, 0.0f);
        // Mix stores the new clock as its last step, so after a failure it still holds the old
        // value and must be moved here. Otherwise channels with a set start or end would fall
        // behind real time.
        sys.clock.store(clock0 + frames);
    }
}
} // namespace

// Fills a device buffer of interleaved 16-bit stereo, which is 4 bytes a frame. The buffer is
// cleared before anything can fail, so each early return leaves silence.
void audiokit::FillDevice(FMOD::System::Impl& sys, unsigned char* stream, int bytes)
{
    const unsigned frames = bytes > 0 ? unsigned(bytes) / 4 : 0;
    std::memset(stream, 0, bytes > 0 ? size_t(bytes) : 0);
    Guard guard(sys.lock);
    // A device may ask for more than a buffer (SDL can grant another period than the one asked for):
    // units are handed blocks of the length they were told, one after another.
    const unsigned block = sys.bufferLength;
    const FMOD_RESULT room = Guarded([&]() {
        if (sys.scratch.size() < size_t(block) * 2)
            sys.scratch.resize(size_t(block) * 2);
        return FMOD_OK;
    });
    if (room != FMOD_OK)
        return;
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    for (unsigned done = 0; done < frames;)
    {
        const unsigned n = std::min(block, frames - done);
        MixBlock(sys, sys.scratch.data(), n);
        for (unsigned i = 0; i < n * 2; ++i)
        {
            const float v = sys.scratch[i] * 32767.0f;
            // The limits are tested on the float, before the conversion, because converting an
            // out-of-range float to an integer is undefined. A sample of 1.5 becomes 49150.5 and
            // is written as 32767.
            out[size_t(done) * 2 + i] = int16_t(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int(std::lrint(v)));
        }
        done += n;
    }
}

// ---------------------------------------------------------------------------------------------------
// The mixer.

void FMOD::System::Impl::PickVirtualVoices()
{
    // The most important voices are heard: lower priority values first, then the louder ones.
    KitVector<FMOD::Channel::Impl*> playing;
    for (FMOD::Channel* c : channels)
        if (c->m_Impl->inUse && !c->m_Impl->endPending)
        {
            c->m_Impl->isVirtual = false;
            playing.push_back(c->m_Impl);
        }
    if (int(playing.size()) <= softwareChannels)
        return;
    // The sort is stable, so voices equal in priority and loudness keep their slot order and do
    // not swap places from one block to the next.
    std::stable_sort(playing.begin(), playing.end(), [](const FMOD::Channel::Impl* a, const FMOD::Channel::Impl* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->lastAudibility > b->lastAudibility;
    });
    for (size_t i = size_t(softwareChannels); i < playing.size(); ++i)
        playing[i]->isVirtual = true;
}

// Processes one stereo block in place. A bypassed or inactive unit leaves the block as it is, so
// the signal passes through, and a head is skipped because it has no processing of its own.
void FMOD::System::Impl::RunUnit(FMOD::DSP::Impl& dsp, float* buffer, unsigned frames)
{
    if (dsp.bypass || !dsp.active || dsp.isHead)
        return;
    const float frameRate = float(rate);
    switch (dsp.type)
    {
    case FMOD_DSP_TYPE_LOWPASS:
    case FMOD_DSP_TYPE_HIGHPASS:
    {
        // Kept just below half the output rate, 23520 Hz at 48000, since the filter formulas break
        // down at or above that frequency.
        const float cutoff = std::min(std::max(dsp.params[0], 1.0f), frameRate * 0.49f);
        const float q = std::max(dsp.params[1], 0.1f);
        const float w = 2.0f * float(M_PI) * cutoff / frameRate;
        // The coefficients are computed again for each block, so a changed parameter takes effect
        // at the next block while the history in `z` carries on without a gap.
        const float alpha = std::sin(w) / (2.0f * q);
        const float cosw = std::cos(w);
        const bool low = dsp.type == FMOD_DSP_TYPE_LOWPASS;
        // Each coefficient is divided by 1 + alpha here, which leaves the loop without a division.
        // The third feed-forward coefficient equals the first for both filter kinds, so `b0`
        // serves for both.
        const float b0 = (low ? (1 - cosw) / 2 : (1 + cosw) / 2) / (1 + alpha);
        const float b1 = (low ? 1 - cosw : -(1 + cosw)) / (1 + alpha);
        const float a1 = -2 * cosw / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
        // Two stages give the steeper slope a cut-off unit is expected to have; transposed direct
        // form II per channel.
        for (int stage = 0; stage < 2; ++stage)
            for (int c = 0; c < 2; ++c)
            {
                // Each stage keeps two floats per channel: left uses entries 0 and 1, right uses 2
                // and 3.
                float* z = &dsp.z[stage][c * 2];
                for (unsigned i = 0; i < frames; ++i)
                {
                    const float x = buffer[i * 2 + unsigned(c)];
                    const float y = b0 * x + z[0];
                    z[0] = b1 * x - a1 * y + z[1];
                    z[1] = b0 * x - a2 * y;
                    buffer[i * 2 + unsigned(c)] = y;
                }
            }
        break;
    }
    case FMOD_DSP_TYPE_ECHO:
    {
        // The unit's delay range is 1 ms to 5 s: a larger stored delay would allocate on the mixer thread without bound.
        const size_t delay = size_t(std::min(5000.0f, std::max(1.0f, dsp.params[FMOD_DSP_ECHO_DELAY])) * frameRate / 1000.0f);
        // A new delay time replaces the line and drops the echoes in it. At 48000 Hz, 500 ms is
        // 24000 frames or 48000 floats, and another value starts again from silence.
        if (dsp.echo.size() != delay * 2)
        {
            dsp.echo.assign(delay * 2, 0.0f);
            dsp.echoPosition = 0;
        }
        const float decay = dsp.params[FMOD_DSP_ECHO_DECAYRATIO];
        const float dry = dsp.params[FMOD_DSP_ECHO_DRYMIX];
        const float wet = dsp.params[FMOD_DSP_ECHO_WETMIX];
        for (unsigned i = 0; i < frames; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                float& line = dsp.echo[dsp.echoPosition * 2 + size_t(c)];
                const float in = buffer[i * 2 + unsigned(c)];
                const float delayed = line;
                // What goes back into the line is the input plus the decayed old echo. With a
                // decay of 0.5 a single click returns at 1, 0.5 and 0.25 of its level, before the
                // wet mix is applied.
                line = in + delayed * decay;
                buffer[i * 2 + unsigned(c)] = in * dry + delayed * wet;
            }
            // Moved once per frame, after both channels have used the same cell position.
            dsp.echoPosition = (dsp.echoPosition + 1) % delay;
        }
        break;
    }
    case FMOD_DSP_TYPE_CHORUS:
    {
        // Three taps on one modulated delay line per channel, their modulations a third of a cycle apart.
        const size_t size = dsp.chorus.size() / 2;
        // The line exists only for units made as a chorus, so this also covers an empty line, on
        // which the remainders below would divide by zero.
        if (size < 4)
            break;
        const float dry = dsp.params[0];
        const float wet[3] = {dsp.params[1], dsp.params[2], dsp.params[3]};
        // Milliseconds become frames: 40 ms at 48000 Hz is 1920. A depth of 1 swings the delay
        // between none and twice the base.
        const double base = double(std::min(std::max(dsp.params[4], 0.1f), 100.0f)) * frameRate / 1000.0;
        const double depth = std::min(std::max(dsp.params[6], 0.0f), 1.0f);
        const double step = 2.0 * M_PI * double(std::min(std::max(dsp.params[5], 0.0f), 20.0f)) / frameRate;
        const float feedback = std::min(std::max(dsp.params[7], 0.0f), 0.95f);
        for (unsigned i = 0; i < frames; ++i)
        {
            float taps[2] = {0.0f, 0.0f};
            for (int k = 0; k < 3; ++k)
            {
                // Capped two frames short of the line's length, so that the tap and its neighbour
                // both stay inside the line.
                const double delay = std::min(base * (1.0 + depth * std::sin(dsp.chorusPhase + double(k) * 2.0 * M_PI / 3.0)), double(size - 2));
                // Adding the size keeps the position positive before it is cut to a whole number;
                // the remainder then wraps it into the line.
                const double at = double(dsp.chorusPosition + size) - delay;
                const size_t whole = size_t(at);
                const float t = float(at - double(whole));
                for (int c = 0; c < 2; ++c)
                {
                    const float a = dsp.chorus[(whole % size) * 2 + size_t(c)];
                    const float b = dsp.chorus[((whole + 1) % size) * 2 + size_t(c)];
                    taps[c] += wet[k] * (a + (b - a) * t);
                }
            }
            for (int c = 0; c < 2; ++c)
            {
                const float in = buffer[i * 2 + unsigned(c)];
                dsp.chorus[dsp.chorusPosition * 2 + size_t(c)] = in + feedback * taps[c];
                buffer[i * 2 + unsigned(c)] = in * dry + taps[c];
            }
            dsp.chorusPosition = (dsp.chorusPosition + 1) % size;
            // Kept within one turn, so that the phase does not grow and lose precision in a long
            // session.
            dsp.chorusPhase = std::fmod(dsp.chorusPhase + step, 2.0 * M_PI);
        }
        break;
    }
    case FMOD_DSP_TYPE_SFXREVERB:
    {
        if (dsp.reverb == nullptr)
            break;
        // Levels in millibels, times in seconds; clamped before they become whole numbers.
        auto level = [&](int index, float hi) { return int(std::min(std::max(dsp.params[index], -10000.0f), hi)); };
        FMOD_REVERB_PROPERTIES p = {};
        p.Room = level(1, 0.0f);
        p.RoomHF = level(2, 0.0f);
        p.DecayTime = dsp.params[3];
        p.DecayHFRatio = dsp.params[4];
        p.Reflections = level(5, 1000.0f);
        p.ReflectionsDelay = dsp.params[6];
        p.Reverb = level(7, 2000.0f);
        p.ReverbDelay = dsp.params[8];
        p.Diffusion = dsp.params[9];
        p.Density = dsp.params[10];
        p.HFReference = dsp.params[11];
        p.RoomLF = level(12, 0.0f);
        p.LFReference = dsp.params[13];
        if (dsp.dry.size() < size_t(frames) * 2)
            dsp.dry.resize(size_t(frames) * 2);
        // The reverb is fed from this copy, taken before the dry level is applied. A dry level of
        // -10000 therefore leaves almost only the reverb and does not starve it.
        std::copy(buffer, buffer + frames * 2, dsp.dry.begin());
        const float dryGain = std::pow(10.0f, float(level(0, 0.0f)) / 2000.0f);
        for (unsigned i = 0; i < frames * 2; ++i)
            buffer[i] *= dryGain;
        dsp.reverb->Process(dsp.dry.data(), buffer, frames, 1.0f, p);
        break;
    }
    case FMOD_DSP_TYPE_DISTORTION:
    {
        // Stays below 1 so that the division on the next line never has a zero divisor; at 0.999
        // `k` is already 1998.
        const float level = std::min(dsp.params[0], 0.999f);
        const float k = 2.0f * level / (1.0f - level);
        for (unsigned i = 0; i < frames * 2; ++i)
            buffer[i] = (1.0f + k) * buffer[i] / (1.0f + k * std::fabs(buffer[i]));
        break;
    }
    case FMOD_DSP_TYPE_UNKNOWN:
        // A unit made from a caller's description. Its callback runs on the mixer, under the
        // system's lock, with two channels in and two out; a unit without a read callback passes
        // the signal through.
        if (dsp.description.read != nullptr && dsp.description.inplace)
            dsp.description.read(&dsp.state, buffer, buffer, frames, 2, 2);
        else if (dsp.description.read != nullptr)
        {
            // The unit reads a copy and writes the block; the copy's buffer is kept between blocks.
            if (unitInput.size() < size_t(frames) * 2)
                unitInput.resize(size_t(frames) * 2);
            std::copy(buffer, buffer + frames * 2, unitInput.begin());
            dsp.description.read(&dsp.state, unitInput.data(), buffer, frames, 2, 2);
        }
        break;
    default:
        break;
    }
}

namespace
{
#if defined(__SSE2__)
// A group's children are added into it at every block: eight values a step where the processor has
// 256-bit vectors, the same multiply and add for each value.
__attribute__((target("avx"))) size_t AddScaledWide(float* out, const float* in, size_t n, float gain)
{
    size_t s = 0;
    const __m256 g = _mm256_set1_ps(gain);
    for (; s + 8 <= n; s += 8)
        _mm256_storeu_ps(out + s, _mm256_add_ps(_mm256_loadu_ps(out + s), _mm256_mul_ps(_mm256_loadu_ps(in + s), g)));
    return s;
}
#endif

// out += in * gain over separate buffers, four values a step where the processor has vectors.
void AddScaled(float* out, const float* in, size_t n, float gain)
{
    size_t s = 0;
#if defined(__SSE2__)
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool wide = __builtin_cpu_supports("avx");
    if (wide)
        s = AddScaledWide(out, in, n, gain);
    const __m128 g = _mm_set1_ps(gain);
    for (; s + 4 <= n; s += 4)
        _mm_storeu_ps(out + s, _mm_add_ps(_mm_loadu_ps(out + s), _mm_mul_ps(_mm_loadu_ps(in + s), g)));
#endif
    for (; s < n; ++s)
        out[s] += in[s] * gain;
}

// buffer *= gain, four values a step where the processor has vectors; nothing to do for a gain of 1.
void Scale(float* buffer, size_t n, float gain)
{
    if (gain == 1.0f)
        return;
    size_t s = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; s + 4 <= n; s += 4)
        _mm_storeu_ps(buffer + s, _mm_mul_ps(_mm_loadu_ps(buffer + s), g));
#endif
    for (; s < n; ++s)
        buffer[s] *= gain;
}

// A missing connection counts as an unchanged signal.
float ConnectionMix(const FMOD::DSPConnection* c)
{
    return c != nullptr ? c->m_Impl->mix : 1.0f;
}
bool AroundConnected(const FMOD::DSP::Impl& unit)
{
    return unit.around != nullptr && unit.around->m_Impl->connected;
}
} // namespace

// The head's mix through the units in order. Each connection's mix scales what it carries; a path
// around a unit carries the output before that unit into the one after it.
void FMOD::System::Impl::RunChain(FMOD::ChannelGroup::Impl& g, float* buffer, unsigned frames)
{
    const size_t n = g.dsps.size();
    if (n == 0 || g.head == nullptr)
        return;
    const size_t samples = size_t(frames) * 2;
    for (KitVector<float>& s : aroundScratch)
        if (s.size() < samples)
            s.resize(samples);
    // Two buffers are needed as one round may use both: `pending` holds the path that ends at this
    // unit, while `taken` receives the one for the next unit. If a path leads around A into B,
    // round 0 saves the head's mix and round 1 adds it to A's output.
    float* pending = aroundScratch[0].data(); // the path into the current unit, when it has one
    float* taken = aroundScratch[1].data();
    FMOD::DSP::Impl* previous = g.head->m_Impl;
    for (size_t i = 0; i <= n; ++i)
    {
        FMOD::DSP::Impl& unit = i < n ? *g.dsps[i]->m_Impl : *g.head->m_Impl;
        // The unit after this one takes this unit's input around it.
        FMOD::DSP::Impl* next = i + 1 < n ? g.dsps[i + 1]->m_Impl : (i < n ? g.head->m_Impl : nullptr);
        const bool keep = next != nullptr && AroundConnected(*next);
        // Saved before the scaling below, so the previous unit's output mix does not touch what
        // goes around; that path has a mix of its own.
        if (keep)
            std::copy(buffer, buffer + samples, taken);
        Scale(buffer, samples, ConnectionMix(previous->output));
        if (AroundConnected(unit))
            AddScaled(buffer, pending, samples, unit.around->m_Impl->mix);
        if (i == n)
            break;
        RunUnit(unit, buffer, frames);
        std::swap(pending, taken);
        previous = &unit;
    }
}

// Adds one channel's share of the block to `out`, and to the reverb send if there is one. It works
// out the delays, the gains and the send first, then takes frames from a unit or a sound. An end
// is only marked, as callbacks must not run on the mixer. A paused channel returns before anything
// moves, so it goes on later from the same frame.
void FMOD::System::Impl::MixChannel(FMOD::Channel::Impl& ch, float* out, unsigned frames, uint64_t clock0, bool paused)
{
    if (!ch.inUse || ch.endPending || ch.paused || paused)
        return;
    unsigned first = 0, last = frames;
    // A start inside the block leaves the frames before it untouched. With the clock at 1000 and
    // blocks of 1024, a start of 1500 begins at frame 500 and a start of 2024 or later waits for
    // another block.
    if (ch.delayStart > clock0)
    {
        if (ch.delayStart >= clock0 + frames)
            return;
        first = unsigned(ch.delayStart - clock0);
    }
    bool endsHere = false;
    if (ch.delayEnd != 0 && ch.delayEnd < clock0 + frames)
    {
        // An end that already lies behind the clock gives 0, so nothing is mixed and the channel
        // is only marked as ended. An end equal to the block's last boundary is left to the next
        // block.
        last = ch.delayEnd > clock0 ? unsigned(ch.delayEnd - clock0) : 0;
        endsHere = true;
    }
    // Gains: volume, the 2D pan, and for 3D channels the rolloff callback's attenuation and the
    // direction to the listener, blended by the pan level.
    float gain = ch.mute ? 0.0f : ch.volume;
    float pan = ch.pan;
    if ((ch.mode & FMOD_3D) != 0)
    {
        const FMOD_VECTOR rel = {ch.position.x - listenerPos.x, ch.position.y - listenerPos.y, ch.position.z - listenerPos.z};
        const float distance = std::sqrt(Dot(rel, rel));
        const float attenuation = ch.attenuation;
        // Up cross forward points to the listener's right: with up (0,1,0) and forward (0,0,1) it
        // is (1,0,0), so a source at positive x pans right.
        const FMOD_VECTOR right = Cross(listenerUp, listenerForward);
        const float rightLength = std::sqrt(Dot(right, right));
        // The cosine between the source's direction and the right vector, from -1 to 1. A source
        // exactly at the listener, or a listener whose vectors are parallel, has no direction and
        // is centred.
        float pan3D = distance > 0.0f && rightLength > 0.0f ? Dot(rel, right) / (distance * rightLength) : 0.0f;
        // A spread of 180 degrees or more removes the direction; 90 degrees halves it.
        pan3D *= 1.0f - std::min(std::max(ch.spread, 0.0f), 180.0f) / 180.0f;
        const float level = std::min(std::max(ch.panLevel, 0.0f), 1.0f);
        // A pan level of 0 ignores the distance and 1 applies it in full. At 0.5 with an
        // attenuation of 0.2 the gain is multiplied by 0.6.
        gain *= (1.0f - level) + level * attenuation;
        pan = (1.0f - level) * pan + level * pan3D;
    }
    pan = std::min(std::max(pan, -1.0f), 1.0f);
    // Panning only lowers the far side. A pan of 0.5 gives half gain on the left and full gain on
    // the right, and the centre leaves both at full gain.
    const float left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    const float rightGain = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    // Stored for virtual channels too, so that a voice that gets louder can win back its place in
    // the next block.
    ch.lastAudibility = gain;
    // The reverb send: the channel's Room level under its groups' volumes.
    float send = 0.0f;
    if (reverbSend != nullptr && ch.reverb.Room > -10000)
    {
        // The channel's Room is in hundredths of a decibel: -2000 sends a tenth. Values above 0
        // count as 0.
        send = std::pow(10.0f, float(std::min(ch.reverb.Room, 0)) / 2000.0f);
        // The send skips the groups' buffers, so their volumes and mutes are applied here by hand.
        // The master's volume is left out because the reverb is added inside the master group, and
        // Mix scales the whole afterwards.
        for (FMOD::ChannelGroup* g = ch.group; g != nullptr && send > 0.0f; g = g->m_Impl->parent)
            send *= g->m_Impl->mute ? 0.0f : (g->m_Impl->isMaster ? 1.0f : g->m_Impl->volume);
    }

    if (ch.dsp != nullptr)
    {
        // A unit as a source: it fills silence, and what it writes is mixed like a sound.
        const unsigned n = last > first ? last - first : 0;
        KitVector<float> block(size_t(n) * 2, 0.0f);
        KitVector<float> silence(size_t(n) * 2, 0.0f);
        FMOD::DSP::Impl& unit = *ch.dsp->m_Impl;
        // Read even when the channel is virtual, so that the unit's own state moves on as if it
        // were heard. A bypassed unit gives silence here, as it has no input to pass through.
        if (!unit.bypass && unit.description.read != nullptr && n > 0)
            unit.description.read(&unit.state, silence.data(), block.data(), n, 2, 2);
        if (!ch.isVirtual)
            for (unsigned i = 0; i < n; ++i)
            {
                out[(first + i) * 2] += block[i * 2] * left;
                out[(first + i) * 2 + 1] += block[i * 2 + 1] * rightGain;
            }
        if (endsHere)
            ch.endPending = true;
        return;
    }
    // A failed stream's channels end, as at its end.
    if (ch.sound != nullptr && ch.sound->m_Impl->streamFailed)
    {
        ch.endPending = true;
        return;
    }
    if (ch.sound == nullptr || ch.sound->m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return;
    FMOD::Sound::Impl& sound = *ch.sound->m_Impl;
    const DecodedSound& data = sound.decoded;
    const size_t length = sound.Frames();
    if (length == 0)
    {
        // An empty sound ends at once. The limits below subtract 1 from the length and need at
        // least one frame.
        ch.endPending = true;
        return;
    }
    const int srcChannels = data.channels;
    const bool loop = (ch.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    // The groups' pitches scale the channel's own frequency.
    double pitch = 1.0;
    for (FMOD::ChannelGroup* g = ch.group; g != nullptr; g = g->m_Impl->parent)
        pitch *= double(g->m_Impl->pitch);
    const bool stream = sound.IsStream();
    // A negative frequency plays a stored sound backwards; a stream is read in order only, so it plays
    // forwards at the frequency's size.
    double step = double(ch.frequency) * pitch / double(rate);
    if (stream)
        step = std::fabs(step);
    const bool reverse = step < 0.0;
    // A looping channel turns back after the loop's last frame, to its first.
    const size_t end = loop ? std::min(sound.loopEnd, length - 1) + 1 : length;
    // At most the last played frame, so the loop holds at least one frame and its length can be a
    // divisor below.
    const size_t loopStart = std::min(sound.loopStart, end - 1);
    // Backwards from the start: from the last frame it plays.
    if (reverse && !ch.mixed && ch.cursor == 0.0)
        ch.cursor = double(end - 1);
    for (unsigned i = first; i < last; ++i)
    {
        if (reverse)
        {
            // Backwards past the loop's first frame, to its last; past the sound's first frame, the end.
            const double floor = loop ? double(loopStart) : 0.0;
            if (ch.cursor < floor)
            {
                if (loop && ch.loopCount != 0)
                {
                    // Keeps the fraction by which the cursor passed the loop's start. For a loop
                    // from 100 to 999, a cursor of 99.5 goes to 999.5.
                    ch.cursor = double(end) - std::fmod(floor - ch.cursor, double(end - loopStart));
                    if (ch.loopCount > 0)
                        --ch.loopCount;
                }
                else
                {
                    ch.endPending = true;
                    return;
                }
            }
        }
        else if (ch.cursor >= double(end))
        {
            if (loop && ch.loopCount != 0)
            {
                // Keeps the overshoot, so a loop does not drift in pitch: with a start of 100 and
                // an end of 1000, 1000.5 becomes 100.5. The remainder also covers a step longer
                // than the loop itself.
                ch.cursor = double(loopStart) + std::fmod(ch.cursor - double(end), double(end - loopStart));
                if (ch.loopCount > 0)
                    --ch.loopCount;
                // A stream's window has to follow the cursor back to the loop's start, since its
                // windows are otherwise read forwards only.
                if (stream && !sound.SeekStream(ch.sound, size_t(ch.cursor)))
                {
                    ch.endPending = true;
                    return;
                }
            }
            else
            {
                ch.endPending = true;
                return;
            }
        }
        // Frames well inside a stored sound, each with a following frame: one run without tests.
        if (!stream && !ch.isVirtual && send <= 0.0f && step > 0.0 && end > 1)
        {
            const double ahead = (double(end) - 1.0 - ch.cursor) / step;
            // Counts the frames that surely have a next frame to interpolate with. With an end of
            // 1000, a cursor of 990 and a step of 2, `ahead` is 4.5 and the run is 4 frames: 990,
            // 992, 994 and 996. The last frames before the end go through the slower path.
            const unsigned run = ahead > 1.0 ? unsigned(std::min(double(last - i), std::ceil(ahead) - 1.0)) : 0;
            if (run > 0)
            {
                MixRun(data.samples.data(), srcChannels, end, step, run, ch.cursor, out + size_t(i) * 2, left, rightGain);
                // The loop's own increment adds the remaining one.
                i += run - 1;
                continue;
            }
        }
        // A stream's frames are read in order: every window is read, even under a higher pitch.
        while (stream && size_t(ch.cursor) >= sound.windowStart + sound.windowFrames)
            if (!sound.ReadStreamWindow(ch.sound))
                break;
        if (sound.streamFailed)
        {
            ch.endPending = true;
            return;
        }
        const size_t held = stream ? sound.windowFrames : end;
        if (!ch.isVirtual && held > 0)
        {
            const float* samples = data.samples.data();
            const size_t base = stream ? sound.windowStart : 0;
            // The cursor counts from the start of the sound, the buffer from the start of the
            // window: with a window at 4096, a cursor of 4100.25 reads index 4 with a weight of
            // 0.25 for its neighbour.
            const size_t index = std::min(size_t(ch.cursor) - std::min(base, size_t(ch.cursor)), held - 1);
            const float t = float(ch.cursor - double(size_t(ch.cursor)));
            // A looped stored sound blends its last frame into the loop's first one, which avoids
            // a click. A stream holds its window's last frame, since the next window is not loaded
            // yet.
            const size_t next = index + 1 < held ? index + 1 : (loop && !stream ? loopStart : index);
            float l = samples[index * size_t(srcChannels)] * (1.0f - t) + samples[next * size_t(srcChannels)] * t;
            // A mono sound plays the same on both sides; of a sound with more than two channels
            // only the first two are heard.
            float r = l;
            if (srcChannels > 1)
                r = samples[index * size_t(srcChannels) + 1] * (1.0f - t) + samples[next * size_t(srcChannels) + 1] * t;
            out[i * 2] += l * left;
            out[i * 2 + 1] += r * rightGain;
            if (send > 0.0f)
            {
                reverbSend[i * 2] += l * left * send;
                reverbSend[i * 2 + 1] += r * rightGain * send;
            }
        }
        // Moved for virtual channels too, so they keep time with the audible ones.
        ch.cursor += step;
        ch.mixed = true;
    }
    if (endsHere)
        ch.endPending = true;
}

// Mixes a group and all below it into `out`, which is overwritten. Channels come first, then the
// child groups through their own buffers, then the reverb in the master, then the chain. A pause
// is handed down to the children, but the chain still runs, so echoes and reverbs ring out while a
// group is paused.
void FMOD::System::Impl::MixGroup(FMOD::ChannelGroup* group, float* out, unsigned frames, uint64_t clock0, bool paused, size_t depth)
{
    FMOD::ChannelGroup::Impl& g = *group->m_Impl;
    const bool groupPaused = paused || g.paused;
    std::fill(out, out + frames * 2, 0.0f);
    // An inactive head leaves silence and also skips the channels and children, so their sounds
    // stand still until it is active again.
    if (g.head != nullptr && !g.head->m_Impl->active)
        return;
    // The channel list may shrink under a notice-free stop; copy the pointers first.
    for (size_t i = 0; i < g.channels.size(); ++i)
        MixChannel(*g.channels[i]->m_Impl, out, frames, clock0, groupPaused);
    // One buffer per depth: a deeper level's growth never moves the buffers above it.
    if (groupScratch.size() <= depth)
        groupScratch.resize(depth + 1);
    if (groupScratch[depth].size() < size_t(frames) * 2)
        groupScratch[depth].resize(size_t(frames) * 2);
    for (size_t i = 0; i < g.children.size(); ++i)
    {
        FMOD::ChannelGroup* child = g.children[i];
        // Fetched again in each round, after the recursive call may have made the list of buffers
        // longer.
        float* tmp = groupScratch[depth].data();
        MixGroup(child, tmp, frames, clock0, groupPaused, depth + 1);
        // The child's own volume and mute take effect here, after its units have run.
        AddScaled(out, tmp, size_t(frames) * 2, child->m_Impl->mute ? 0.0f : child->m_Impl->volume);
    }
    // The reverb joins the master group before its units, so that they shape it too; its tail rings
    // on after the sends stop, in the character last heard.
    if (g.isMaster && reverbs3D && hasLastReverb)
        reverb.Process(reverb.send.data(), out, frames, reverbWeight, lastReverb);
    RunChain(g, out, frames);
    const size_t kept = g.history.size() / 2;
    for (unsigned f = 0; kept > 0 && f < frames; ++f)
    {
        // The copy is taken after the units and before the group's own volume, so getWaveData and
        // getSpectrum do not change when the volume does. Without a ring `kept` is 0 and nothing
        // is stored.
        g.history[g.historyAt * 2] = out[f * 2];
        g.history[g.historyAt * 2 + 1] = out[f * 2 + 1];
        g.historyAt = (g.historyAt + 1) % kept;
    }
}

// Mixes one block and moves the clock. The clock is stored last, so that the whole block is
// measured against the same start value.
void FMOD::System::Impl::Mix(float* out, unsigned frames)
{
    const uint64_t clock0 = clock.load();
    if (master == nullptr)
    {
        std::fill(out, out + frames * 2, 0.0f);
    }
    else
    {
        PickVirtualVoices();
        // The listener hears the reverb it is nearest to the inside of: fully within the minimum
        // distance, fading out to nothing at the maximum.
        const FMOD::Reverb::Impl* heard = nullptr;
        float weight = 0.0f;
        for (FMOD::Reverb* r : reverbs)
        {
            const FMOD::Reverb::Impl& z = *r->m_Impl;
            if (!z.active)
                continue;
            const FMOD_VECTOR d = {listenerPos.x - z.position.x, listenerPos.y - z.position.y, listenerPos.z - z.position.z};
            const float distance = std::sqrt(Dot(d, d));
            // With a minimum of 10 and a maximum of 30, a listener at 20 gets 0.5. The division is
            // reached only when the distance lies strictly between the two, so its divisor is not
            // zero.
            const float w = distance <= z.minDistance ? 1.0f
                            : distance >= z.maxDistance ? 0.0f
                                                        : (z.maxDistance - distance) / (z.maxDistance - z.minDistance);
            // The strongest zone wins alone and zones are not blended. On a tie the one made first
            // stays, and a weight of 0 is never heard.
            if (w > weight)
            {
                weight = w;
                heard = &z;
            }
        }
        reverbWeight = weight;
        if (heard != nullptr)
        {
            lastReverb = heard->properties;
            hasLastReverb = true;
        }
        // Depends on whether zones exist, not on whether one is heard. A zone that is switched off
        // or left keeps its tail, while releasing the last zone ends the tail at once.
        reverbs3D = !reverbs.empty();
        if (reverbs3D)
        {
            if (reverb.send.size() < size_t(frames) * 2)
                reverb.send.resize(size_t(frames) * 2);
            std::fill(reverb.send.begin(), reverb.send.begin() + frames * 2, 0.0f);
            reverbSend = heard != nullptr ? reverb.send.data() : nullptr;
        }
        MixGroup(master, out, frames, clock0, false, 0);
        reverbSend = nullptr;
        Scale(out, size_t(frames) * 2, master->m_Impl->mute ? 0.0f : master->m_Impl->volume);
    }
    clock.store(clock0 + frames);
}

// Starts what will call the mixer: the SDL device, or a thread for the silent output. Other output
// types start nothing and still succeed; the non-realtime one is driven by renderOffline. init
// calls it last and under the lock, so the first block waits until the system is complete.
FMOD_RESULT FMOD::System::Impl::StartOutput()
{
    if (activeOutput == FMOD_OUTPUTTYPE_SDL)
    {
        SDL_AudioSpec want;
        SDL_AudioSpec have;
        std::memset(&want, 0, sizeof(want));
        std::memset(&have, 0, sizeof(have));
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = Uint16(bufferLength);
        want.callback = &SdlCallback;
        want.userdata = this;
        // With an obtained spec given, SDL may open the device in another format than asked.
        // FillDevice writes 16-bit stereo only, so anything else is closed again and refused.
        if (SDL_OpenAudio(&want, &have) != 0 || have.channels != 2 || have.format != AUDIO_S16SYS)
        {
            if (SDL_GetAudioStatus() != SDL_AUDIO_STOPPED)
                SDL_CloseAudio();
            return FMOD_ERR_OUTPUT_INIT;
        }
        // Later steps and delays must use the device's real rate, or sounds would play at the
        // wrong pitch.
        rate = have.freq;
        sdlOpened = true;
        // SDL opens a device paused; this makes it start to ask for blocks.
        SDL_PauseAudio(0);
        return FMOD_OK;
    }
    if (activeOutput == FMOD_OUTPUTTYPE_NOSOUND)
    {
        // Real time without a device: one buffer per buffer period on a thread of our own.
        // Its block is made here, where a refused one is the caller's error.
        KitVector<float> block(size_t(bufferLength) * 2);
        // Set before the thread starts, since the thread leaves its loop as soon as it reads
        // false.
        silentRunning = true;
        silentThread = std::thread([this, block = std::move(block)]() mutable {
            const auto period = std::chrono::duration<double>(double(bufferLength) / double(rate));
            auto next = std::chrono::steady_clock::now();
            while (silentRunning.load())
            {
                {
                    // Held for the mixing only and given up before the sleep, so callers are not
                    // shut out for the whole period.
                    Guard guard(lock);
                    MixBlock(*this, block.data(), bufferLength);
                }
                // The wake-up time is counted from the one before and not from now, so late
                // wake-ups do not add up. 1024 frames at 48000 Hz give a period of 21.33 ms.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                std::this_thread::sleep_until(next);
            }
        });
    }
    return FMOD_OK;
}

// Must not be called with the lock held while the silent thread runs: that thread needs the lock
// to finish its block, and the join would wait for ever. Calling it with no output started does
// nothing.
void FMOD::System::Impl::StopOutput()
{
    if (sdlOpened)
    {
        SDL_CloseAudio();
        sdlOpened = false;
    }
    if (silentThread.joinable())
    {
        silentRunning = false;
        silentThread.join();
    }
}

namespace
{
// A stored stream's bytes: the resource's range of its file, read through the file callbacks (or
// plainly without them) while the stream plays.
class FileSource : public ByteSource
{
public:
    ~FileSource() override
    {
        if (m_File != nullptr)
            std::fclose(m_File);
        if (m_Opened && m_Close != nullptr)
            m_Close(m_Handle, m_User);
    }
    // Opens the file and narrows it to one resource in it. A length of 0 means everything after
    // the offset: a file of 1000 bytes with an offset of 200 gives 800 bytes, while a length of
    // 900 there is refused as end of file. On a failure the destructor closes whatever was opened.
    FMOD_RESULT Open(const char* name, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                     FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek)
    {
        const unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
        size_t fileSize = 0;
        // Both callbacks are needed to read through them; with only one the name is opened as a
        // plain file.
        if (open == nullptr || read == nullptr)
        {
            if (name == nullptr)
                return FMOD_ERR_INVALID_PARAM;
            m_File = std::fopen(name, "rb");
            if (m_File == nullptr)
                return FMOD_ERR_FILE_NOTFOUND;
            std::fseek(m_File, 0, SEEK_END);
            const long size = std::ftell(m_File);
            if (size < 0)
                return FMOD_ERR_FILE_BAD;
            fileSize = size_t(size);
        }
        else
        {
            m_Close = close;
            m_Read = read;
            m_Seek = seek;
            m_User = exinfo != nullptr ? exinfo->userdata : nullptr;
            unsigned size = 0;
            // The user pointer is passed by address, so the open callback can replace it. The
            // value it leaves is the one the later calls get.
            const FMOD_RESULT result = open(name, 0, &size, &m_Handle, &m_User);
            if (result != FMOD_OK)
                return result;
            // Set only after a successful open, so the destructor does not close a handle that was
            // never given out.
            m_Opened = true;
            fileSize = size;
        }
        if (fileSize < offset)
            return FMOD_ERR_FILE_EOF;
        m_Base = offset;
        m_Size = fileSize - offset;
        if (exinfo != nullptr && exinfo->length != 0)
        {
            // The resource runs past the file's end.
            if (exinfo->length > m_Size)
                return FMOD_ERR_FILE_EOF;
            m_Size = exinfo->length;
        }
        return Place(0) ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
    }
    // Never reads past the resource, even if the file goes on, and returns 0 at its end.
    size_t Read(void* out, size_t size) override
    {
        size = std::min(size, m_Size - std::min(m_Position, m_Size));
        if (size == 0)
            return 0;
        size_t got = 0;
        if (m_File != nullptr)
            got = std::fread(out, 1, size, m_File);
        else
        {
            unsigned n = 0;
            const FMOD_RESULT result = m_Read(m_Handle, out, unsigned(size), &n, m_User);
            // A callback may report the end of the file together with the last bytes, so those
            // count. The count is also limited to what was asked, in case the callback reports
            // more.
            got = result == FMOD_OK || result == FMOD_ERR_FILE_EOF ? std::min<size_t>(n, size) : 0;
        }
        m_Position += got;
        return got;
    }
    // The position is relative to the resource's start; one equal to the size is allowed and
    // stands at its end.
    bool Seek(size_t position) override { return position <= m_Size && Place(position); }
    size_t Tell() const override { return m_Position; }
    size_t Size() const override { return m_Size; }

private:
    // Adds the resource's offset and moves the file. Positions that do not fit the seek call's
    // type, 31 bits for plain files and 32 for the callback, fail instead of wrapping. The stored
    // position changes only on success.
    bool Place(size_t position)
    {
        const size_t at = m_Base + position;
        bool placed = false;
        if (m_File != nullptr)
            placed = at <= 0x7FFFFFFFu && std::fseek(m_File, long(at), SEEK_SET) == 0;
        else
            placed = m_Seek != nullptr ? at <= 0xFFFFFFFFu && m_Seek(m_Handle, unsigned(at), m_User) == FMOD_OK : at == m_Position + m_Base;
        if (placed)
            m_Position = position;
        return placed;
    }

    FILE* m_File = nullptr;
    bool m_Opened = false;
    void* m_Handle = nullptr;
    void* m_User = nullptr;
    FMOD_FILE_CLOSECALLBACK m_Close = nullptr;
    FMOD_FILE_READCALLBACK m_Read = nullptr;
    FMOD_FILE_SEEKCALLBACK m_Seek = nullptr;
    size_t m_Base = 0;
    size_t m_Size = 0;
    size_t m_Position = 0;
};
} // namespace

// Opens a file for streaming: a byte source, a decoder over it, then the sound's length and
// window. FMOD_ERR_FORMAT is the one result that Decode does not pass on, as it then reads the
// content whole.
FMOD_RESULT FMOD::System::Impl::OpenStoredStream(const char* name, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound::Impl& sound,
                                                  DecodedSound& out)
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    FileCallbacksFor(exinfo, open, close, read, seek);
    FileSource* source = New<FileSource>();
    if (source == nullptr)
        return FMOD_ERR_MEMORY;
    const FMOD_RESULT opened = source->Open(name, exinfo, open, close, read, seek);
    if (opened != FMOD_OK)
    {
        Delete(source);
        return opened;
    }
    StreamDecoder* decoder = nullptr;
    const FMOD_RESULT result = OpenStreamDecoder(source, &decoder);
    if (result != FMOD_OK)
        return result;
    sound.decoder = decoder;
    // The format goes where the open's caller keeps the sound's decoded record (a background open
    // moves its own record into the sound when done).
    out.channels = decoder->channels;
    out.frequency = decoder->frequency;
    out.bits = decoder->bits;
    out.type = decoder->type;
    out.format = decoder->format;
    sound.streamFrames = decoder->frames;
    const unsigned asked = exinfo != nullptr ? exinfo->decodebuffersize : 0;
    // The caller's window size is used from 1 to 65536 frames; 0 or a larger value gives 16384.
    sound.windowCapacity = asked != 0 && asked <= 65536u ? asked : 16384u;
    sound.ReserveWindow(out);
    return FMOD_OK;
}

// Reads a whole resource into memory, with the same rules for offset and length as a stream's
// source. Fewer bytes than expected are an error, so the caller never decodes a half-filled
// buffer.
FMOD_RESULT FMOD::System::Impl::ReadBytes(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                                         KitVector<unsigned char, FMOD_MEMORY_STREAM_FILE>& bytes)
{
    const unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    FileCallbacksFor(exinfo, open, close, read, seek);
    if (open == nullptr || read == nullptr)
    {
        // Without callbacks the kit reads plain files.
        if (name == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        FILE* file = std::fopen(name, "rb");
        if (file == nullptr)
            return FMOD_ERR_FILE_NOTFOUND;
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        if (size < 0 || unsigned(size) < offset)
        {
            std::fclose(file);
            return FMOD_ERR_FILE_EOF;
        }
        size_t want = size_t(size) - offset;
        if (exinfo != nullptr && exinfo->length != 0)
        {
            if (exinfo->length > want)
            {
                std::fclose(file);
                return FMOD_ERR_FILE_EOF;
            }
            want = exinfo->length;
        }
        bytes.resize(want);
        std::fseek(file, long(offset), SEEK_SET);
        const size_t got = want > 0 ? std::fread(bytes.data(), 1, want, file) : 0;
        std::fclose(file);
        return got == want ? FMOD_OK : FMOD_ERR_FILE_EOF;
    }
    void* handle = nullptr;
    void* user = exinfo != nullptr ? exinfo->userdata : nullptr;
    unsigned fileSize = 0;
    FMOD_RESULT result = open(name, 0, &fileSize, &handle, &user);
    if (result != FMOD_OK)
        return result;
    size_t want = fileSize >= offset ? size_t(fileSize - offset) : 0;
    // From here on failures are only noted in `result` and not returned, so that the single close
    // at the end runs for each handle that was opened.
    if (fileSize < offset)
        result = FMOD_ERR_FILE_EOF;
    else if (exinfo != nullptr && exinfo->length != 0)
    {
        if (exinfo->length > want)
            result = FMOD_ERR_FILE_EOF; // the resource runs past the file's end
        want = exinfo->length;
    }
    if (result == FMOD_OK && offset != 0 && seek != nullptr)
        result = seek(handle, offset, user);
    if (result == FMOD_OK)
    {
        bytes.resize(want);
        unsigned got = 0;
        result = want > 0 ? read(handle, bytes.data(), unsigned(want), &got, user) : FMOD_OK;
        // An end-of-file report is no failure when all the bytes wanted have arrived.
        if (result == FMOD_ERR_FILE_EOF && got == want)
            result = FMOD_OK;
        if (result == FMOD_OK && got != want)
            result = FMOD_ERR_FILE_EOF;
    }
    if (close != nullptr)
        close(handle, user);
    return result;
}

namespace
{
// The most sub-sounds a user sound may have.
const int kMaxSubSounds = 1024;

// Makes a sound without entering it in the system's list. createSound lists its own, while
// sub-sounds stay out of the list and are reached through their parent only.
FMOD::Sound* NewSoundOf(FMOD::System* system, FMOD_MODE mode, void* userdata)
{
    FMOD::Sound* s = NewHandle<FMOD::Sound>();
    if (s == nullptr)
        return nullptr;
    s->m_Impl->system = system;
    s->m_Impl->mode = mode;
    s->m_Impl->userdata = userdata;
    return s;
}

void DeleteSound(FMOD::Sound* s)
{
    Delete(s->m_Impl);
    Delete(s);
}
} // namespace

// Builds a parent with a format but no samples, and the sub-sounds it owns. Either all are made or
// none: at the first failure the ones already made are deleted and the owner stays without any.
FMOD_RESULT FMOD::System::Impl::MakeSubSounds(FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, DecodedSound& out, FMOD::Sound* owner)
{
    if (owner == nullptr || info.numsubsounds < 0 || info.numsubsounds > kMaxSubSounds)
        return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_CREATESTREAM) != 0)
        return FMOD_ERR_UNSUPPORTED;
    // The parent has the format and no frames; each sub-sound is a user sound of its own.
    const FMOD_RESULT format = DecodeRaw(nullptr, 0, info.format, info.numchannels, info.defaultfrequency, out);
    if (format != FMOD_OK)
        return format;
    FMOD_CREATESOUNDEXINFO one = info;
    // Without this each sub-sound would be taken for a parent again and Decode would call back
    // here without end.
    one.numsubsounds = 0;
    // The sub-sounds are decoded within this call, so the flag for background opening must not
    // stay in their mode.
    const FMOD_MODE subMode = mode & ~FMOD_NONBLOCKING;
    KitVector<FMOD::Sound*> made;
    // The room is reserved here, outside the Guarded call, so that adding a finished sub-sound
    // below cannot fail and lose it.
    made.reserve(size_t(info.numsubsounds));
    for (int i = 0; i < info.numsubsounds; ++i)
    {
        FMOD::Sound* sub = NewSoundOf(owner->m_Impl->system, subMode, info.userdata);
        const FMOD_RESULT result =
            sub == nullptr ? FMOD_ERR_MEMORY : Guarded([&]() { return Decode(nullptr, subMode, &one, sub->m_Impl->decoded, sub); });
        if (result != FMOD_OK)
        {
            if (sub != nullptr)
                DeleteSound(sub);
            for (FMOD::Sound* m : made)
                DeleteSound(m);
            return result;
        }
        sub->m_Impl->parent = owner;
        made.push_back(sub);
    }
    owner->m_Impl->subSounds = std::move(made);
    return FMOD_OK;
}

// Chooses how a sound gets its data. The order matters: user sounds first, as they have no file;
// then a stored stream; then bytes in memory or from a file, read as raw samples or recognised by
// content. The format goes into `out`, which for a background open is a record of its own, while a
// stream's decoder or reader goes straight into `owner`.
FMOD_RESULT FMOD::System::Impl::Decode(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, DecodedSound& out,
                                      FMOD::Sound* owner)
{
    if ((mode & FMOD_OPENUSER) != 0)
    {
        if (exinfo == nullptr || exinfo->numchannels <= 0 || exinfo->numchannels > 16 || exinfo->defaultfrequency <= 0)
            return FMOD_ERR_INVALID_PARAM;
        if (exinfo->numsubsounds != 0)
            return MakeSubSounds(mode, *exinfo, out, owner);
        if ((mode & FMOD_CREATESTREAM) != 0 && exinfo->pcmreadcallback != nullptr)
        {
            // Read while it plays: only the format and the length are known now.
            FMOD::Sound::Impl& s = *owner->m_Impl;
            const FMOD_RESULT result = DecodeRaw(nullptr, 0, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
            if (result != FMOD_OK)
                return result;
            const size_t frameBytes = size_t(exinfo->numchannels) * size_t(out.bits / 8);
            // The stated length is in bytes: 176400 bytes of 16-bit stereo are 44100 frames.
            s.streamFrames = exinfo->length / frameBytes;
            const unsigned asked = exinfo->decodebuffersize;
            s.windowCapacity = asked != 0 && asked <= 65536u ? asked : 4096u;
            s.streamFormat = exinfo->format;
            s.pcmRead = exinfo->pcmreadcallback;
            s.pcmSetPos = exinfo->pcmsetposcallback;
            if (s.streamFrames == 0)
                return FMOD_ERR_INVALID_PARAM;
            s.ReserveWindow(out);
            return FMOD_OK;
        }
        KitVector<unsigned char, FMOD_MEMORY_STREAM_FILE> bytes(exinfo->length, 0);
        if (exinfo->pcmreadcallback != nullptr && !bytes.empty())
        {
            // The sound is read whole from its reader, in decode-buffer chunks.
            const uint64_t asked = uint64_t(exinfo->decodebuffersize) * 4u * uint64_t(exinfo->numchannels);
            const unsigned chunk = asked != 0 && asked <= (1u << 24) ? unsigned(asked) : 16384u;
            for (size_t at = 0; at < bytes.size(); at += chunk)
            {
                const unsigned n = unsigned(std::min<size_t>(chunk, bytes.size() - at));
                exinfo->pcmreadcallback(reinterpret_cast<FMOD_SOUND*>(owner), bytes.data() + at, n);
            }
        }
        return DecodeRaw(bytes.data(), bytes.size(), exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
    }
    if (exinfo != nullptr && exinfo->suggestedsoundtype == FMOD_SOUND_TYPE_FSB)
        return FMOD_ERR_FORMAT; // no bank container here: the caller retries by content
    // A stored stream is read from its file as it plays; content the kit does not stream (tracker
    // modules) is decoded whole below.
    if ((mode & FMOD_CREATESTREAM) != 0 && (mode & (FMOD_OPENMEMORY | FMOD_OPENRAW)) == 0 && owner != nullptr)
    {
        const FMOD_RESULT result = OpenStoredStream(name, exinfo, *owner->m_Impl, out);
        if (result != FMOD_ERR_FORMAT)
            return result;
    }
    // Bytes in memory are decoded where they lie; files are read whole first.
    KitVector<unsigned char, FMOD_MEMORY_STREAM_FILE> bytes;
    // For sounds opened from memory the name argument is the data itself; for files the pointer is
    // replaced once the bytes are read.
    const unsigned char* data = reinterpret_cast<const unsigned char*>(name);
    size_t size = 0;
    if ((mode & FMOD_OPENMEMORY) != 0)
    {
        if (exinfo == nullptr || exinfo->length == 0 || name == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        size = exinfo->length;
    }
    else
    {
        const FMOD_RESULT result = ReadBytes(name, mode, exinfo, bytes);
        if (result != FMOD_OK)
            return result;
        data = bytes.data();
        size = bytes.size();
    }
    if ((mode & FMOD_OPENRAW) != 0)
    {
        if (exinfo == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        return DecodeRaw(data, size, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
    }
    return DecodeByContent(data, size, out);
}

// Finds a slot with `inUse` cleared, so a channel that has ended but was not yet reported by
// update is still taken. Null when all are in use; the caller holds the lock.
FMOD::Channel* FMOD::System::Impl::FreeChannel()
{
    for (FMOD::Channel* c : channels)
        if (!c->m_Impl->inUse)
            return c;
    return nullptr;
}

// Returns a slot to the free ones. It leaves its group's list first, while `group` still tells
// which list that is. Volume, cursor and the like keep their old values, since the next play
// resets the whole record.
void FMOD::System::Impl::DetachChannel(FMOD::Channel::Impl& ch)
{
    if (ch.group != nullptr)
        RemoveFrom(ch.group->m_Impl->channels, channels[size_t(ch.index)]);
    ch.group = nullptr;
    ch.inUse = false;
    ch.endPending = false;
    ch.sound = nullptr;
    ch.dsp = nullptr;
    ch.callback = nullptr;
    ch.userdata = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// System.

FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD::System* s = NewHandle<FMOD::System>();
    if (s == nullptr)
        return FMOD_ERR_MEMORY;
    s->m_Impl->self = s;
    *system = s;
    return FMOD_OK;
}

// Ends the system and everything it still owns; the handle is gone afterwards. Sounds are released
// after close, so their release finds no channels left to end.
FMOD_RESULT FMOD::System::release()
{
    close();
    Impl* impl = m_Impl;
    // SDL's audio is shut down only if this system started it, so a host that uses SDL itself
    // keeps it.
    if (impl->sdlInitedByUs)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Each release takes its sound off the list (no copy of it to make).
    while (!impl->sounds.empty())
        impl->sounds.back()->release();
    Delete(impl);
    Delete(this);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setOutput(FMOD_OUTPUTTYPE output)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return FMOD_ERR_INITIALIZED;
    m_Impl->output = output;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = m_Impl->initialized ? m_Impl->activeOutput : m_Impl->output;
    return FMOD_OK;
}

// More than a query: it starts SDL's audio subsystem if nobody has, since the driver can be found
// only that way. init relies on this to choose between a device and the silent output.
FMOD_RESULT FMOD::System::getNumDrivers(int* numdrivers)
{
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->lock);
    // One driver, SDL's, when its audio starts; none otherwise.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !m_Impl->sdlInitedByUs)
        m_Impl->sdlInitedByUs = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    *numdrivers = SDL_WasInit(SDL_INIT_AUDIO) != 0 ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        char driver[32] = "SDL";
        SDL_AudioDriverName(driver, sizeof(driver));
        std::snprintf(name, size_t(namelen), "SDL audio (%s)", driver);
    }
    if (guid != nullptr)
    {
        // The one driver has a fixed identity.
        const FMOD_GUID fixed = {0x0575D10Au, 0x5D1Au, 0x4E55u, {0x80, 0x51, 0x0D, 0x1A, 0x0A, 0x5D, 0x10, 0x01}};
        *guid = fixed;
    }
    return FMOD_OK;
}

// With no driver at all, any id from 0 up is accepted and gets the same fixed answers.
FMOD_RESULT FMOD::System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || (count > 0 && id >= count))
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = 0;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

// Driver 0 is accepted even when none exists, so that a host can pick the default before a silent
// start.
FMOD_RESULT FMOD::System::setDriver(int driver)
{
    int count = 0;
    getNumDrivers(&count);
    return driver == 0 || (driver >= 0 && driver < count) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::System::getDriver(int* driver)
{
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSoftwareChannels(int numsoftwarechannels)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSoftwareChannels(int* numsoftwarechannels)
{
    if (numsoftwarechannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = m_Impl->softwareChannels;
    return FMOD_OK;
}

// Only the sample rate is taken from the arguments; the mixer works in float stereo whatever else
// is asked. Must be called before init, as lines and steps depend on the rate.
FMOD_RESULT FMOD::System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT, int, int, int)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->rate = samplerate;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                            int* resamplemethod, int* bits)
{
    if (samplerate != nullptr)
        *samplerate = m_Impl->rate;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCM16;
    if (numoutputchannels != nullptr)
        *numoutputchannels = m_Impl->outputChannels;
    if (maxinputchannels != nullptr)
        *maxinputchannels = 8;
    if (resamplemethod != nullptr)
        *resamplemethod = 1; // linear
    if (bits != nullptr)
        *bits = 16;
    return FMOD_OK;
}

// Sets the largest block a unit is ever handed. Both FillDevice and renderOffline cut longer
// requests into blocks of this length.
FMOD_RESULT FMOD::System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->bufferLength = bufferlength;
    m_Impl->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    if (bufferlength != nullptr)
        *bufferlength = m_Impl->bufferLength;
    if (numbuffers != nullptr)
        *numbuffers = m_Impl->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                                        FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK, FMOD_FILE_ASYNCCANCELCALLBACK, int)
{
    Guard guard(m_Impl->lock);
    m_Impl->fileOpen = useropen;
    m_Impl->fileClose = userclose;
    m_Impl->fileRead = userread;
    m_Impl->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    Guard guard(m_Impl->lock);
    if (m_Impl->initialized)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode > FMOD_SPEAKERMODE_SRS5_1_MATRIX)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = m_Impl->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    Guard guard(m_Impl->lock);
    m_Impl->systemCallback = callback;
    return FMOD_OK;
}

// Makes all channel slots and the master group, then starts the output. Nothing here may be left
// half done: a failure after `initialized` is set goes through close, which frees whatever exists
// so far.
FMOD_RESULT FMOD::System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    Impl& impl = *m_Impl;
    Guard guard(impl.lock);
    if (impl.initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels <= 0 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    impl.activeOutput = impl.output;
    if (impl.activeOutput == FMOD_OUTPUTTYPE_AUTODETECT)
    {
        int drivers = 0;
        getNumDrivers(&drivers);
        impl.activeOutput = drivers > 0 ? FMOD_OUTPUTTYPE_SDL : FMOD_OUTPUTTYPE_NOSOUND;
    }
    // Reached also when the caller chose SDL by hand; the audio subsystem must then have been
    // started already.
    if (impl.activeOutput == FMOD_OUTPUTTYPE_SDL && SDL_WasInit(SDL_INIT_AUDIO) == 0)
        return FMOD_ERR_OUTPUT_INIT;
    impl.maxChannels = maxchannels;
    // What was made before a refused block goes as a close lets it go.
    impl.initialized = true;
    const FMOD_RESULT result = Guarded([&]() -> FMOD_RESULT {
        impl.channels.reserve(size_t(maxchannels));
        for (int i = 0; i < maxchannels; ++i)
        {
            // Slots are made once and reused, so that playing a sound needs no new handle.
            FMOD::Channel* c = NewHandle<FMOD::Channel>();
            if (c == nullptr)
                return FMOD_ERR_MEMORY;
            c->m_Impl->system = this;
            c->m_Impl->index = i;
            impl.channels.push_back(c);
        }
        // The master must be null while it is made, or createChannelGroup would hang the new group
        // below it.
        impl.master = nullptr;
        const FMOD_RESULT made = createChannelGroup("FMOD master group", &impl.master);
        if (made != FMOD_OK)
            return made;
        impl.master->m_Impl->isMaster = true;
        impl.clock = 0;
        return impl.StartOutput();
    });
    if (result != FMOD_OK)
    {
        close();
        return result;
    }
    return FMOD_OK;
}

// Stops the output and frees channels, reverbs, units and groups, in an order their links demand.
// Sounds stay, and the system can be initialised again. Handles to the freed objects are invalid
// afterwards.
FMOD_RESULT FMOD::System::close()
{
    Impl& impl = *m_Impl;
    // Before the lock is taken, because the output's thread may need the lock to finish its last
    // block.
    impl.StopOutput();
    Guard guard(impl.lock);
    if (!impl.initialized)
        return FMOD_OK;
    // Channels go first, so that releasing a unit later finds none that still plays it.
    for (FMOD::Channel* c : impl.channels)
    {
        Delete(c->m_Impl);
        Delete(c);
    }
    impl.channels.clear();
    for (FMOD::Reverb* r : impl.reverbs)
    {
        Delete(r->m_Impl);
        Delete(r);
    }
    impl.reverbs.clear();
    impl.hasLastReverb = false;
    impl.reverb.Clear();
    // Each release takes its unit off the list (no copy of it to make).
    while (!impl.dsps.empty())
        impl.dsps.back()->release();
    impl.dsps.clear();
    for (FMOD::ChannelGroup* g : impl.groups)
    {
        Delete(g->m_Impl);
        Delete(g);
    }
    impl.groups.clear();
    impl.master = nullptr;
    impl.initialized = false;
    return FMOD_OK;
}

// Keeps the mixer out until unlockDSP is called, which must happen on the same thread and once for
// each lock.
FMOD_RESULT FMOD::System::lockDSP()
{
    m_Impl->lock.lock();
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::unlockDSP()
{
    m_Impl->lock.unlock();
    return FMOD_OK;
}

// To be called regularly by the host: 3D attenuation is refreshed only here, and channels that
// have ended keep their slots until it runs. If no update comes, playSound in the end finds no
// free channel.
FMOD_RESULT FMOD::System::update()
{
    return Guarded([&]() -> FMOD_RESULT {
        Impl& impl = *m_Impl;
        if (!impl.initialized)
            return FMOD_ERR_UNINITIALIZED;
        // The rolloff callback runs here, on the caller's thread, never on the mixer's: the engine's
        // callback reads its objects without locks.
        {
            Guard guard(impl.lock);
            for (FMOD::Channel* c : impl.channels)
            {
                FMOD::Channel::Impl& ch = *c->m_Impl;
                if (!ch.inUse || ch.endPending || (ch.mode & FMOD_3D) == 0)
                    continue;
                const FMOD_VECTOR rel = {ch.position.x - impl.listenerPos.x, ch.position.y - impl.listenerPos.y,
                                         ch.position.z - impl.listenerPos.z};
                const float gain = impl.rolloff != nullptr ? impl.rolloff(reinterpret_cast<FMOD_CHANNEL*>(c), std::sqrt(Dot(rel, rel))) : 1.0f;
                // A callback's result is held to 0 through 1, and a value that is not finite
                // counts as no attenuation, so it cannot spoil the mix.
                ch.attenuation = std::isfinite(gain) ? std::min(std::max(gain, 0.0f), 1.0f) : 1.0f;
            }
        }
        // Ended channels are reported here, on the caller's thread, and only then freed.
        for (size_t i = 0; i < impl.channels.size(); ++i)
        {
            FMOD_CHANNEL_CALLBACK callback = nullptr;
            FMOD::Channel* channel = nullptr;
            {
                Guard guard(impl.lock);
                // The list is checked again in each round, as the callback runs without the lock
                // and may have closed the system.
                if (i >= impl.channels.size())
                    break;
                FMOD::Channel::Impl& ch = *impl.channels[i]->m_Impl;
                if (!ch.inUse || !ch.endPending)
                    continue;
                callback = ch.callback;
                channel = impl.channels[i];
            }
            // Called without the lock, so the mixer is not held up by the host's code. The slot
            // still counts as in use, so the callback can start another sound without being given
            // this same channel.
            if (callback != nullptr)
                callback(reinterpret_cast<FMOD_CHANNEL*>(channel), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
            Guard guard(impl.lock);
            // Looked up anew by index after the callback, since the pointer from before may no
            // longer be valid.
            if (i < impl.channels.size() && impl.channels[i]->m_Impl->endPending)
                impl.DetachChannel(*impl.channels[i]->m_Impl);
        }
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    if (!Finite(dopplerscale) || !Finite(distancefactor) || !Finite(rolloffscale))
        return FMOD_ERR_INVALID_FLOAT;
    Guard guard(m_Impl->lock);
    m_Impl->dopplerScale = dopplerscale;
    m_Impl->distanceFactor = distancefactor;
    m_Impl->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    if (dopplerscale != nullptr)
        *dopplerscale = m_Impl->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = m_Impl->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = m_Impl->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DNumListeners(int numlisteners)
{
    return numlisteners == 1 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

// A null pointer leaves that part as it was. The new position reaches the panning at the next
// block and the attenuation at the next update.
FMOD_RESULT FMOD::System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR*, const FMOD_VECTOR* forward,
                                                  const FMOD_VECTOR* up)
{
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->lock);
    if (pos != nullptr)
        m_Impl->listenerPos = *pos;
    if (forward != nullptr)
        m_Impl->listenerForward = *forward;
    if (up != nullptr)
        m_Impl->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    Guard guard(m_Impl->lock);
    m_Impl->rolloff = callback;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setStreamBufferSize(unsigned int, FMOD_TIMEUNIT)
{
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getChannelsPlaying(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->lock);
    int n = 0;
    for (FMOD::Channel* c : m_Impl->channels)
        n += c->m_Impl->inUse && !c->m_Impl->endPending ? 1 : 0;
    *count = n;
    return FMOD_OK;
}

// Splits the 64-bit clock into two words. It is loaded once, so the halves belong together even
// while the mixer moves it on.
FMOD_RESULT FMOD::System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    const uint64_t clock = m_Impl->clock.load();
    if (hi != nullptr)
        *hi = unsigned(clock >> 32);
    if (lo != nullptr)
        *lo = unsigned(clock & 0xFFFFFFFFu);
    return FMOD_OK;
}

// Makes the handle, lists it and opens it, either within the call or on a thread of its own. In
// the second case the call succeeds at once, and errors show up in the open state and the
// callback. If the call itself fails, the sound leaves the list again and the output pointer stays
// null.
FMOD_RESULT FMOD::System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    FMOD::Sound* s = NewSoundOf(this, mode, exinfo != nullptr ? exinfo->userdata : nullptr);
    if (s == nullptr)
        return FMOD_ERR_MEMORY;
    // Listed first, so that nothing is left to fail once a background open has begun.
    FMOD_RESULT result = Guarded([&]() {
        Guard guard(m_Impl->lock);
        m_Impl->sounds.push_back(s);
        return FMOD_OK;
    });
    if (result != FMOD_OK)
    {
        DeleteSound(s);
        return result;
    }
    if ((mode & FMOD_NONBLOCKING) != 0)
    {
        result = Guarded([&]() {
            // The open runs on a thread of its own; the copy of the parameters outlives the call.
            FMOD_CREATESOUNDEXINFO info = exinfo != nullptr ? *exinfo : FMOD_CREATESOUNDEXINFO();
            const bool hasInfo = exinfo != nullptr;
            const bool inMemory = (mode & FMOD_OPENMEMORY) != 0;
            KitVector<char> name;
            if (name_or_data != nullptr)
            {
                if (inMemory && hasInfo)
                    name.assign(name_or_data, name_or_data + info.length);
                else if (!inMemory)
                    name.assign(name_or_data, name_or_data + std::strlen(name_or_data) + 1);
            }
            // Must come before the thread starts: a quick open could otherwise set READY first and
            // have it overwritten with LOADING for ever.
            s->m_Impl->openState = FMOD_OPENSTATE_LOADING;
            s->m_Impl->loader = std::thread([this, s, info, hasInfo, mode, name]() mutable {
                // The open fills a record of its own, the format a stream found included, and hands
                // it to the sound when done.
                DecodedSound decoded;
                const FMOD_RESULT opened = Guarded(
                    [&]() { return m_Impl->Decode(name.empty() ? nullptr : name.data(), mode, hasInfo ? &info : nullptr, decoded, s); });
                {
                    // The lock keeps the mixer and the callers from seeing the record while it is
                    // half moved.
                    Guard guard(m_Impl->lock);
                    s->m_Impl->decoded = std::move(decoded);
                }
                s->m_Impl->openState = opened == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
                // The callback comes last, so the final state is already set when it runs. It runs
                // on the opening thread.
                if (info.nonblockcallback != nullptr)
                    info.nonblockcallback(reinterpret_cast<FMOD_SOUND*>(s), opened);
            });
            return FMOD_OK;
        });
    }
    else
        result = Guarded([&]() { return m_Impl->Decode(name_or_data, mode, exinfo, s->m_Impl->decoded, s); });
    if (result != FMOD_OK)
    {
        {
            Guard guard(m_Impl->lock);
            KitVector<FMOD::Sound*>& sounds = m_Impl->sounds;
            sounds.erase(std::remove(sounds.begin(), sounds.end(), s), sounds.end());
        }
        DeleteSound(s);
        return result;
    }
    *sound = s;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

// Builds a unit with its two connections and calls the description's create callback before the
// unit enters the system's list. If that callback fails, the unit is deleted and the caller gets
// FMOD_ERR_UNSUPPORTED. The unit belongs to no group until addDSP, and does nothing until then.
FMOD_RESULT FMOD::System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (description == nullptr || dsp == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        m_Impl->dsps.reserve(m_Impl->dsps.size() + 1);
        FMOD::DSP* d = NewHandle<FMOD::DSP>();
        if (d == nullptr)
            return FMOD_ERR_MEMORY;
        d->m_Impl->system = this;
        d->m_Impl->description = *description;
        // Lets the description's callbacks find the unit they are called for.
        d->m_Impl->state.instance = d;
        d->m_Impl->state.plugindata = description->userdata;
        d->m_Impl->userdata = description->userdata;
        for (FMOD::DSPConnection** slot : {&d->m_Impl->output, &d->m_Impl->around})
        {
            *slot = New<FMOD::DSPConnection>();
            if (*slot == nullptr || ((*slot)->m_Impl = New<FMOD::DSPConnection::Impl>()) == nullptr)
            {
                Delete(*slot);
                *slot = nullptr;
                Delete(d->m_Impl);
                Delete(d);
                *dsp = nullptr;
                return FMOD_ERR_MEMORY;
            }
            (*slot)->m_Impl->owner = d;
        }
        d->m_Impl->output->m_Impl->connected = true;
        d->m_Impl->around->m_Impl->isAround = true;
        if (description->create != nullptr && description->create(&d->m_Impl->state) != FMOD_OK)
        {
            Delete(d->m_Impl);
            Delete(d);
            *dsp = nullptr;
            return FMOD_ERR_UNSUPPORTED;
        }
        Guard guard(m_Impl->lock);
        m_Impl->dsps.push_back(d);
        *dsp = d;
        return FMOD_OK;
    });
}

// Makes one of the built-in units: an empty description goes through createDSP, then the type, the
// defaults and the memory are set. The type check at the top is what keeps the name lookup below
// inside its table.
FMOD_RESULT FMOD::System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (dsp == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        if (type != FMOD_DSP_TYPE_MIXER && type != FMOD_DSP_TYPE_LOWPASS && type != FMOD_DSP_TYPE_HIGHPASS && type != FMOD_DSP_TYPE_ECHO &&
            type != FMOD_DSP_TYPE_DISTORTION && type != FMOD_DSP_TYPE_CHORUS && type != FMOD_DSP_TYPE_SFXREVERB)
            return FMOD_ERR_UNSUPPORTED;
        FMOD_DSP_DESCRIPTION description = {};
        // Indexed by the type's numeric value, so each accepted type needs its name at exactly
        // that place; the empty entries only fill the gaps.
        const char* names[] = {"", "FMOD Mixer", "", "FMOD Lowpass", "", "FMOD Highpass", "FMOD Echo", "", "FMOD Distortion", "", "", "",
                               "FMOD Chorus", "", "", "", "", "FMOD SFX Reverb"};
        std::snprintf(description.name, sizeof(description.name), "%s", names[type]);
        FMOD_RESULT result = createDSP(&description, dsp);
        if (result != FMOD_OK)
            return result;
        DSP::Impl& d = *(*dsp)->m_Impl;
        d.type = type;
        switch (type)
        {
        case FMOD_DSP_TYPE_LOWPASS: d.params[0] = 5000.0f; d.params[1] = 1.0f; break;
        case FMOD_DSP_TYPE_HIGHPASS: d.params[0] = 5000.0f; d.params[1] = 1.0f; break;
        case FMOD_DSP_TYPE_ECHO: d.params[0] = 500.0f; d.params[1] = 0.5f; d.params[2] = 0.0f; d.params[3] = 1.0f; d.params[4] = 1.0f; break;
        case FMOD_DSP_TYPE_DISTORTION: d.params[0] = 0.5f; break;
        case FMOD_DSP_TYPE_CHORUS:
        {
            const float defaults[8] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f, 0.0f};
            std::copy(defaults, defaults + 8, d.params);
            // The longest delay and the deepest modulation: 100 ms twice over.
            d.chorus.assign((size_t(0.2 * double(m_Impl->rate)) + 4) * 2, 0.0f);
            break;
        }
        case FMOD_DSP_TYPE_SFXREVERB:
        {
            const float defaults[14] = {0.0f, -10000.0f, 0.0f, 1.0f, 0.5f, -10000.0f, 0.02f, 0.0f, 0.04f, 100.0f, 100.0f, 5000.0f, 0.0f, 250.0f};
            std::copy(defaults, defaults + 14, d.params);
            d.reverb = New<ReverbEngine>();
            if (d.reverb == nullptr)
            {
                (*dsp)->release();
                *dsp = nullptr;
                return FMOD_ERR_MEMORY;
            }
            d.reverb->Prepare(m_Impl->rate);
            // A full block's worth, so that the mixer does not have to enlarge it.
            d.dry.assign(size_t(m_Impl->bufferLength) * 2, 0.0f);
            break;
        }
        default: break;
        }
        return FMOD_OK;
    });
}

// The shared engine gets its lines with the first zone, and a later zone finds them ready. A new
// zone is inactive until setActive, so it is not heard before then.
FMOD_RESULT FMOD::System::createReverb(Reverb** reverb)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (reverb == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->lock);
        if (!m_Impl->initialized)
            return FMOD_ERR_UNINITIALIZED;
        m_Impl->reverbs.reserve(m_Impl->reverbs.size() + 1);
        FMOD::Reverb* r = NewHandle<FMOD::Reverb>();
        if (r == nullptr)
            return FMOD_ERR_MEMORY;
        r->m_Impl->system = this;
        m_Impl->reverb.Prepare(m_Impl->rate);
        // Until the caller sets a character, the reverb is silent.
        r->m_Impl->properties = {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33f};
        m_Impl->reverbs.push_back(r);
        *reverb = r;
        return FMOD_OK;
    });
}

// Makes a group with its head unit. The lists are enlarged before the handle exists, so that
// nothing after it can fail half way and leave the group listed in one place and not in the other.
FMOD_RESULT FMOD::System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (channelgroup == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->lock);
        m_Impl->groups.reserve(m_Impl->groups.size() + 1);
        if (m_Impl->master != nullptr)
            m_Impl->master->m_Impl->children.reserve(m_Impl->master->m_Impl->children.size() + 1);
        FMOD::ChannelGroup* g = NewHandle<FMOD::ChannelGroup>();
        if (g == nullptr)
            return FMOD_ERR_MEMORY;
        g->m_Impl->system = this;
        std::snprintf(g->m_Impl->name, sizeof(g->m_Impl->name), "%s", name != nullptr ? name : "");
        FMOD_DSP_DESCRIPTION head = {};
        std::snprintf(head.name, sizeof(head.name), "ChannelGroup");
        if (createDSP(&head, &g->m_Impl->head) != FMOD_OK || g->m_Impl->head == nullptr)
        {
            Delete(g->m_Impl);
            Delete(g);
            *channelgroup = nullptr;
            return FMOD_ERR_MEMORY;
        }
        g->m_Impl->head->m_Impl->type = FMOD_DSP_TYPE_MIXER;
        g->m_Impl->head->m_Impl->isHead = true;
        g->m_Impl->head->m_Impl->group = g;
        // A new group plays under the master group until it is added elsewhere.
        if (m_Impl->master != nullptr)
        {
            g->m_Impl->parent = m_Impl->master;
            m_Impl->master->m_Impl->children.push_back(g);
        }
        m_Impl->groups.push_back(g);
        *channelgroup = g;
        return FMOD_OK;
    });
}

// Takes a free slot for a sound and puts it into the master group. The caller's channel pointer
// may be null for a sound that is started and forgotten.
FMOD_RESULT FMOD::System::playSound(FMOD_CHANNELINDEX, Sound* sound, bool paused, Channel** channel)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (sound == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->lock);
        if (!m_Impl->initialized)
            return FMOD_ERR_UNINITIALIZED;
        // Tested before the open state so that a failed stream reports a bad file; its state is
        // ERROR and would otherwise read as "not ready".
        if (sound->m_Impl->streamFailed)
            return FMOD_ERR_FILE_BAD;
        if (sound->m_Impl->openState.load() != FMOD_OPENSTATE_READY)
            return FMOD_ERR_NOTREADY;
        FMOD::Channel* c = m_Impl->FreeChannel();
        if (c == nullptr)
            return FMOD_ERR_CHANNEL_ALLOC;
        // A stream plays from its start: a decoder that cannot go there fails the stream, and no channel
        // plays it.
        if (sound->m_Impl->IsStream() && !sound->m_Impl->SeekStream(sound, 0))
            return FMOD_ERR_FILE_COULDNOTSEEK;
        m_Impl->master->m_Impl->channels.reserve(m_Impl->master->m_Impl->channels.size() + 1);
        Channel::Impl& ch = *c->m_Impl;
        // Clears everything the slot's last user set, from its volume to its callback. The index
        // is wiped as well and has to be found again below.
        ch = Channel::Impl();
        ch.system = this;
        ch.index = int(std::find(m_Impl->channels.begin(), m_Impl->channels.end(), c) - m_Impl->channels.begin());
        ch.inUse = true;
        ch.sound = sound;
        ch.paused = paused;
        ch.frequency = float(sound->m_Impl->decoded.frequency);
        ch.mode = sound->m_Impl->mode;
        // A sound with neither flag plays as 2D, so each channel has one of the two.
        if ((ch.mode & (FMOD_2D | FMOD_3D)) == 0)
            ch.mode |= FMOD_2D;
        ch.loopCount = sound->m_Impl->loopCount;
        ch.group = m_Impl->master;
        m_Impl->master->m_Impl->channels.push_back(c);
        if (channel != nullptr)
            *channel = c;
        return FMOD_OK;
    });
}

// Plays a unit as a source in place of a sound. The unit needs a read callback to be heard, and
// its output is taken at the system's own rate.
FMOD_RESULT FMOD::System::playDSP(FMOD_CHANNELINDEX, DSP* dsp, bool paused, Channel** channel)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (dsp == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->lock);
        if (!m_Impl->initialized)
            return FMOD_ERR_UNINITIALIZED;
        FMOD::Channel* c = m_Impl->FreeChannel();
        if (c == nullptr)
            return FMOD_ERR_CHANNEL_ALLOC;
        Channel::Impl& ch = *c->m_Impl;
        const int index = ch.index;
        ch = Channel::Impl();
        ch.system = this;
        ch.index = index;
        ch.inUse = true;
        ch.dsp = dsp;
        ch.paused = paused;
        ch.frequency = float(m_Impl->rate);
        ch.group = m_Impl->master;
        m_Impl->master->m_Impl->channels.push_back(c);
        if (channel != nullptr)
            *channel = c;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = m_Impl->master;
    return m_Impl->master != nullptr ? FMOD_OK : FMOD_ERR_UNINITIALIZED;
}

FMOD_RESULT FMOD::System::getRecordNumDrivers(int* numdrivers)
{
    if (numdrivers != nullptr)
        *numdrivers = 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::recordStart(int, Sound*, bool)
{
    return FMOD_ERR_UNSUPPORTED;
}

FMOD_RESULT FMOD::System::setUserData(void* userdata)
{
    m_Impl->userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = m_Impl->userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    // All of the kit's work is its mixer's: streams decode, and 3D and geometry are worked, inside it.
    const float usage = m_Impl->cpuUsage.load(std::memory_order_relaxed);
    if (dsp != nullptr)
        *dsp = usage;
    if (stream != nullptr)
        *stream = 0.0f;
    if (geometry != nullptr)
        *geometry = 0.0f;
    if (update != nullptr)
        *update = 0.0f;
    if (total != nullptr)
        *total = usage;
    return FMOD_OK;
}

// Renders on the caller's thread into `out`, which must hold two floats per frame. It is allowed
// only for the non-realtime output, as with the others a device or thread moves the same clock on.
FMOD_RESULT FMOD::System::renderOffline(float* out, unsigned int frames)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->lock);
    if (!m_Impl->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (m_Impl->activeOutput != FMOD_OUTPUTTYPE_NOSOUND_NRT)
        return FMOD_ERR_UNSUPPORTED;
    // In buffer-sized steps, as a device would ask.
    for (unsigned done = 0; done < frames;)
    {
        const unsigned n = std::min(m_Impl->bufferLength, frames - done);
        MixBlock(*m_Impl, out + size_t(done) * 2, n);
        done += n;
    }
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------------
// Sound.

FMOD_RESULT FMOD::Sound::release()
{
    // A sub-sound goes with its parent.
    if (m_Impl->parent != nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Joined before the lock is taken, since the opening thread needs the lock to hand over its
    // result.
    if (m_Impl->loader.joinable())
        m_Impl->loader.join();
    FMOD::System* system = m_Impl->system;
    {
        Guard guard(system->m_Impl->lock);
        // Its channels, and its sub-sounds' channels, end: their owners hear of it at the next
        // update, as of any other end.
        for (FMOD::Channel* c : system->m_Impl->channels)
            if (c->m_Impl->inUse && c->m_Impl->sound != nullptr &&
                (c->m_Impl->sound == this || c->m_Impl->sound->m_Impl->parent == this))
            {
                // Cleared under the lock, so the mixer cannot touch the samples after this. The
                // channel keeps its slot until update has reported the end.
                c->m_Impl->sound = nullptr;
                c->m_Impl->endPending = true;
            }
        KitVector<FMOD::Sound*>& sounds = system->m_Impl->sounds;
        sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
    }
    for (FMOD::Sound* sub : m_Impl->subSounds)
        DeleteSound(sub);
    DeleteSound(this);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = m_Impl->system;
    return FMOD_OK;
}

// Bytes are counted in the source format, not as the floats it is stored in. For milliseconds,
// 66150 frames at 44100 Hz give 1500; the product is taken in 64 bits, as in 32 it would overflow
// after about 97 seconds of such a sound.
FMOD_RESULT FMOD::Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    const size_t frames = m_Impl->Frames();
    const DecodedSound& d = m_Impl->decoded;
    if (lengthtype == FMOD_TIMEUNIT_PCM)
        *length = unsigned(frames);
    else if (lengthtype == FMOD_TIMEUNIT_MS)
        *length = d.frequency > 0 ? unsigned(uint64_t(frames) * 1000u / uint64_t(d.frequency)) : 0;
    else if (lengthtype == FMOD_TIMEUNIT_PCMBYTES)
        *length = unsigned(frames * size_t(d.channels) * size_t(d.bits / 8));
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    const DecodedSound& d = m_Impl->decoded;
    if (type != nullptr)
        *type = d.type;
    if (format != nullptr)
        *format = d.format;
    if (channels != nullptr)
        *channels = d.channels;
    if (bits != nullptr)
        *bits = d.bits;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency != nullptr)
        *frequency = float(m_Impl->decoded.frequency);
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    const FMOD_OPENSTATE state = FMOD_OPENSTATE(m_Impl->openState.load());
    if (openstate != nullptr)
        *openstate = state;
    if (percentbuffered != nullptr)
        *percentbuffered = state == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    if (diskbusy != nullptr)
        *diskbusy = state == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getNumSubSounds(int* numsubsounds)
{
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsubsounds = 0;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    *numsubsounds = int(m_Impl->subSounds.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getSubSound(int index, Sound** subsound)
{
    if (subsound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    if (index < 0 || size_t(index) >= m_Impl->subSounds.size())
        return FMOD_ERR_INVALID_PARAM;
    *subsound = m_Impl->subSounds[size_t(index)];
    return FMOD_OK;
}

// Replaces both the loop and the 2D/3D flags by those in `mode` and keeps the others. Passing only
// a loop flag therefore also clears 2D and 3D, unlike Channel::setMode, which treats the two sets
// apart.
FMOD_RESULT FMOD::Sound::setMode(FMOD_MODE mode)
{
    m_Impl->mode = (m_Impl->mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI | FMOD_2D | FMOD_3D)) |
                   (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI | FMOD_2D | FMOD_3D));
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getMode(FMOD_MODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = m_Impl->mode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setLoopCount(int loopcount)
{
    m_Impl->loopCount = loopcount;
    return FMOD_OK;
}

// Takes frames only, and both ends belong to the loop. They are stored as given, even past the end
// of the sound, because the length may not be known yet.
FMOD_RESULT FMOD::Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                       FMOD_TIMEUNIT loopendtype)
{
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM || loopstart > loopend)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->loopStart = loopstart;
    m_Impl->loopEnd = loopend;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                                       FMOD_TIMEUNIT loopendtype)
{
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    // The answer is clamped as the mixer clamps it, so the default end shows as the last frame. An
    // empty sound gives 0 and 0.
    const size_t frames = m_Impl->Frames();
    const size_t end = std::min(m_Impl->loopEnd, frames > 0 ? frames - 1 : 0);
    if (loopstart != nullptr)
        *loopstart = unsigned(std::min(m_Impl->loopStart, end));
    if (loopend != nullptr)
        *loopend = unsigned(end);
    return FMOD_OK;
}

// Hands out the float samples themselves, with the offset and length in bytes of that storage. On
// success the system's lock stays held and the mixer waits, so unlock must follow soon and on the
// same thread. The refusals come before the lock and need no unlock.
FMOD_RESULT FMOD::Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    if (ptr1 == nullptr || len1 == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    // For a stream this covers the current window only.
    const size_t bytes = m_Impl->decoded.samples.size() * sizeof(float);
    // An empty sound can only be locked at 0 (for nothing).
    if (bytes == 0 ? offset != 0 : size_t(offset) >= bytes)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->system->m_Impl->lock.lock();
    *ptr1 = reinterpret_cast<unsigned char*>(m_Impl->decoded.samples.data()) + offset;
    *len1 = unsigned(std::min<size_t>(length, bytes - offset));
    if (ptr2 != nullptr)
        *ptr2 = nullptr;
    if (len2 != nullptr)
        *len2 = 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::unlock(void*, void*, unsigned int, unsigned int)
{
    m_Impl->system->m_Impl->lock.unlock();
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setUserData(void* userdata)
{
    m_Impl->userdata = userdata;
    return FMOD_OK;
}

// Answers for tracker modules only; other sounds get FMOD_ERR_FORMAT, with the count set to 0.
FMOD_RESULT FMOD::Sound::getMusicNumChannels(int* numchannels)
{
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numchannels = 0;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    const FMOD_SOUND_TYPE type = m_Impl->decoded.type;
    if (type != FMOD_SOUND_TYPE_IT && type != FMOD_SOUND_TYPE_MOD && type != FMOD_SOUND_TYPE_S3M && type != FMOD_SOUND_TYPE_XM)
        return FMOD_ERR_FORMAT;
    *numchannels = m_Impl->decoded.musicChannels;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryused, void*)
{
    if (memoryused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (m_Impl->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    const size_t bytes = sizeof(FMOD::Sound) + sizeof(FMOD::Sound::Impl) + m_Impl->decoded.samples.capacity() * sizeof(float) + m_Impl->raw.capacity();
    *memoryused = unsigned(std::min<size_t>(bytes, 0xFFFFFFFFu));
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = m_Impl->userdata;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------------
// Channel. A channel that ended or was stopped answers FMOD_ERR_INVALID_HANDLE.

#define OSTRA_KIT_CHANNEL_GUARD()                                        \
    FMOD::System::Impl& sys = *m_Impl->system->m_Impl;                   \
    Guard guard(sys.lock);                                               \
    if (!m_Impl->inUse)                                                  \
        return FMOD_ERR_INVALID_HANDLE;                                  \
    FMOD::Channel::Impl& ch = *m_Impl;                                   \
    (void)ch

FMOD_RESULT FMOD::Channel::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = m_Impl->system;
    return FMOD_OK;
}

// The slot is freed by the next update, after the callback; until then the handle stays valid, but
// isPlaying says no.
FMOD_RESULT FMOD::Channel::stop()
{
    OSTRA_KIT_CHANNEL_GUARD();
    // A stop reports the end at the next update like a natural end.
    ch.endPending = true;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setPaused(bool paused)
{
    OSTRA_KIT_CHANNEL_GUARD();
    ch.paused = paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getPaused(bool* paused)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *paused = ch.paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setVolume(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    OSTRA_KIT_CHANNEL_GUARD();
    ch.volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getVolume(float* volume)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = ch.volume;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setFrequency(float frequency)
{
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    OSTRA_KIT_CHANNEL_GUARD();
    // Negative: backwards.
    ch.frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getFrequency(float* frequency)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *frequency = ch.frequency;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setPan(float pan)
{
    if (!Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    OSTRA_KIT_CHANNEL_GUARD();
    ch.pan = std::min(std::max(pan, -1.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setMute(bool mute)
{
    OSTRA_KIT_CHANNEL_GUARD();
    ch.mute = mute;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getMute(bool* mute)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mute = ch.mute;
    return FMOD_OK;
}

// Lower values are more important: when voices run short, a channel of priority 0 is kept before
// one of 128.
FMOD_RESULT FMOD::Channel::setPriority(int priority)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    ch.priority = priority;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getPriority(int* priority)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (priority == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *priority = ch.priority;
    return FMOD_OK;
}

// Joins the two words into one clock value: a high word of 1 and a low word of 5 mean frame
// 4294967301. The value is absolute, so callers add their wait to what getDSPClock returns.
FMOD_RESULT FMOD::Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    OSTRA_KIT_CHANNEL_GUARD();
    const uint64_t value = (uint64_t(delayhi) << 32) | delaylo;
    if (delaytype == FMOD_DELAYTYPE_DSPCLOCK_START)
        ch.delayStart = value;
    else if (delaytype == FMOD_DELAYTYPE_DSPCLOCK_END)
        ch.delayEnd = value;
    else
        return FMOD_ERR_UNSUPPORTED;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    OSTRA_KIT_CHANNEL_GUARD();
    const uint64_t value = delaytype == FMOD_DELAYTYPE_DSPCLOCK_START ? ch.delayStart
                           : delaytype == FMOD_DELAYTYPE_DSPCLOCK_END ? ch.delayEnd
                                                                      : 0;
    if (delayhi != nullptr)
        *delayhi = unsigned(value >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(value & 0xFFFFFFFFu);
    return FMOD_OK;
}

// Null moves the channel back to the master group. A channel is in one group's list at a time, so
// it leaves the old one before it enters the new.
FMOD_RESULT FMOD::Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    return Guarded([&]() -> FMOD_RESULT {
        OSTRA_KIT_CHANNEL_GUARD();
        ChannelGroup* target = channelgroup != nullptr ? channelgroup : sys.master;
        if (ch.group == target)
            return FMOD_OK;
        if (ch.group != nullptr)
            RemoveFrom(ch.group->m_Impl->channels, this);
        ch.group = target;
        target->m_Impl->channels.push_back(this);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = ch.group;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    OSTRA_KIT_CHANNEL_GUARD();
    ch.callback = callback;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if ((ch.mode & FMOD_3D) == 0)
        return FMOD_ERR_NEEDS3D;
    if (pos != nullptr)
    {
        if (!Finite(pos->x) || !Finite(pos->y) || !Finite(pos->z))
            return FMOD_ERR_INVALID_FLOAT;
        ch.position = *pos;
    }
    if (vel != nullptr)
        ch.velocity = *vel;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (pos != nullptr)
        *pos = ch.position;
    if (vel != nullptr)
        *vel = ch.velocity;
    return FMOD_OK;
}

// Written with negations so that NaN, for which each comparison is false, is refused as well.
FMOD_RESULT FMOD::Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (!(mindistance >= 0.0f) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    ch.minDistance = mindistance;
    ch.maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (mindistance != nullptr)
        *mindistance = ch.minDistance;
    if (maxdistance != nullptr)
        *maxdistance = ch.maxDistance;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DPanLevel(float level)
{
    if (!Finite(level))
        return FMOD_ERR_INVALID_FLOAT;
    OSTRA_KIT_CHANNEL_GUARD();
    ch.panLevel = std::min(std::max(level, 0.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DSpread(float angle)
{
    if (!Finite(angle))
        return FMOD_ERR_INVALID_FLOAT;
    OSTRA_KIT_CHANNEL_GUARD();
    ch.spread = angle;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OSTRA_KIT_CHANNEL_GUARD();
    ch.reverb = *properties;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OSTRA_KIT_CHANNEL_GUARD();
    *properties = ch.reverb;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::isPlaying(bool* isplaying)
{
    if (isplaying == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isplaying = false;
    OSTRA_KIT_CHANNEL_GUARD();
    *isplaying = !ch.endPending;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::isVirtual(bool* isvirtual)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (isvirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isvirtual = ch.isVirtual;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getCurrentSound(Sound** sound)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = ch.sound;
    return FMOD_OK;
}

// Accepts frames or milliseconds: 1500 ms of a 44100 Hz sound is frame 66150. A position at or
// past the end is refused and leaves the channel where it was. For a stream the sound's window has
// to move along with the cursor.
FMOD_RESULT FMOD::Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (ch.sound == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    const size_t frames = ch.sound->m_Impl->Frames();
    double frame = double(position);
    if (postype == FMOD_TIMEUNIT_MS)
        frame = double(position) * double(ch.sound->m_Impl->decoded.frequency) / 1000.0;
    else if (postype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    if (frame >= double(frames) && frames > 0)
        return FMOD_ERR_INVALID_POSITION;
    ch.cursor = frame;
    // A stream whose decoder refuses the move has failed: its channel ends at the next block.
    if (ch.sound->m_Impl->IsStream() && !ch.sound->m_Impl->SeekStream(ch.sound, size_t(frame)))
        return FMOD_ERR_FILE_COULDNOTSEEK;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (postype == FMOD_TIMEUNIT_PCM)
        *position = unsigned(ch.cursor);
    else if (postype == FMOD_TIMEUNIT_MS)
    {
        const int frequency = ch.sound != nullptr ? ch.sound->m_Impl->decoded.frequency : sys.rate;
        *position = frequency > 0 ? unsigned(ch.cursor * 1000.0 / double(frequency)) : 0;
    }
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

// Changes only the sets that `mode` mentions. On a 3D channel that does not loop, FMOD_LOOP_NORMAL
// alone turns looping on and leaves it 3D.
FMOD_RESULT FMOD::Channel::setMode(FMOD_MODE mode)
{
    OSTRA_KIT_CHANNEL_GUARD();
    const FMOD_MODE bits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI | FMOD_2D | FMOD_3D;
    FMOD_MODE next = ch.mode;
    if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0)
        next = (next & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI));
    if ((mode & (FMOD_2D | FMOD_3D)) != 0)
        next = (next & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
    ch.mode = (ch.mode & ~bits) | (next & bits);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getMode(FMOD_MODE* mode)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = ch.mode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setLoopCount(int loopcount)
{
    OSTRA_KIT_CHANNEL_GUARD();
    ch.loopCount = loopcount;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setUserData(void* userdata)
{
    OSTRA_KIT_CHANNEL_GUARD();
    ch.userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = nullptr;
    OSTRA_KIT_CHANNEL_GUARD();
    *userdata = ch.userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getIndex(int* index)
{
    OSTRA_KIT_CHANNEL_GUARD();
    if (index == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *index = ch.index;
    return FMOD_OK;
}

#undef OSTRA_KIT_CHANNEL_GUARD

// ---------------------------------------------------------------------------------------------------
// ChannelGroup.

FMOD_RESULT FMOD::ChannelGroup::release()
{
    return Guarded([&]() -> FMOD_RESULT {
        FMOD::System::Impl& sys = *m_Impl->system->m_Impl;
        Guard guard(sys.lock);
        if (m_Impl->isMaster)
            return FMOD_ERR_INVALID_HANDLE;
        // Its channels and groups move to its parent, as the tree would otherwise lose them.
        FMOD::ChannelGroup* parent = m_Impl->parent != nullptr ? m_Impl->parent : sys.master;
        for (FMOD::Channel* c : m_Impl->channels)
        {
            c->m_Impl->group = parent;
            if (parent != nullptr)
                parent->m_Impl->channels.push_back(c);
        }
        for (FMOD::ChannelGroup* child : m_Impl->children)
        {
            child->m_Impl->parent = parent;
            if (parent != nullptr)
                parent->m_Impl->children.push_back(child);
        }
        if (m_Impl->parent != nullptr)
        {
            KitVector<FMOD::ChannelGroup*>& siblings = m_Impl->parent->m_Impl->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        }
        for (FMOD::DSP* d : m_Impl->dsps)
            d->m_Impl->group = nullptr;
        // Releasing the head also clears the group's pointer to it, which is why the group's
        // record must still exist at this point.
        if (m_Impl->head != nullptr)
            m_Impl->head->release();
        sys.groups.erase(std::remove(sys.groups.begin(), sys.groups.end(), this), sys.groups.end());
        Delete(m_Impl);
        Delete(this);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::ChannelGroup::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = m_Impl->system;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setVolume(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = m_Impl->volume;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setPaused(bool paused)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *paused = m_Impl->paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setMute(bool mute)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setPitch(float pitch)
{
    if (!Finite(pitch))
        return FMOD_ERR_INVALID_FLOAT;
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->pitch = std::max(pitch, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *pitch = m_Impl->pitch;
    return FMOD_OK;
}

// Stops this group's channels and those of all groups below it. The recursion takes the lock again
// on each level, which the recursive mutex allows. The lists do not change here; update empties
// them.
FMOD_RESULT FMOD::ChannelGroup::stop()
{
    Guard guard(m_Impl->system->m_Impl->lock);
    for (FMOD::Channel* c : m_Impl->channels)
        c->m_Impl->endPending = true;
    for (FMOD::ChannelGroup* child : m_Impl->children)
        child->stop();
    return FMOD_OK;
}

// Moves a group with all that is below it. Walking up from this group finds the cycles: if B sits
// below A, adding A to B meets A on the way and is refused. Without that test the mixer would
// recurse without end.
FMOD_RESULT FMOD::ChannelGroup::addGroup(ChannelGroup* group)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (group == nullptr || group == this || group->m_Impl->isMaster)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->system->m_Impl->lock);
        // No cycles: this group may not sit below the one being added.
        for (ChannelGroup* up = this; up != nullptr; up = up->m_Impl->parent)
            if (up == group)
                return FMOD_ERR_INVALID_PARAM;
        if (group->m_Impl->parent != nullptr)
        {
            KitVector<FMOD::ChannelGroup*>& siblings = group->m_Impl->parent->m_Impl->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
        }
        group->m_Impl->parent = this;
        m_Impl->children.push_back(group);
        return FMOD_OK;
    });
}

namespace
{
// Also the longest request that can be met. It equals the 16384 samples that the largest spectrum,
// 8192 values, is made from.
const size_t kWaveHistoryFrames = 16384;

// The latest `count` values of one channel of a group's output, oldest first.
FMOD_RESULT LatestOutput(FMOD::ChannelGroup::Impl& g, size_t count, int channel, float* out)
{
    if (out == nullptr || count == 0 || count > kWaveHistoryFrames || channel < 0 || channel > 1)
        return FMOD_ERR_INVALID_PARAM;
    // The ring is made at the first request, so that groups nobody looks at cost nothing. The
    // first answer is therefore silence.
    if (g.history.empty())
    {
        g.history.assign(kWaveHistoryFrames * 2, 0.0f);
        g.historyAt = 0;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = g.history[((g.historyAt + kWaveHistoryFrames - count + i) % kWaveHistoryFrames) * 2 + size_t(channel)];
    return FMOD_OK;
}

// In-place radix-2 FFT of `n` complex values (n a power of two).
void Transform(KitVector<double>& re, KitVector<double>& im)
{
    const size_t n = re.size();
    // Puts the values into bit-reversed order, which the passes below need. For 8 values, 1 swaps
    // with 4 and 3 with 6, while 2 stays. The test for i < j makes each pair swap once and not
    // back again.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Joins pairs of finished transforms into ones of twice the length, until one covers all
    // values.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * M_PI / double(length);
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const double wr = std::cos(angle * double(k)), wi = std::sin(angle * double(k));
                const size_t a = start + k, b = a + length / 2;
                const double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
                // The upper half is written first, because it needs the lower value before the
                // next two lines change it.
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
    }
}

// The weight of sample i of n, over x from 0 to 1. n must be above 1; getSpectrum asks for at
// least 128. Types without a case, the rectangular window among them, give 1.
double Window(FMOD_DSP_FFT_WINDOW type, size_t i, size_t n)
{
    const double x = double(i) / double(n - 1);
    switch (type)
    {
    case FMOD_DSP_FFT_WINDOW_TRIANGLE: return 1.0 - std::fabs(2.0 * x - 1.0);
    case FMOD_DSP_FFT_WINDOW_HAMMING: return 0.54 - 0.46 * std::cos(2.0 * M_PI * x);
    case FMOD_DSP_FFT_WINDOW_HANNING: return 0.5 - 0.5 * std::cos(2.0 * M_PI * x);
    case FMOD_DSP_FFT_WINDOW_BLACKMAN: return 0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x);
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return 0.35875 - 0.48829 * std::cos(2.0 * M_PI * x) + 0.14128 * std::cos(4.0 * M_PI * x) - 0.01168 * std::cos(6.0 * M_PI * x);
    default: return 1.0;
    }
}
} // namespace

FMOD_RESULT FMOD::ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    return Guarded([&]() -> FMOD_RESULT {
        Guard guard(m_Impl->system->m_Impl->lock);
        // A negative count becomes 0 here, which LatestOutput refuses, and is not turned into a
        // huge unsigned number.
        return LatestOutput(*m_Impl, numvalues > 0 ? size_t(numvalues) : 0, channeloffset, wavearray);
    });
}

// Gives the strength of `numvalues` equal frequency bands from 0 to half the output rate, from
// twice as many of the latest samples. 64 values use 128 samples, so at 48000 Hz each band is 375
// Hz wide. The count must be a power of two, as the transform needs.
FMOD_RESULT FMOD::ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (spectrumarray == nullptr || numvalues < 64 || numvalues > 8192 || (numvalues & (numvalues - 1)) != 0 ||
            windowtype < FMOD_DSP_FFT_WINDOW_RECT || windowtype > FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS)
            return FMOD_ERR_INVALID_PARAM;
        const size_t n = size_t(numvalues) * 2;
        KitVector<float> samples(n);
        {
            Guard guard(m_Impl->system->m_Impl->lock);
            const FMOD_RESULT result = LatestOutput(*m_Impl, n, channeloffset, samples.data());
            if (result != FMOD_OK)
                return result;
        }
        // Transformed outside the lock: the mixer never waits for it.
        KitVector<double> re(n), im(n, 0.0);
        double gain = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = Window(windowtype, i, n);
            re[i] = double(samples[i]) * w;
            // The sum of the window's weights. Dividing by it below makes the level independent of
            // the window, and the factor 2 restores the half that lies in the mirrored bands, so a
            // sine of amplitude 1 in the middle of a band reads about 1.
            gain += w;
        }
        Transform(re, im);
        for (size_t i = 0; i < size_t(numvalues); ++i)
            spectrumarray[i] = float(2.0 * std::sqrt(re[i] * re[i] + im[i] * im[i]) / gain);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = m_Impl->parent;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getNumGroups(int* numgroups)
{
    if (numgroups == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numgroups = int(m_Impl->children.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getNumChannels(int* numchannels)
{
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    int n = 0;
    for (FMOD::Channel* c : m_Impl->channels)
        n += c->m_Impl->endPending ? 0 : 1;
    *numchannels = n;
    return FMOD_OK;
}

// With channels X, Y and Z of which Y has ended, index 1 gives Z: the index counts down only on
// channels that still play. Past the last one the pointer is set to null.
FMOD_RESULT FMOD::ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr || index < 0)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    // Counted as getNumChannels counts: channels whose end is not pending.
    for (FMOD::Channel* c : m_Impl->channels)
        if (!c->m_Impl->endPending && index-- == 0)
        {
            *channel = c;
            return FMOD_OK;
        }
    *channel = nullptr;
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr || index < 0 || size_t(index) >= m_Impl->children.size())
        return FMOD_ERR_INVALID_PARAM;
    *group = m_Impl->children[size_t(index)];
    return FMOD_OK;
}

namespace
{
// A chain that changes loses its paths around units: they were made for the old order.
void DropAroundPaths(FMOD::ChannelGroup::Impl& g)
{
    for (FMOD::DSP* d : g.dsps)
        d->m_Impl->around->m_Impl->connected = false;
    if (g.head != nullptr)
        g.head->m_Impl->around->m_Impl->connected = false;
}
} // namespace

// Appends the unit at the end of the chain, so it hears what the units before it have made. A unit
// is in one chain at a time and leaves its old one first.
FMOD_RESULT FMOD::ChannelGroup::addDSP(DSP* dsp, void*)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (dsp == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->system->m_Impl->lock);
        if (dsp->m_Impl->group != nullptr)
            dsp->remove();
        dsp->m_Impl->group = this;
        m_Impl->dsps.push_back(dsp);
        DropAroundPaths(*m_Impl);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = m_Impl->head;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    std::snprintf(name, size_t(namelen), "%s", m_Impl->name);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setUserData(void* userdata)
{
    m_Impl->userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = m_Impl->userdata;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------------
// DSP.

FMOD_RESULT FMOD::DSP::release()
{
    FMOD::System::Impl& sys = *m_Impl->system->m_Impl;
    Guard guard(sys.lock);
    remove();
    // A group outlives its head only while the system closes.
    if (m_Impl->isHead && m_Impl->group != nullptr && m_Impl->group->m_Impl->head == this)
        m_Impl->group->m_Impl->head = nullptr;
    // Under the lock: the mixer never runs a unit whose state is being let go.
    if (m_Impl->description.release != nullptr)
        m_Impl->description.release(&m_Impl->state);
    for (FMOD::Channel* c : sys.channels)
        if (c->m_Impl->inUse && c->m_Impl->dsp == this)
        {
            c->m_Impl->dsp = nullptr;
            c->m_Impl->endPending = true;
        }
    sys.dsps.erase(std::remove(sys.dsps.begin(), sys.dsps.end(), this), sys.dsps.end());
    Delete(m_Impl);
    Delete(this);
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = m_Impl->system;
    return FMOD_OK;
}

// Takes the unit out of its chain but keeps it alive, with its parameters and filter memory. It
// does nothing for a head, which stays with its group, or for a unit in no chain.
FMOD_RESULT FMOD::DSP::remove()
{
    Guard guard(m_Impl->system->m_Impl->lock);
    if (m_Impl->group != nullptr && !m_Impl->isHead)
    {
        KitVector<FMOD::DSP*>& chain = m_Impl->group->m_Impl->dsps;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        DropAroundPaths(*m_Impl->group->m_Impl);
        m_Impl->around->m_Impl->connected = false;
        m_Impl->group = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setBypass(bool bypass)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = m_Impl->bypass;
    return FMOD_OK;
}

// For a unit in the chain this acts like a bypass: the signal passes unchanged. For a group's head
// it silences the whole group.
FMOD_RESULT FMOD::DSP::setActive(bool active)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->active = active;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getActive(bool* active)
{
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *active = m_Impl->active;
    return FMOD_OK;
}

// A unit whose description has a setter gets each index from 0 up and decides itself what it
// accepts. Otherwise the value goes into one of 16 places as it is, and RunUnit reads it at the
// next block. NaN and infinity are refused before either.
FMOD_RESULT FMOD::DSP::setParameter(int index, float value)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (index < 0)
            return FMOD_ERR_INVALID_PARAM;
        if (!Finite(value))
            return FMOD_ERR_INVALID_FLOAT;
        Guard guard(m_Impl->system->m_Impl->lock);
        if (m_Impl->description.setparameter != nullptr)
            return m_Impl->description.setparameter(&m_Impl->state, index, value);
        if (index >= 16)
            return FMOD_ERR_INVALID_PARAM;
        m_Impl->params[index] = value;
        return FMOD_OK;
    });
}

// Either output may be null. The text is cut to the caller's length and ends with a terminator;
// without a getter it is the number itself.
FMOD_RESULT FMOD::DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    if (index < 0)
        return FMOD_ERR_INVALID_PARAM;
    if (m_Impl->description.getparameter != nullptr)
    {
        float v = 0.0f;
        char text[32] = {};
        Guard guard(m_Impl->system->m_Impl->lock);
        const FMOD_RESULT result = m_Impl->description.getparameter(&m_Impl->state, index, &v, text);
        if (value != nullptr)
            *value = v;
        if (valuestr != nullptr && valuestrlen > 0)
            std::snprintf(valuestr, size_t(valuestrlen), "%s", text);
        return result;
    }
    if (index >= 16)
        return FMOD_ERR_INVALID_PARAM;
    if (value != nullptr)
        *value = m_Impl->params[index];
    if (valuestr != nullptr && valuestrlen > 0)
        std::snprintf(valuestr, size_t(valuestrlen), "%g", double(m_Impl->params[index]));
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getType(FMOD_DSP_TYPE* type)
{
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = m_Impl->type;
    return FMOD_OK;
}

// The name buffer must hold 32 bytes, since its size is not passed.
FMOD_RESULT FMOD::DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    if (name != nullptr)
        std::snprintf(name, 32, "%s", m_Impl->description.name);
    if (version != nullptr)
        *version = m_Impl->description.version;
    if (channels != nullptr)
        *channels = m_Impl->description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return FMOD_OK;
}

// The pointer is kept twice, as the description's callbacks see only the state.
FMOD_RESULT FMOD::DSP::setUserData(void* userdata)
{
    m_Impl->userdata = userdata;
    m_Impl->state.plugindata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = m_Impl->userdata;
    return FMOD_OK;
}

namespace
{
// The built-in units' parameters, in index order.
struct ParameterInfo
{
    const char* name;
    const char* label;
    const char* description;
    float minimum, maximum;
};
const ParameterInfo kLowpassParameters[] = {
    {"Cutoff freq", "hz", "Lowpass cutoff frequency in hz.", 10.0f, 22000.0f},
    {"Resonance", "", "Lowpass resonance Q value.", 1.0f, 10.0f},
};
const ParameterInfo kHighpassParameters[] = {
    {"Cutoff freq", "hz", "Highpass cutoff frequency in hz.", 10.0f, 22000.0f},
    {"Resonance", "", "Highpass resonance Q value.", 1.0f, 10.0f},
};
// The order is the parameter's index, and RunUnit and the defaults in createDSPByType use the same
// one. Here index 3 is the dry mix and 4 the wet mix, so moving a row would swap what they mean.
const ParameterInfo kEchoParameters[] = {
    {"Delay", "ms", "Echo delay in ms.", 10.0f, 5000.0f},
    {"Decay", "%", "Echo decay per delay.", 0.0f, 1.0f},
    {"Max channels", "channels", "Maximum channels supported.", 0.0f, 16.0f},
    {"Drymix", "", "Volume of original signal to pass to output.", 0.0f, 1.0f},
    {"Wetmix", "", "Volume of echo signal to pass to output.", 0.0f, 1.0f},
};
const ParameterInfo kDistortionParameters[] = {
    {"Level", "", "Distortion value.", 0.0f, 1.0f},
};
const ParameterInfo kChorusParameters[] = {
    {"Dry mix", "", "Volume of original signal to pass to output.", 0.0f, 1.0f},
    {"Wet mix tap 1", "", "Volume of 1st chorus tap.", 0.0f, 1.0f},
    {"Wet mix tap 2", "", "Volume of 2nd chorus tap.", 0.0f, 1.0f},
    {"Wet mix tap 3", "", "Volume of 3rd chorus tap.", 0.0f, 1.0f},
    {"Delay", "ms", "Chorus delay in ms.", 0.1f, 100.0f},
    {"Rate", "hz", "Chorus modulation rate in hz.", 0.0f, 20.0f},
    {"Depth", "", "Chorus modulation depth.", 0.0f, 1.0f},
    {"Feedback", "", "Chorus feedback.", 0.0f, 1.0f},
};
// Fourteen rows for the fourteen defaults in createDSPByType; the levels are in hundredths of a
// decibel.
const ParameterInfo kSfxReverbParameters[] = {
    {"Dry Level", "mB", "Dry level.", -10000.0f, 0.0f},
    {"Room", "mB", "Room effect level at mid frequencies.", -10000.0f, 0.0f},
    {"Room HF", "mB", "Relative room effect level at high frequencies.", -10000.0f, 0.0f},
    {"Decay Time", "s", "Reverberation decay time at mid frequencies.", 0.1f, 20.0f},
    {"Decay HF Ratio", "", "High-frequency to mid-frequency decay time ratio.", 0.1f, 2.0f},
    {"Reflections", "mB", "Early reflections level relative to room effect.", -10000.0f, 1000.0f},
    {"Reflect Delay", "s", "Delay time of first reflection.", 0.0f, 0.3f},
    {"Reverb", "mB", "Late reverberation level relative to room effect.", -10000.0f, 2000.0f},
    {"Reverb Delay", "s", "Late reverberation delay time relative to first reflection.", 0.0f, 0.1f},
    {"Diffusion", "%", "Reverberation diffusion (echo density).", 0.0f, 100.0f},
    {"Density", "%", "Reverberation density (modal density).", 0.0f, 100.0f},
    {"HF Reference", "Hz", "Reference high frequency.", 20.0f, 20000.0f},
    {"Room LF", "mB", "Room effect level at low frequencies.", -10000.0f, 0.0f},
    {"LF Reference", "Hz", "Reference low frequency.", 20.0f, 1000.0f},
};

// The table and its length for a built-in type. Other types, mixers and described units included,
// get null and 0, so their callers see a unit without parameters and no index passes the range
// check.
const ParameterInfo* ParametersOf(FMOD_DSP_TYPE type, int& count)
{
    switch (type)
    {
#define KIT_PARAMETERS(table) count = int(sizeof(table) / sizeof(table[0])); return table
    case FMOD_DSP_TYPE_LOWPASS: KIT_PARAMETERS(kLowpassParameters);
    case FMOD_DSP_TYPE_HIGHPASS: KIT_PARAMETERS(kHighpassParameters);
    case FMOD_DSP_TYPE_ECHO: KIT_PARAMETERS(kEchoParameters);
    case FMOD_DSP_TYPE_DISTORTION: KIT_PARAMETERS(kDistortionParameters);
    case FMOD_DSP_TYPE_CHORUS: KIT_PARAMETERS(kChorusParameters);
    case FMOD_DSP_TYPE_SFXREVERB: KIT_PARAMETERS(kSfxReverbParameters);
#undef KIT_PARAMETERS
    default: count = 0; return nullptr;
    }
}

// Where a unit stands in its group's chain: its index, or the chain's length for the head.
bool ChainPosition(const FMOD::DSP::Impl& d, size_t& index, size_t& length)
{
    if (d.group == nullptr || d.group->m_Impl->head == nullptr)
        return false;
    const KitVector<FMOD::DSP*>& chain = d.group->m_Impl->dsps;
    length = chain.size();
    if (d.isHead)
    {
        index = length;
        return true;
    }
    for (size_t i = 0; i < length; ++i)
        if (chain[i]->m_Impl == &d)
        {
            index = i;
            return true;
        }
    return false;
}

// The unit feeding position `index` of the chain (the head feeds the first; the last feeds the head).
FMOD::DSP* Feeding(const FMOD::ChannelGroup::Impl& g, size_t index)
{
    return index == 0 ? g.head : g.dsps[index - 1];
}
} // namespace

FMOD_RESULT FMOD::DSP::getNumParameters(int* numparams)
{
    if (numparams == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ParametersOf(m_Impl->type, *numparams);
    return FMOD_OK;
}

// The name and label buffers must hold 16 bytes each, as only the description comes with a length.
FMOD_RESULT FMOD::DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min, float* max)
{
    int count = 0;
    const ParameterInfo* table = ParametersOf(m_Impl->type, count);
    if (index < 0 || index >= count)
        return FMOD_ERR_INVALID_PARAM;
    const ParameterInfo& p = table[index];
    if (name != nullptr)
        std::snprintf(name, 16, "%s", p.name);
    if (label != nullptr)
        std::snprintf(label, 16, "%s", p.label);
    if (description != nullptr && descriptionlen > 0)
        std::snprintf(description, size_t(descriptionlen), "%s", p.description);
    if (min != nullptr)
        *min = p.minimum;
    if (max != nullptr)
        *max = p.maximum;
    return FMOD_OK;
}

// Each unit has one input, index 0. The connection returned belongs to the feeding unit, as its
// output edge, so a mix set on it changes what this unit receives. A head with an empty chain has
// no connections.
FMOD_RESULT FMOD::DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    size_t at = 0, length = 0;
    if (index != 0 || !ChainPosition(*m_Impl, at, length) || length == 0)
        return FMOD_ERR_DSP_CONNECTION;
    FMOD::DSP* feeding = Feeding(*m_Impl->group->m_Impl, at);
    if (input != nullptr)
        *input = feeding;
    if (inputconnection != nullptr)
        *inputconnection = feeding->m_Impl->output;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    size_t at = 0, length = 0;
    if (index != 0 || !ChainPosition(*m_Impl, at, length) || length == 0)
        return FMOD_ERR_DSP_CONNECTION;
    const FMOD::ChannelGroup::Impl& g = *m_Impl->group->m_Impl;
    // The head's output is the first unit; the last unit's output is the head.
    FMOD::DSP* next = at == length ? g.dsps[0] : (at + 1 < length ? g.dsps[at + 1] : g.head);
    if (output != nullptr)
        *output = next;
    if (outputconnection != nullptr)
        *outputconnection = m_Impl->output;
    return FMOD_OK;
}

// Connects the path that leads around the unit just before this one. The target must be what feeds
// that unit: in a chain of A and B, B accepts the head and the head accepts A. Other targets are
// refused, so the chain cannot become a free graph. Calling it again sets the mix back to 1.
FMOD_RESULT FMOD::DSP::addInput(DSP* target, DSPConnection** connection)
{
    return Guarded([&]() -> FMOD_RESULT {
        if (target == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        Guard guard(m_Impl->system->m_Impl->lock);
        size_t at = 0, length = 0;
        // The first unit has no unit before its input in the chain (the head's input is the chain's end).
        if (!ChainPosition(*m_Impl, at, length) || length == 0 || at == 0)
            return FMOD_ERR_DSP_CONNECTION;
        const FMOD::ChannelGroup::Impl& g = *m_Impl->group->m_Impl;
        if (target != Feeding(g, at - 1))
            return FMOD_ERR_DSP_CONNECTION;
        m_Impl->around->m_Impl->connected = true;
        m_Impl->around->m_Impl->mix = 1.0f;
        if (connection != nullptr)
            *connection = m_Impl->around;
        return FMOD_OK;
    });
}

// ---------------------------------------------------------------------------------------------------
// Connections.

FMOD_RESULT FMOD::DSPConnection::setMix(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    Guard guard(m_Impl->owner->m_Impl->system->m_Impl->lock);
    m_Impl->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = m_Impl->mix;
    return FMOD_OK;
}

// An ordinary connection starts at its owner. For a path around a unit two steps back are needed:
// in a chain of A and B, the path into B finds A first and then A's input, the head.
FMOD_RESULT FMOD::DSPConnection::getInputUnit(DSP** unit)
{
    if (unit == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *unit = nullptr;
    if (!m_Impl->isAround)
    {
        *unit = m_Impl->owner;
        return FMOD_OK;
    }
    // A path around a unit starts where that unit's input comes from.
    FMOD::DSP* between = nullptr;
    if (!m_Impl->connected || m_Impl->owner->getInput(0, &between, nullptr) != FMOD_OK)
        return FMOD_ERR_DSP_CONNECTION;
    return between->getInput(0, unit, nullptr);
}

// The other way round from getInputUnit: a path around a unit ends at its owner, an ordinary
// connection at the unit that follows its owner.
FMOD_RESULT FMOD::DSPConnection::getOutputUnit(DSP** unit)
{
    if (unit == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *unit = nullptr;
    if (m_Impl->isAround)
    {
        *unit = m_Impl->connected ? m_Impl->owner : nullptr;
        return m_Impl->connected ? FMOD_OK : FMOD_ERR_DSP_CONNECTION;
    }
    return m_Impl->owner->getOutput(0, unit, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Reverb.

FMOD_RESULT FMOD::Reverb::release()
{
    FMOD::System::Impl& sys = *m_Impl->system->m_Impl;
    Guard guard(sys.lock);
    sys.reverbs.erase(std::remove(sys.reverbs.begin(), sys.reverbs.end(), this), sys.reverbs.end());
    Delete(m_Impl);
    Delete(this);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    if (!Finite(mindistance) || !Finite(maxdistance) ||
        (position != nullptr && (!Finite(position->x) || !Finite(position->y) || !Finite(position->z))))
        return FMOD_ERR_INVALID_FLOAT;
    Guard guard(m_Impl->system->m_Impl->lock);
    if (position != nullptr)
        m_Impl->position = *position;
    m_Impl->minDistance = std::max(mindistance, 0.0f);
    // Raised to the minimum if it is lower, so the maximum is never below the minimum. When both
    // are equal the zone has a hard edge and no fade.
    m_Impl->maxDistance = std::max(maxdistance, m_Impl->minDistance);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    if (position != nullptr)
        *position = m_Impl->position;
    if (mindistance != nullptr)
        *mindistance = m_Impl->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = m_Impl->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Guard guard(m_Impl->system->m_Impl->lock);
    *properties = m_Impl->properties;
    return FMOD_OK;
}

// An inactive zone is passed over when Mix looks for the one to hear, but what is already in the
// reverb's lines still rings out.
FMOD_RESULT FMOD::Reverb::setActive(bool active)
{
    Guard guard(m_Impl->system->m_Impl->lock);
    m_Impl->active = active;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *active = m_Impl->active;
    return FMOD_OK;
}
