// Script components read through the tolerant reader: a script class's own stored type tree (or a
// tree taken from the input) over random object bytes, so the script-field commands meet every
// truncation, count and type mismatch.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: the tree comes from the input
// in the versioned blob form, else the script's own tree; bits 2-7: which script class), bytes 1-2
// give the length of the tree part, the rest is the object data. With the script's own tree an
// empty data part is replaced by the script's own bytes.
//
// Seeds: run with OSTRA_SCRIPT_COMPONENT_SEEDS=<folder> set and the fuzzer writes every script class's
// component whole in both byte orders, over its own tree and with the tree in the input (version 9's
// recursive form), there and exits; Fuzz/corpus/ScriptComponent was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Support/ObjectStreams.h"
#include "Support/SerializedFileWriter.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
struct FuzzedScript
{
    DavaVurudirov* component = nullptr;
    MonoClass* klass = nullptr;
    TypeTree tree;
    dynamic_array<uint8_t> bytes;
};

std::vector<FuzzedScript>* gFuzzedScripts = nullptr;
const char* const kScriptClasses[] = {"Carrier", "DeepHolder", "NarrowHolder", "TwentyFields", "Crowd", "Layout", "Shapes"};

void IgnoreLog(const std::string&, int, const char*, int, int, int, int, LogEntryCallback)
{
}

bool StartScriptWorld()
{
    if (MonoTest::StartScriptWorldWith([] { return MonoTest::StartWithGameAssembly(); }, true) !=
        MonoManager::kReloadOK)
        return false;
    gFuzzedScripts = new std::vector<FuzzedScript>();
    for (const char* name : kScriptClasses)
    {
        FuzzedScript script;
        script.klass = MonoTest::GameClass("Game.Fields", name);
        // Without a game object: nothing outside the component is touched by what the bytes say.
        script.component = static_cast<DavaVurudirov*>(
            Object::Produce(kClassID_DavaVurudirov, 0, kMemBaseObject, kCreateObjectDefault));
        if (script.klass == nullptr || script.component == nullptr)
            return false;
        script.component->SetClass(script.klass);
        GenerateTypeTree(*script.component, script.tree);
        WriteObjectToVector(*script.component, script.bytes);
        gFuzzedScripts->push_back(script);
    }
    RegisterLogToConsole(&IgnoreLog);
    return true;
}

void WriteScriptComponentSeeds(const char* folder)
{
    int written = 0;
    for (size_t i = 0; i < gFuzzedScripts->size(); ++i)
        for (int mode = 0; mode < 4; ++mode)
        {
            FuzzedScript& script = (*gFuzzedScripts)[i];
            const bool swap = (mode & 1) != 0;
            std::vector<uint8_t> tree;
            if (mode & 2)
            {
                const uint8_t version[4] = {0, 0, 0, 9};
                const uint8_t little[4] = {9, 0, 0, 0};
                tree.assign(swap ? version : little, (swap ? version : little) + 4);
                TestSupport::WriteRecursiveTypeTree(script.tree, tree, swap);
            }
            const dynamic_array<uint8_t> object = TestSupport::WriteObject(*script.component, swap);
            const uint8_t header[3] = {(uint8_t)(mode | (i << 2)), (uint8_t)(tree.size() & 0xFF), (uint8_t)(tree.size() >> 8)};
            const std::string path = std::string(folder) + "/" + kScriptClasses[i] + ((mode & 2) ? "-tree" : "-own") +
                                     (swap ? "-swapped" : "");
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr)
                continue;
            fwrite(header, 1, sizeof(header), f);
            fwrite(tree.data(), 1, tree.size(), f);
            fwrite(object.data(), 1, object.size(), f);
            fclose(f);
            ++written;
        }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!StartScriptWorld())
        return 1;
    if (const char* folder = getenv("OSTRA_SCRIPT_COMPONENT_SEEDS"))
    {
        WriteScriptComponentSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gFuzzedScripts == nullptr || size < 3)
        return 0;
    const uint8_t mode = data[0];
    const size_t treeSize = (size_t)data[1] | ((size_t)data[2] << 8);
    const uint8_t* rest = data + 3;
    const size_t restSize = size - 3;
    FuzzedScript& script = (*gFuzzedScripts)[(mode >> 2) % gFuzzedScripts->size()];
    const bool swap = (mode & 1) != 0;

    TypeTree inputTree;
    const TypeTree* tree = &script.tree;
    const uint8_t* objectData = rest;
    size_t objectSize = restSize;
    if ((mode & 2) != 0)
    {
        const size_t take = treeSize < restSize ? treeSize : restSize;
        const uint8_t* cursor = rest;
        if (!ReadVersionedTypeTreeFromVector(inputTree, cursor, rest + take, swap))
            return 0;
        tree = &inputTree;
        objectData = rest + take;
        objectSize = restSize - take;
    }
    dynamic_array<uint8_t> bytes;
    if (objectSize == 0 && tree == &script.tree)
        bytes = script.bytes;
    else
        bytes.assign(objectData, objectData + objectSize);

    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree->Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags);
    read.InitRead(source);
    script.component->VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
    // A read that named another script leaves the component as the bytes said; bind it back.
    if (script.component->GetClass() != script.klass)
        script.component->SetClass(script.klass);
    return 0;
}

// The CLI runtime keeps its own allocations until the process ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
