/*
 * Supplies the creation, destruction and narrow-phase test of each contact class. The factories
 * take memory from the block allocator by the size of the concrete class, and the same class must
 * give it back. Each Evaluate casts its two shapes without a check, relying on b2Contact::Create
 * having put the fixtures in the registered order. Chains have no collision routine of their own
 * here: one child is copied out as an edge and goes through the edge routines.
 */
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2ContactKinds.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <new>

namespace
{
// One template serves all kinds, so allocation and release agree on sizeof(Kind).
template<class Kind>
b2Contact* CreateContactOfKind(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                               b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(Kind));
    // Placement new builds the contact in the allocator's block, so plain delete must never be
    // used on it.
    return new (memory) Kind(fixtureA, indexA, fixtureB, indexB);
}

template<class Kind>
void DestroyContactOfKind(b2Contact* contact, b2BlockAllocator* allocator)
{
    // The destructor is called by hand because Free releases only memory. Kind must be the
    // contact's exact class: another one could pass a wrong size, and the allocator needs the size
    // the block was allocated with.
    static_cast<Kind*>(contact)->~Kind();
    allocator->Free(contact, sizeof(Kind));
}
} // namespace

// Gives each class static functions with the exact signatures the registry stores as pointers.
#define OSTRA_B2_CONTACT_FACTORY(Name)                                                                          \
    b2Contact* Name::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,           \
                            b2BlockAllocator* allocator)                                                        \
    {                                                                                                           \
        return CreateContactOfKind<Name>(fixtureA, indexA, fixtureB, indexB, allocator);                        \
    }                                                                                                           \
    void Name::Destroy(b2Contact* contact, b2BlockAllocator* allocator)                                         \
    {                                                                                                           \
        DestroyContactOfKind<Name>(contact, allocator);                                                         \
    }

// Needs one line for each class the header declares; a missing one leaves the Create and Destroy
// that the registry refers to undefined.
OSTRA_B2_CONTACT_FACTORY(b2CircleContact)
OSTRA_B2_CONTACT_FACTORY(b2PolygonAndCircleContact)
OSTRA_B2_CONTACT_FACTORY(b2PolygonContact)
OSTRA_B2_CONTACT_FACTORY(b2EdgeAndCircleContact)
OSTRA_B2_CONTACT_FACTORY(b2EdgeAndPolygonContact)
OSTRA_B2_CONTACT_FACTORY(b2ChainAndCircleContact)
OSTRA_B2_CONTACT_FACTORY(b2ChainAndPolygonContact)

#undef OSTRA_B2_CONTACT_FACTORY

void b2CircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideCircles(manifold, static_cast<const b2CircleShape*>(m_fixtureA->GetShape()), xfA,
                     static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Fixture A must be the polygon. A circle and polygon pair arriving the other way round was
    // swapped when the contact was created.
    b2CollidePolygonAndCircle(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA,
                              static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygons(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA,
                      static_cast<const b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // The edge comes first here too, whichever fixture was passed to Create first.
    b2CollideEdgeAndCircle(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
                           static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndPolygon(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
                            static_cast<const b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}

void b2ChainAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // m_indexA names the chain's child, so a chain touching a body with several of its edges needs
    // a separate contact for each.
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(m_fixtureA->GetShape());
    // A temporary on the stack, rebuilt at every evaluation; the contact keeps no copy of the
    // edge.
    b2EdgeShape edge;
    chain->GetChildEdge(&edge, m_indexA);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2ChainAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(m_fixtureA->GetShape());
    b2EdgeShape edge;
    // As with circles, the child is turned into an edge first, and fixture A's transform applies
    // to it unchanged because the edge belongs to that fixture.
    chain->GetChildEdge(&edge, m_indexA);
    b2CollideEdgeAndPolygon(manifold, &edge, xfA, static_cast<const b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}
