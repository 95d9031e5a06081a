/*
 * Generates the per-backend serialization entry points of a manager class, each ending in the
 * class's own Transfer template. Two backends get special handling because they deal with a named
 * root node; the others go straight to the fields. The expansions are ordinary member definitions,
 * so a class may use them in one source file only and must declare each overload.
 */
#pragma once
// Included only by the .cpp files of manager classes: the transfer redirects of a manager. They
// are the usual ones, except that the type-tree pass and the tolerant reader wrap the fields in a
// root node "Base" whose type is the manager's registered class name. When the stored root has
// another type, the reader's converter (if any) reads the manager instead of its fields.
#include "Runtime/Serialize/ObjectTransfers.h"

// The root node is opened before the fields and closed after them, so the fields become its
// children. The begin and end calls must stay paired, or later nodes would end up at the wrong
// depth. If the class table has no name, the static class string is used.
#define OSTRA_REDIRECT_MANAGER_PROXY_TRANSFER(ClassName)                                  \
    void ClassName::VirtualRedirectTransfer(ProxyTransfer& transfer)                      \
    {                                                                                     \
        const char* typeName = Object::ClassIDToString(GetClassID());                     \
        transfer.BeginTransfer("Base", typeName ? typeName : GetClassStringStatic(), this, \
                               kNoTransferMetaFlags);                                     \
        Transfer(transfer);                                                               \
        transfer.EndTransfer();                                                           \
    }

// Away from the root no "Base" node is looked up and the fields are read directly. At the root,
// kNotFound is tested before the sign of the result: nothing was entered, so the fields keep their
// values and EndTransfer must not run. Any other negative result means the stored type differs;
// with no converter nothing is read, but the node is still closed. The name lookup has to match
// the one in the proxy macro, or data described there would not be recognized here.
#define OSTRA_REDIRECT_MANAGER_SAFE_READ(ClassName)                                              \
    void ClassName::VirtualRedirectTransfer(SafeBinaryRead& transfer)                             \
    {                                                                                             \
        if (!transfer.IsAtRoot())                                                                 \
        {                                                                                         \
            Transfer(transfer);                                                                   \
            return;                                                                               \
        }                                                                                         \
        const char* typeName = Object::ClassIDToString(GetClassID());                             \
        ConversionFunction* converter = nullptr;                                                  \
        const int found = transfer.BeginTransfer("Base", typeName ? typeName : GetClassStringStatic(), \
                                                 &converter, true);                              \
        if (found == SafeBinaryRead::kNotFound)                                                   \
            return;                                                                               \
        if (found < 0)                                                                            \
        {                                                                                         \
            if (converter != nullptr)                                                             \
                converter(this, transfer);                                                        \
        }                                                                                         \
        else                                                                                      \
            Transfer(transfer);                                                                   \
        transfer.EndTransfer();                                                                   \
    }

// Used at namespace scope in place of IMPLEMENT_OBJECT_SERIALIZE. A new transfer backend needs a
// line here as well, otherwise managers would lack its overload.
#define IMPLEMENT_MANAGER_SERIALIZE(ClassName)                         \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryWrite<false>)     \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryWrite<true>)      \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryRead<false>)      \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryRead<true>)       \
    OSTRA_REDIRECT_TRANSFER(ClassName, RemapPPtrTransfer)              \
    OSTRA_REDIRECT_MANAGER_PROXY_TRANSFER(ClassName)                   \
    OSTRA_REDIRECT_MANAGER_SAFE_READ(ClassName)
