/*
 * Turns proxy movement into contact candidates. Creating, moving or touching a proxy records its
 * id; UpdatePairs later queries the tree with the fat box of each recorded proxy, gathers the hits
 * through QueryCallback, sorts them and reports them by user data. Queries, ray casts and the tree
 * figures go straight to the tree and do not depend on the buffers.
 */
#pragma once
// The broad phase: one tree proxy per fixture child and the buffer of proxies that moved since the
// last pair search. UpdatePairs hands each new pair of overlapping fat boxes to the contact manager once.
#include "Runtime/Physics2D/Engine/Collision/b2DynamicTree.h"

#include <algorithm>

struct b2Pair
{
    int32_t proxyIdA;
    int32_t proxyIdB;
};

class b2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    // Buffers the proxy as moved without changing the tree.
    void TouchProxy(int32_t proxyId);

    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
    {
        // Compares the fat boxes, so it can be true while the tight boxes are apart.
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32_t GetProxyCount() const { return m_proxyCount; }
    // Counts slots, including duplicates and those blanked by UnBufferMove, until UpdatePairs
    // resets it.
    int32_t GetMoveCount() const { return m_moveCount; }

    // callback->AddPair(userDataA, userDataB) for each distinct new pair.
    template<typename T> void UpdatePairs(T* callback);
    template<typename T> void Query(T* callback, const b2AABB& aabb) const { m_tree.Query(callback, aabb); }
    template<typename T> void RayCast(T* callback, const b2RayCastInput& input) const { m_tree.RayCast(callback, input); }

    int32_t GetTreeHeight() const { return m_tree.GetHeight(); }
    int32_t GetTreeBalance() const { return m_tree.GetMaxBalance(); }
    float GetTreeQuality() const { return m_tree.GetAreaRatio(); }
    void ShiftOrigin(const b2Vec2& newOrigin) { m_tree.ShiftOrigin(newOrigin); }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // The tree's query callback while pairs are collected.
    bool QueryCallback(int32_t proxyId);

private:
    void BufferMove(int32_t proxyId);
    void UnBufferMove(int32_t proxyId);

    b2DynamicTree m_tree;
    int32_t m_proxyCount;
    int32_t* m_moveBuffer;
    int32_t m_moveCapacity;
    int32_t m_moveCount;
    b2Pair* m_pairBuffer;
    int32_t m_pairCapacity;
    int32_t m_pairCount;
    int32_t m_queryProxyId;
};

// Orders by proxyIdA, then proxyIdB: (2, 9), (3, 4), (3, 7). Equal pairs end up side by side,
// which the skipping loop in UpdatePairs relies on.
inline bool b2PairLessThan(const b2Pair& pair1, const b2Pair& pair2)
{
    if (pair1.proxyIdA < pair2.proxyIdA)
        return true;
    if (pair1.proxyIdA == pair2.proxyIdA)
        return pair1.proxyIdB < pair2.proxyIdB;
    return false;
}

template<typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        const b2AABB fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }
    // Emptied before the callbacks run, so a proxy buffered from inside AddPair stays queued for
    // the next call.
    m_moveCount = 0;

    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, b2PairLessThan);

    int32_t i = 0;
    while (i < m_pairCount)
    {
        // Points into m_pairBuffer and is read again after AddPair returns, so the callback must
        // not start another UpdatePairs.
        const b2Pair* primaryPair = m_pairBuffer + i;
        void* userDataA = m_tree.GetUserData(primaryPair->proxyIdA);
        void* userDataB = m_tree.GetUserData(primaryPair->proxyIdB);
        // A pair reported by an earlier call comes again if either proxy was buffered since and
        // the fat boxes still overlap, so AddPair has to recognise pairs it already knows.
        callback->AddPair(userDataA, userDataB);
        ++i;
        while (i < m_pairCount)
        {
            const b2Pair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}
