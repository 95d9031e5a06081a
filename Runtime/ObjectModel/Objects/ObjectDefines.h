/*
 * Ties a class to the class registry and to the virtual slots of Object through one macro.
 * RegisterClassWithBase reads the static traits when RegisterClass() runs, and registers the base
 * first if the registry does not know it yet. Creation runs from ProduceInstance through
 * ObjectProducer to ProduceObjectOfType, while GetClassIDVirtualInternal gives a live object the
 * same ID, which CalculateCachedClassID stores in it.
 */
#pragma once
// The boilerplate every object class carries: its class traits, its factory and the per-kind
// transfer redirects that route a virtual transfer call to the class's own Transfer template.
// The redirects are defined by IMPLEMENT_OBJECT_SERIALIZE (Runtime/Serialize/ObjectTransfers.h)
// in the class's .cpp, so headers stay free of the transfer machinery.
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// Produces concrete classes; abstract ones have no factory.
template<class T, bool kAbstract>
struct ObjectProducer
{
    static Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode) { return ProduceObjectOfType<T>(label, mode); }
};
// RegisterClassWithBase names &T::ProduceInstance even when it then picks nullptr for an abstract
// class, so that function has to compile. This specialization keeps ProduceObjectOfType<T>, which
// constructs a T, from being instantiated there.
template<class T>
struct ObjectProducer<T, true>
{
    static Object* Produce(MemLabelIdentifier, ObjectCreationMode) { return nullptr; }
};

// Goes inside the class body and ends in private:, so members declared after it need their own
// access label. A concrete class must have a constructor taking (label, mode), and abstract must
// be a compile-time constant because it is a template argument. The ID has to fit the 11 bits of
// m_CachedClassID: 2047 is kept, 2048 would be stored as 0.
#define DECLARE_OBJECT_CLASS(ClassName, BaseName, classID, abstract, sealed)                                   \
public:                                                                                                        \
    typedef BaseName Super;                                                                                    \
    enum { kClassID = classID };                                                                               \
    static int GetClassIDStatic() { return classID; }                                                          \
    static const char* GetClassStringStatic() { return #ClassName; }                                           \
    static bool IsAbstractStatic() { return abstract; }                                                        \
    static bool IsSealedStatic() { return sealed; }                                                            \
    static Object* ProduceInstance(MemLabelIdentifier label, ObjectCreationMode mode)                          \
    {                                                                                                          \
        return ObjectProducer<ClassName, abstract>::Produce(label, mode);                                      \
    }                                                                                                          \
    static void RegisterClass() { RegisterClassWithBase<ClassName, BaseName>(); }                              \
    int GetClassIDVirtualInternal() const override { return classID; }                                         \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                               \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;                                \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                                \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                                 \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                        \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                            \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                           \
                                                                                                               \
private:
