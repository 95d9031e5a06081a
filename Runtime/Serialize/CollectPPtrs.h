#pragma once
// Collecting every object an object depends on through references marked to be followed.
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

class Object;

// Adds each followed, resolvable reference to the set once. Objects are visited from a work
// list rather than by recursion, so a long chain of references cannot exhaust the stack.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& collected) : m_Collected(collected) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;
    // Visits the references of every object queued so far, and of those they reach.
    void Run();

private:
    std::set<int>& m_Collected;
    std::vector<Object*> m_Pending;
};

void CollectPPtrs(Object& object, std::set<int>& collected);
void CollectPPtrs(Object& object, dynamic_array<Object*>& collected);
