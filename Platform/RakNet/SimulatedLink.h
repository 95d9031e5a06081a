#pragma once
// The network simulator's link: sends held for an extra ping (plus a share of a variance) and spaced to a
// bandwidth, the more urgent priorities first. Whatever one connection sends on one channel leaves in the
// order it was sent: a message never overtakes an earlier one of its channel.
#include <cstddef>
#include <deque>
#include <map>
#include <random>
#include <utility>

#include "RakNetTypes.h"

namespace RakNet
{
class SimulatedLink
{
public:
    struct Item
    {
        const void* connection = nullptr;
        unsigned tag = 0; // the caller's, handed back (e.g. which life of the connection sent it)
        unsigned channel = 0;
        size_t bytes = 0;
        void* payload = nullptr;
        RakNetTime due = 0;
    };

    // bitsPerSecond 0: no limit. All zero turns the simulation off; what is queued still leaves in order.
    void Configure(double bitsPerSecond, unsigned extraPing, unsigned variance);
    bool Simulating() const { return m_BitsPerSecond > 0 || m_ExtraPing > 0 || m_Variance > 0; }
    bool Empty() const { return m_Queued == 0; }

    // Priorities as PacketPriority (SYSTEM most urgent); others count as LOW.
    void Push(const Item& item, int priority, RakNetTime now);
    // The next item allowed to leave by now: the most urgent level's first item that is due, once the
    // bandwidth has let the one before it go.
    bool Pop(RakNetTime now, Item& out);
    // Everything still queued, without regard to time (to destroy it).
    bool PopAny(Item& out);

private:
    static const int kLevels = NUMBER_OF_PRIORITIES;
    struct Channel
    {
        int level = 0;
        unsigned queued = 0;
        RakNetTime lastDue = 0;
    };
    void Taken(const Item& item);

    double m_BitsPerSecond = 0;
    unsigned m_ExtraPing = 0;
    unsigned m_Variance = 0;
    std::deque<Item> m_Levels[kLevels];
    RakNetTime m_LevelDue[kLevels] = {};
    std::map<std::pair<const void*, unsigned>, Channel> m_Channels;
    size_t m_Queued = 0;
    double m_LinkFree = 0; // when the bandwidth lets the next item go, in milliseconds
    std::minstd_rand m_Random{12345};
};
} // namespace RakNet
