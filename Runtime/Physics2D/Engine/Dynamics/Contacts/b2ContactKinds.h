/*
 * Declares the contact classes from one macro, since they differ only in their Evaluate. Their
 * static Create and Destroy are what b2Contact registers in its table, and the constructors just
 * forward to the base. No class adds data of its own.
 */
#pragma once
// The contact class of each registered shape-type pair. The chain contacts collide their child edge.
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"

// The constructor is public because a free function template builds the object by placement new.
// Create and Destroy are static so that they fit the registry's plain function pointers.
#define OSTRA_B2_CONTACT_KIND(Name)                                                                              \
    class Name : public b2Contact                                                                                \
    {                                                                                                            \
    public:                                                                                                      \
        static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,       \
                                 b2BlockAllocator* allocator);                                                   \
        static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);                                    \
        Name(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)                           \
            : b2Contact(fixtureA, indexA, fixtureB, indexB)                                                      \
        {                                                                                                        \
        }                                                                                                        \
        ~Name() override {}                                                                                      \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;           \
    };

// The name order gives the fixture order, polygon before circle for example. A new kind also needs
// its factory, its Evaluate and an AddType call.
OSTRA_B2_CONTACT_KIND(b2CircleContact)
OSTRA_B2_CONTACT_KIND(b2PolygonAndCircleContact)
OSTRA_B2_CONTACT_KIND(b2PolygonContact)
OSTRA_B2_CONTACT_KIND(b2EdgeAndCircleContact)
OSTRA_B2_CONTACT_KIND(b2EdgeAndPolygonContact)
OSTRA_B2_CONTACT_KIND(b2ChainAndCircleContact)
OSTRA_B2_CONTACT_KIND(b2ChainAndPolygonContact)

#undef OSTRA_B2_CONTACT_KIND
