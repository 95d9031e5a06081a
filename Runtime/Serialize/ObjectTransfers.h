#pragma once
// Included by the .cpp of every object class: instantiates the class's Transfer for each transfer
// kind behind the virtual redirects declared by DECLARE_OBJECT_CLASS.
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#define OSTRA_REDIRECT_TRANSFER(ClassName, Kind) \
    void ClassName::VirtualRedirectTransfer(Kind& transfer) { Transfer(transfer); }

// The tolerant reader finds fields under the stored tree's root: when nobody opened the root yet,
// the redirect opens it as "Base" with the registered class name.
#define OSTRA_REDIRECT_SAFE_READ(ClassName)                                                   \
    void ClassName::VirtualRedirectTransfer(SafeBinaryRead& transfer)                         \
    {                                                                                         \
        if (!transfer.IsAtRoot())                                                             \
        {                                                                                     \
            Transfer(transfer);                                                               \
            return;                                                                           \
        }                                                                                     \
        const char* typeName = Object::ClassIDToString(GetClassID());                         \
        ConversionFunction* converter;                                                        \
        if (transfer.BeginTransfer("Base", typeName ? typeName : GetClassStringStatic(),      \
                                   &converter, true) == SafeBinaryRead::kNotFound)            \
            return;                                                                           \
        Transfer(transfer);                                                                   \
        transfer.EndTransfer();                                                               \
    }

#define IMPLEMENT_OBJECT_SERIALIZE(ClassName)                          \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryWrite<false>)     \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryWrite<true>)      \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryRead<false>)      \
    OSTRA_REDIRECT_TRANSFER(ClassName, StreamedBinaryRead<true>)       \
    OSTRA_REDIRECT_TRANSFER(ClassName, RemapPPtrTransfer)              \
    OSTRA_REDIRECT_TRANSFER(ClassName, ProxyTransfer)                  \
    OSTRA_REDIRECT_SAFE_READ(ClassName)
