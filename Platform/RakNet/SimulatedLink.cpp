#include "SimulatedLink.h"

#include <algorithm>

namespace RakNet
{
void SimulatedLink::Configure(double bitsPerSecond, unsigned extraPing, unsigned variance)
{
    m_BitsPerSecond = bitsPerSecond > 0 ? bitsPerSecond : 0;
    m_ExtraPing = extraPing;
    m_Variance = variance;
}

void SimulatedLink::Push(const Item& item, int priority, RakNetTime now)
{
    int level = priority >= 0 && priority < kLevels ? priority : LOW_PRIORITY;
    Channel& channel = m_Channels[{item.connection, item.channel}];
    // Behind a less urgent message of its own channel a message waits in that one's level, and it is
    // never due before it: so it cannot leave first.
    if (channel.queued > 0)
        level = std::max(level, channel.level);
    Item queued = item;
    queued.due = now + m_ExtraPing + (m_Variance ? RakNetTime(m_Random() % (m_Variance + 1u)) : 0);
    // Each level leaves in its order, so its due times never fall.
    queued.due = std::max({queued.due, m_LevelDue[level], channel.queued > 0 ? channel.lastDue : 0});
    m_LevelDue[level] = queued.due;
    channel.level = level;
    channel.lastDue = queued.due;
    ++channel.queued;
    m_Levels[level].push_back(queued);
    ++m_Queued;
}

bool SimulatedLink::Pop(RakNetTime now, Item& out)
{
    if (m_Queued == 0 || (m_BitsPerSecond > 0 && double(now) < m_LinkFree))
        return false;
    for (std::deque<Item>& level : m_Levels)
    {
        if (level.empty() || level.front().due > now)
            continue;
        out = level.front();
        level.pop_front();
        Taken(out);
        if (m_BitsPerSecond > 0)
            m_LinkFree = std::max(m_LinkFree, double(now)) + double(out.bytes) * 8000.0 / m_BitsPerSecond;
        return true;
    }
    return false;
}

bool SimulatedLink::PopAny(Item& out)
{
    for (std::deque<Item>& level : m_Levels)
    {
        if (level.empty())
            continue;
        out = level.front();
        level.pop_front();
        Taken(out);
        return true;
    }
    return false;
}

void SimulatedLink::Taken(const Item& item)
{
    --m_Queued;
    auto found = m_Channels.find({item.connection, item.channel});
    if (found != m_Channels.end() && --found->second.queued == 0)
        m_Channels.erase(found);
}
} // namespace RakNet
