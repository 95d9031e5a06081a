/*
 * Keeps two growing arrays beside the dynamic tree: the ids of proxies whose pairs must be
 * searched again, and the pairs those searches find. Creating, moving or touching a proxy can
 * append its id; destroying one blanks its entries. While pairs are collected the tree calls
 * QueryCallback for overlapping proxies, and m_queryProxyId holds the one being searched for.
 */
#include "Runtime/Physics2D/Engine/Collision/b2BroadPhase.h"

#include <cstring>

namespace
{
constexpr int32_t kInitialBroadPhaseBufferCapacity = 16;
}

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;
    m_pairCapacity = kInitialBroadPhaseBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * sizeof(b2Pair)));
    m_moveCapacity = kInitialBroadPhaseBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * sizeof(int32_t)));
    m_queryProxyId = e_nullProxy;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32_t b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32_t proxyId)
{
    // Done before the tree releases the proxy: an id left in the buffer would make the next
    // UpdatePairs read the box of a destroyed proxy.
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32_t proxyId)
{
    BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32_t proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        int32_t* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * sizeof(int32_t)));
        std::memcpy(m_moveBuffer, oldBuffer, m_moveCount * sizeof(int32_t));
        b2Free(oldBuffer);
    }
    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void b2BroadPhase::UnBufferMove(int32_t proxyId)
{
    // The whole buffer is scanned because TouchProxy can add an id twice. Slots are blanked, not
    // removed, so m_moveCount stays as it is.
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
}

bool b2BroadPhase::QueryCallback(int32_t proxyId)
{
    // A proxy never pairs with itself.
    if (proxyId == m_queryProxyId)
        return true;

    if (m_pairCount == m_pairCapacity)
    {
        b2Pair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * sizeof(b2Pair)));
        std::memcpy(m_pairBuffer, oldBuffer, m_pairCount * sizeof(b2Pair));
        b2Free(oldBuffer);
    }
    // Smaller id first, so a pair found from both sides, 7 from 3 and 3 from 7, is stored as (3,
    // 7) twice and UpdatePairs can drop the repeat.
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}
