#pragma once
// Serialization as a service: writing an object to bytes and back, copying serialized state
// between objects of one class, and an object's type tree. Everything goes through the object's
// virtual transfer redirects, so it serves every registered class.
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/CollectPPtrs.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

class Object;
class TypeTree;

// Replaces `bytes` with the object's streamed form (native byte order).
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes,
                         TransferInstructionFlags flags = kNoTransferInstructionFlags);
// Overwrites the object's serialized fields from `bytes`.
void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes,
                          TransferInstructionFlags flags = kNoTransferInstructionFlags);
// Finishes an object after ReadObjectFromVector: consistency check, then wake-up with mode 0.
void CompletedReadObjectFromVector(Object& object);

// Copies every serialized field of `source` onto `destination` (same class only).
void CopySerialized(Object& source, Object& destination);
// The same, skipped when both already serialize to the same bytes.
void CopySerializedIfDifferent(Object& source, Object& destination);

// Replaces `tree` with the object's type tree, byte offsets measured within the object.
void GenerateTypeTree(const Object& object, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags);
// The same, with the fields that lie inside `scriptObject` (a script component's instance, `scriptSize`
// bytes) given their offsets there with the top bit set.
void GenerateTypeTree(const Object& object, TypeTree& tree, TransferInstructionFlags flags, void* scriptObject,
                      size_t scriptSize);
