#include "Runtime/Serialize/SerializeUtility.h"

#include <string.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char kTypesDoNotMatch[] = "Source and Destination Types do not match";
}

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    CachedWriter& cache = write.Init(flags, BuildTargetSelection::NoTarget());
    cache.InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    const size_t position = cache.GetPosition();
    if (!cache.CompleteWriting() || position != bytes.size())
        DebugStringToFile("Error while writing serialized data.", 0, __FILE__, __LINE__, kLogModeError);
}

void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags)
{
    // The reader only reads through the array; it takes it non-const for the shared interface.
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(bytes));
    StreamedBinaryRead<false> read;
    CachedReader& cache = read.Init(flags, object.GetMemoryLabel());
    cache.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(read);
    if (cache.End() > bytes.size())
        DebugStringToFile("Error while reading serialized data.", 0, __FILE__, __LINE__, kLogModeError);
}

void CompletedReadObjectFromVector(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(0);
}

void GenerateTypeTree(const Object& object, TypeTree& tree, TransferInstructionFlags flags)
{
    GenerateTypeTree(object, tree, flags, nullptr, 0);
}

void GenerateTypeTree(const Object& object, TypeTree& tree, TransferInstructionFlags flags, void* scriptObject,
                      size_t scriptSize)
{
    const RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    const size_t size = rtti != nullptr && rtti->size > 0 ? (size_t)rtti->size : 0;
    const char* className = rtti != nullptr && rtti->className != nullptr ? rtti->className : "";
    // Describing reads nothing of the object but its field addresses; the redirect is non-const
    // only because the other transfer kinds share its signature.
    Object& target = const_cast<Object&>(object);
    {
        tree.Reset();
        ProxyTransfer proxy(tree, flags, &target, size);
        proxy.SetScriptingObject(scriptObject, scriptSize);
        target.VirtualRedirectTransfer(proxy);
        // Field names never are "Base", so a root of that name is the redirect's own.
        if (tree.Root().Name() == "Base")
            return;
    }
    // This redirect moves the fields only: the root node named "Base" is added here.
    tree.Reset();
    ProxyTransfer proxy(tree, flags, &target, size);
    proxy.SetScriptingObject(scriptObject, scriptSize);
    proxy.BeginTransfer("Base", className, &target, kNoTransferMetaFlags);
    target.VirtualRedirectTransfer(proxy);
    proxy.EndTransfer();
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        DebugStringToFile(kTypesDoNotMatch, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (source.GetNeedsPerObjectTypeTree())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kInMemoryCopy);
        GenerateTypeTree(destination, destinationTree, kInMemoryCopy);
        if (!IsStreamedBinaryCompatible(sourceTree.Root(), destinationTree.Root()))
        {
            DebugStringToFile(kTypesDoNotMatch, 0, __FILE__, __LINE__, kLogModeError);
            return;
        }
    }
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToVector(source, buffer, kInMemoryCopy);
    ReadObjectFromVector(destination, buffer, kInMemoryCopy);
    CompletedReadObjectFromVector(destination);
}

void CopySerializedIfDifferent(Object& source, Object& destination)
{
    dynamic_array<uint8_t> sourceBytes(kMemTempAlloc);
    dynamic_array<uint8_t> destinationBytes(kMemTempAlloc);
    WriteObjectToVector(source, sourceBytes, kInMemoryCopy);
    WriteObjectToVector(destination, destinationBytes, kInMemoryCopy);
    if (sourceBytes.size() == destinationBytes.size() &&
        (sourceBytes.empty() || memcmp(sourceBytes.data(), destinationBytes.data(), sourceBytes.size()) == 0))
        return;
    CopySerialized(source, destination);
}
