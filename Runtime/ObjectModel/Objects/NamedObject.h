/*
 * Puts two layers between Object and the asset classes: one that adds no data, and one that adds a
 * name. Transfer calls run from the base down, so the name comes after whatever Object transfers.
 * The static class ID is also the slot under which the free RegisterClass_ functions queue each
 * class, and it has to match the ID the virtual getter returns.
 */
#pragma once
#include "Runtime/ObjectModel/Objects/CommonString.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// Base of every object that may carry editor-side data; in the player it adds nothing.
class EditorExtension : public Object
{
public:
    EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object::Transfer(transfer);
    }

    static int GetClassIDStatic() { return 18; }
    static const char* GetClassStringStatic() { return "EditorExtension"; }
    static bool IsAbstractStatic() { return false; }
    static bool IsSealedStatic() { return false; }
    static Object* ProduceInstance(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ProduceObjectOfType<EditorExtension>(label, mode);
    }
    static void RegisterClass();
    int GetClassIDVirtualInternal() const override { return 18; }
};

// The named base of all assets.
class NamedObject : public EditorExtension
{
public:
    NamedObject(MemLabelIdentifier label, ObjectCreationMode mode);

    // The pointer leads into m_Name, so a later SetName may invalidate it.
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name");
    }

    static int GetClassIDStatic() { return 130; }
    static const char* GetClassStringStatic() { return "NamedObject"; }
    static bool IsAbstractStatic() { return true; }
    static bool IsSealedStatic() { return false; }
    // An abstract class has nothing to make; Object::Produce passes this null on to its caller.
    static Object* ProduceInstance(MemLabelIdentifier, ObjectCreationMode) { return nullptr; }
    static void RegisterClass();
    int GetClassIDVirtualInternal() const override { return 130; }

protected:
    ConstantString m_Name;
};

void RegisterClass_EditorExtension();
void RegisterClass_NamedObject();
