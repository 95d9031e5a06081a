#pragma once
// The class traits and factory of a concrete test object class that has no stored fields of its own
// (so it needs none of the transfer redirects that DECLARE_OBJECT_CLASS declares). Place it in the
// class's public section; `name` is any expression giving the class name.
#include "Runtime/ObjectModel/Objects/Object.h"

#define OSTRA_TEST_OBJECT_CLASS(ClassName, BaseName, classID, name)                                             \
    static int GetClassIDStatic() { return classID; }                                                          \
    static const char* GetClassStringStatic() { return name; }                                                 \
    static bool IsAbstractStatic() { return false; }                                                           \
    static bool IsSealedStatic() { return false; }                                                             \
    static Object* ProduceInstance(MemLabelIdentifier label, ObjectCreationMode mode)                          \
    {                                                                                                          \
        return ProduceObjectOfType<ClassName>(label, mode);                                                    \
    }                                                                                                          \
    static void RegisterClass() { RegisterClassWithBase<ClassName, BaseName>(); }                              \
    int GetClassIDVirtualInternal() const override { return classID; }
