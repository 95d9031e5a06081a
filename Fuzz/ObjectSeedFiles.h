#pragma once
// Seeds of the object-reader fuzzers: each sample object written for the four reader modes, one file
// a mode, named <name>-streamed, -streamed-swapped, -tolerant and -tolerant-swapped, holding the mode
// byte (bit 0 swapped, bit 1 tolerant, the kind's bits above) before the object's bytes.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "Support/ObjectStreams.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace FuzzSupport
{
// make(kind) gives a new sample object, handed to destroy(object) once written; kindBits(kind) its bits
// of the mode byte. The prefix (fixed fields of the fuzzer's own input) goes between the mode byte
// and the object's bytes.
template<class MakeObject, class KindBits, class DestroyObject>
void WriteObjectSeeds(const char* folder, const char* const* names, int kinds, const std::string& prefix,
                      MakeObject make, KindBits kindBits, DestroyObject destroy)
{
    int written = 0;
    for (int kind = 0; kind < kinds; ++kind)
        for (int mode = 0; mode < 4; ++mode)
        {
            auto* object = make(kind);
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*object, (mode & 1) != 0);
            destroy(object);
            const uint8_t modeByte = (uint8_t)(mode | kindBits(kind));
            const std::string path = std::string(folder) + "/" + names[kind] + ((mode & 2) ? "-tolerant" : "-streamed") +
                                     ((mode & 1) ? "-swapped" : "");
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr)
                continue;
            fwrite(&modeByte, 1, 1, f);
            fwrite(prefix.data(), 1, prefix.size(), f);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
            ++written;
        }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

template<class MakeObject, class KindBits, class DestroyObject>
void WriteObjectSeeds(const char* folder, const char* const* names, int kinds, MakeObject make, KindBits kindBits,
                      DestroyObject destroy)
{
    WriteObjectSeeds(folder, names, kinds, std::string(), make, kindBits, destroy);
}

// The same for sample objects that stand alone.
template<class MakeObject, class KindBits>
void WriteObjectSeeds(const char* folder, const char* const* names, int kinds, MakeObject make, KindBits kindBits)
{
    WriteObjectSeeds(folder, names, kinds, make, kindBits, [](Object* object) { DestroySingleObject(object); });
}
} // namespace FuzzSupport
