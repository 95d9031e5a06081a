// The network simulator's link on a clock of the test's own: what leaves when, in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/RakNet/SimulatedLink.h"

using RakNet::SimulatedLink;

namespace
{
// A step pushes an item (id > 0) or, with id 0, pops everything allowed by its time.
struct LinkStep
{
    // Steps run in list order, and their times never go backwards within a case.
    RakNetTime time;
    int id;
    // Index into the array in RunLinkSteps, so it must be 0 to 2.
    int connection;
    unsigned channel;
    int priority;
    // Sets how long the item holds a limited link: 10 bytes are 80 bits, or 10 ms at 8000 bits a
    // second.
    size_t bytes;
};

// Returns a transcript of the pops: the time, a colon, each id that left and a semicolon. Pushes
// write nothing, so "0: 1;9:;10: 2;" means 1 left at 0, nothing could at 9, and 2 left at 10.
std::string RunLinkSteps(SimulatedLink& link, const std::vector<LinkStep>& steps)
{
    // Only the addresses matter: each element stands for another connection, and the values are
    // not read.
    static const int connections[3] = {};
    std::string out;
    for (const LinkStep& s : steps)
    {
        if (s.id > 0)
        {
            SimulatedLink::Item item;
            item.connection = &connections[s.connection];
            item.channel = s.channel;
            item.bytes = s.bytes;
            // The id travels as the pointer's value and is cast back after the pop; nothing
            // dereferences it.
            item.payload = reinterpret_cast<void*>(static_cast<intptr_t>(s.id));
            link.Push(item, s.priority, s.time);
            continue;
        }
        SimulatedLink::Item item;
        out += std::to_string(s.time) + ":";
        while (link.Pop(s.time, item))
            out += " " + std::to_string(reinterpret_cast<intptr_t>(item.payload));
        out += ";";
    }
    return out;
}
} // namespace

TEST(SimulatedLinkTest, UrgentMessagesGoFirstButNeverPastTheirOwnChannel)
{
    struct Case
    {
        const char* name;
        double bitsPerSecond;
        unsigned extraPing;
        std::vector<LinkStep> steps;
        const char* expected;
    };
    // A push row reads time, id, connection, channel, priority, bytes; a pop row gives the time
    // and id 0 and leaves the rest zero. A lower priority number is more urgent, so in the first
    // row 2 (priority 1) leaves before 1 (priority 3).
    const Case cases[] = {
        {"no limit: all at once, in order", 0, 0, {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 2, 1, 10}, {0, 0}}, "0: 2 1;"},
        {"the extra ping holds each",
         0,
         150,
         {{0, 1, 0, 1, 1, 10}, {10, 2, 0, 1, 1, 10}, {149, 0}, {150, 0}, {159, 0}, {160, 0}},
         "149:;150: 1;159:;160: 2;"},
        // 8000 bits a second: a 10-byte message holds the link for 10 ms.
        {"the bandwidth spaces them", 8000, 0, {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 1, 3, 10}, {0, 0}, {9, 0}, {10, 0}},
         "0: 1;9:;10: 2;"},
        {"a high one overtakes low ones of other channels",
         8000,
         0,
         {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 1, 3, 10}, {0, 3, 0, 1, 3, 10}, {0, 0}, {1, 4, 0, 2, 1, 10}, {10, 0}, {20, 0},
          {30, 0}},
         "0: 1;10: 4;20: 2;30: 3;"},
        {"the same channel of another connection is another channel",
         8000,
         0,
         {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 1, 3, 10}, {0, 0}, {1, 3, 1, 1, 0, 10}, {10, 0}, {20, 0}},
         "0: 1;10: 3;20: 2;"},
        {"an urgent one behind a low one of its channel waits in the low ones' turn",
         8000,
         0,
         {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 1, 3, 10}, {0, 3, 0, 2, 3, 10}, {0, 0}, {1, 4, 0, 1, 0, 10}, {10, 0}, {20, 0},
          {30, 0}},
         "0: 1;10: 2;20: 3;30: 4;"},
        {"an unknown priority counts as low",
         8000,
         0,
         {{0, 1, 0, 1, 3, 10}, {0, 2, 0, 2, 7, 10}, {0, 3, 0, 3, -1, 10}, {0, 4, 0, 4, 2, 10}, {0, 0}, {10, 0}, {20, 0},
          {30, 0}},
         "0: 4;10: 1;20: 2;30: 3;"},
    };
    for (const Case& c : cases)
    {
        SimulatedLink link;
        // The last argument, the variance, is 0, so the expected times are exact.
        link.Configure(c.bitsPerSecond, c.extraPing, 0);
        EXPECT_EQ(c.expected, RunLinkSteps(link, c.steps)) << c.name;
        // The last pop of each case has to drain whatever was pushed.
        EXPECT_TRUE(link.Empty()) << c.name;
    }
}

TEST(SimulatedLinkTest, TheVarianceNeverReordersAChannel)
{
    SimulatedLink link;
    link.Configure(0, 20, 100);
    static const int connection = 0;
    // Ids start at 1, so the 0 here lets the first item of each channel pass.
    std::vector<int> last(4, 0);
    bool reorderedAcross = false;
    int lastAny = 0;
    for (int id = 1; id <= 400; ++id)
    {
        SimulatedLink::Item item;
        item.connection = &connection;
        item.channel = unsigned(id % 4);
        item.bytes = 10;
        item.payload = reinterpret_cast<void*>(static_cast<intptr_t>(id));
        // Ids of one channel are 4 apart and 4 % 3 is 1, so priorities change from one item to the
        // next within every channel; its order must hold all the same.
        link.Push(item, id % 3, RakNetTime(id));
    }
    // The last push is at 400, so 1000 leaves ample time for the ping and variance; an item still
    // held then fails the Empty check below.
    for (RakNetTime now = 0; now < 1000 && !link.Empty(); ++now)
    {
        SimulatedLink::Item item;
        while (link.Pop(now, item))
        {
            const int id = int(reinterpret_cast<intptr_t>(item.payload));
            EXPECT_GT(id, last[item.channel]) << "channel " << item.channel;
            // The variance may only add to the ping of 20, never shorten it.
            EXPECT_GE(now, RakNetTime(id) + 20) << id;
            last[item.channel] = id;
            reorderedAcross = reorderedAcross || id < lastAny;
            lastAny = id;
        }
    }
    EXPECT_TRUE(link.Empty());
    EXPECT_TRUE(reorderedAcross); // the variance and the priorities did act
}

TEST(SimulatedLinkTest, TurnedOffItStillDrainsInOrderAndGivesUpTheRest)
{
    SimulatedLink link;
    link.Configure(8000, 0, 0);
    static const int connection = 0;
    for (int id = 1; id <= 3; ++id)
    {
        SimulatedLink::Item item;
        item.connection = &connection;
        item.channel = 1;
        item.bytes = 10;
        item.payload = reinterpret_cast<void*>(static_cast<intptr_t>(id));
        // All three are pushed at 0, and the first to leave holds the link until 10, so 2 and 3
        // are still queued when the limit goes.
        link.Push(item, LOW_PRIORITY, 0);
    }
    SimulatedLink::Item item;
    ASSERT_TRUE(link.Pop(0, item));
    link.Configure(0, 0, 0);
    // Simulating tells about the settings and Empty about the queue: with all settings at zero the
    // link still holds 2 and 3.
    EXPECT_FALSE(link.Simulating());
    EXPECT_FALSE(link.Empty());
    // The item keeps the channel and connection of the one just popped, so 4 queues behind 2 and 3
    // despite its higher priority.
    item.payload = reinterpret_cast<void*>(static_cast<intptr_t>(4));
    link.Push(item, SYSTEM_PRIORITY, 1);
    std::string order;
    // Time 1 is before the 10 at which the old limit would have freed the link, so all three
    // leaving now shows that the limit is gone.
    while (link.Pop(1, item))
        order += std::to_string(reinterpret_cast<intptr_t>(item.payload));
    EXPECT_EQ("234", order);

    link.Push(item, HIGH_PRIORITY, 5);
    link.Push(item, LOW_PRIORITY, 5);
    int left = 0;
    // PopAny takes no time: it hands back what is queued so that an owner can release the
    // payloads. Only the count is checked here.
    while (link.PopAny(item))
        ++left;
    EXPECT_EQ(2, left);
    EXPECT_TRUE(link.Empty());
}
