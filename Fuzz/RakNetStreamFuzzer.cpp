// Random bytes read through our network peer's bit stream and compressed texts, as the legacy
// network layer reads messages: values of every width at every bit offset, texts of several buffer
// sizes, and the copy of the remaining bits into another stream.
//
// Also tables through the table serializer and the lightweight database's requests through their
// readers.
//
// And the legacy network layer's view IDs and its state packer's reads.
//
// Input: byte 0 is the read program (each step's kind and text buffer size come from it; 0xFD reads
// view IDs and packed states: a record length byte, the record, then the stream; 0xFE reads a table,
// 0xFF the database requests), the rest is the stream.
//
// Seeds: run with OSTRA_RAKNET_STREAM_SEEDS=<folder> set and the fuzzer writes whole valid streams
// there and exits; Fuzz/corpus/RakNetStream was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/LightweightDatabaseCommon.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Networking/Legacy/BitstreamPacker.h"

namespace
{
// Decodes one input along one of four paths chosen by its first byte: packed states and view IDs,
// a table, database requests, or a stepped walk over single values. The seed writer uses the
// matching encoders, so its layouts and the decoding order must change together. Results are added
// to a shared sum, which gives the reads a visible use and keeps the compiler from dropping them.
// The sum is never tested; a run looks for crashes and sanitizer reports, not for right values.
uint64_t g_Sink = 0;

// Puts the program byte before the stream, the layout the fuzzer entry expects. The stream is
// stored in whole bytes, so a last partial byte brings a few padding bits with it. If the file
// can't be opened the seed is skipped without a message, so the folder must exist beforehand.
void Write(const char* folder, const char* name, unsigned char program, const RakNet::BitStream& s)
{
    std::vector<unsigned char> out;
    out.push_back(program);
    out.insert(out.end(), s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(out.data(), 1, out.size(), file);
        fclose(file);
    }
}

// The step kinds a program byte picks, in this order.
enum Step { kBit, kByte, kShort, kWord, kLong, kFloat, kText32, kText4096, kBits5, kCount };

// Each block builds one valid stream with the real encoder and stores it under the program byte
// that leads to its decoder. Valid streams give the fuzzer a start deep inside the formats, which
// random bytes would rarely reach.
void WriteSeeds(const char* folder)
{
    // Program 0 reads texts of 32, program 7 mixes every kind (see the reader's stepping).
    RakNet::BitStream texts;
    // The limit of 32 is the one the reader passes to DecodeString for kText32; the longer text
    // below has 28 characters and fits.
    StringCompressor::Instance()->EncodeString("Capture the flag", 32, &texts);
    StringCompressor::Instance()->EncodeString("a comment, with numbers 1234", 32, &texts);
    Write(folder, "texts", 0, texts);
    RakNet::BitStream mixed;
    // Writes one value of each kind in enum order. The single bit comes first, so the values after
    // it no longer start on a byte boundary.
    for (int i = 0; i < kCount; ++i)
    {
        switch (i)
        {
        case kBit: mixed.Write(true); break;
        case kByte: mixed.Write<uint8_t>(200); break;
        case kShort: mixed.Write<int16_t>(-300); break;
        case kWord: mixed.Write<uint32_t>(70000); break;
        case kLong: mixed.Write<uint64_t>(1ull << 40); break;
        case kFloat: mixed.Write<float>(2.5f); break;
        case kText32: StringCompressor::Instance()->EncodeString("lobby", 32, &mixed); break;
        // 300 characters are far more than the small text buffer holds, so this text exercises the
        // large one.
        case kText4096: StringCompressor::Instance()->EncodeString(std::string(300, 'r').c_str(), 4096, &mixed); break;
        default: {
            const unsigned char five = 0x1B;
            // With right alignment the low five bits are taken, and 0x1B is 11011 in binary, so
            // the whole value fits.
            mixed.WriteBits(&five, 5, true);
        }
        }
    }
    // Program 1 makes the reader's kind (1 - 1 + step) % 9, so steps 0 to 8 meet the values in
    // just the order they were written.
    Write(folder, "mixed", 1, mixed);

    DataStructures::Table table;
    table.AddColumn("Game name", DataStructures::Table::STRING);
    table.AddColumn("Port", DataStructures::Table::NUMERIC);
    table.AddColumn("IP address", DataStructures::Table::BINARY);
    DataStructures::Table::Row* row = table.AddRow(3);
    row->cells[0].Set("Arena");
    row->cells[1].Set(25000.0);
    // The length is given because the value contains zero bytes: 8 characters and 8 zeros make 16.
    row->cells[2].Set("10.0.0.5\0\0\0\0\0\0\0\0", 16);
    // This row's cells are left unset, so the table holds empty cells next to filled ones.
    table.AddRow(8);
    RakNet::BitStream tableStream;
    TableSerializer::SerializeTable(&table, &tableStream);
    Write(folder, "table", 0xFE, tableStream);

    LightweightDatabase::Update update;
    update.version = {2, 0, 0};
    update.table = "deathmatch";
    // The flag and the ID are set together, so the seed includes the optional row ID.
    update.hasRowId = true;
    update.rowId = 4;
    update.cells.resize(2);
    std::strcpy(update.cells[0].columnName, "Game name");
    update.cells[0].columnType = DataStructures::Table::STRING;
    update.cells[0].cellValue.Set("Arena");
    std::strcpy(update.cells[1].columnName, "IP address");
    update.cells[1].columnType = DataStructures::Table::BINARY;
    // Three bytes with an explicit length, as binary data has no terminator to find its end by.
    update.cells[1].cellValue.Set("abc", 3);
    RakNet::BitStream updateStream;
    LightweightDatabase::WriteUpdate(updateStream, update);
    // The update and the query share program 0xFF; the reader doesn't tell them apart and tries
    // its request readers on the same bytes.
    Write(folder, "update", 0xFF, updateStream);
    LightweightDatabase::Query query;
    query.version = {2, 0, 0};
    query.table = "deathmatch";
    query.columnSubset = {"Game name"};
    query.rowIds = {4, 5};
    query.filters.resize(2);
    std::strcpy(query.filters[0].columnName, "Game name");
    query.filters[0].columnType = DataStructures::Table::STRING;
    query.filters[0].cellValue.Set("Arena");
    std::strcpy(query.filters[1].columnName, "Comment");
    query.filters[1].columnType = DataStructures::Table::STRING;
    // This filter tests for presence, so it gets no cell value, unlike the one before it.
    query.filters[1].operation = DataStructures::QF_NOT_EMPTY;
    RakNet::BitStream queryStream;
    LightweightDatabase::WriteQuery(queryStream, query);
    Write(folder, "query", 0xFF, queryStream);

    // A packed state written against a record, with the record before it; then view IDs of each form.
    std::vector<char> previous, next;
    {
        RakNet::BitStream first;
        // There is no earlier record here, hence the null pointer and zero length. Only the record
        // collected in previous is kept; the stream named first is dropped at the end of the
        // block.
        BitstreamPacker packer(first, &previous, nullptr, 0, false);
        bool b = true;
        uint8_t u8 = 3;
        int16_t s16 = -9;
        uint32_t u32 = 70000;
        float f = 1.5f;
        Vector3f v{1, 2, 3};
        Quaternionf q{0, 0, 0, 1};
        NetworkViewID id;
        id.SetSceneID(12);
        std::string text = "state";
        // The fields carry no names, so the order, types and tolerances of these nine calls must
        // match those of the second state below and of the reader.
        packer.Serialize(b);
        packer.Serialize(u8);
        packer.Serialize(s16);
        packer.Serialize(u32);
        packer.Serialize(f, 0.5f);
        packer.Serialize(v, 0.01f);
        packer.Serialize(q, 0.01f);
        packer.Serialize(id);
        packer.Serialize(text);
    }
    RakNet::BitStream state;
    // The length takes one byte, so the record must not exceed 255 bytes, or the reader would
    // split record and stream at the wrong place.
    state.Write<unsigned char>(static_cast<unsigned char>(previous.size()));
    state.Write(previous.data(), unsigned(previous.size()));
    {
        // Packs a second state against the first one's record. The values of u8 and u32 are the
        // same as before and the others differ, with f moving by 7.5 against a tolerance of 0.5
        // and v.y by 0.5 against 0.01, so the seed has both unchanged and changed fields.
        BitstreamPacker packer(state, &next, previous.data(), int(previous.size()), false);
        bool b = false;
        uint8_t u8 = 3;
        int16_t s16 = 100;
        uint32_t u32 = 70000;
        float f = 9.0f;
        Vector3f v{1, 2.5f, 3};
        Quaternionf q{0, 0.7f, 0, 0.7f};
        NetworkViewID id;
        id.SetAllocatedID(20000);
        std::string text = "changed state";
        packer.Serialize(b);
        packer.Serialize(u8);
        packer.Serialize(s16);
        packer.Serialize(u32);
        packer.Serialize(f, 0.5f);
        packer.Serialize(v, 0.01f);
        packer.Serialize(q, 0.01f);
        packer.Serialize(id);
        packer.Serialize(text);
    }
    Write(folder, "packed-state", 0xFD, state);
    RakNet::BitStream views;
    // A record length of zero: the reader takes an empty record and treats the rest as the stream,
    // so the view IDs begin right after this byte.
    views.Write<unsigned char>(0);
    NetworkViewID v;
    v.SetSceneID(5);
    v.ReplaceLevelPrefix(2);
    v.Write(views);
    // Small and large numbers are used for both scene and allocated IDs, since the size of the
    // number can affect how an ID is written.
    v.SetSceneID(1024);
    v.ReplaceLevelPrefix(2);
    v.Write(views);
    v.SetAllocatedID(300);
    v.Write(views);
    v.SetAllocatedID(20000);
    v.Write(views);
    Write(folder, "view-ids", 0xFD, views);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // With the variable set, the process ends here and no input is run; without it there is
    // nothing to prepare.
    if (const char* folder = getenv("OSTRA_RAKNET_STREAM_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

// Programs 0xFD to 0xFF return from their own branches, and the values below them fall through to
// the stepped walk at the end. Input too short for a path is normal and must end quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t program = data[0];
    std::vector<unsigned char> bytes(data + 1, data + size);
    // The stream is told not to copy, so bytes has to outlive it and stay unchanged.
    RakNet::BitStream in(bytes.data(), unsigned(bytes.size()), false);
    if (program == 0xFD)
    {
        // Without this check bytes[0] would read past the end, and size() - 1 would wrap round to
        // a huge length.
        if (bytes.empty())
            return 0;
        // Cuts the claimed length to what is there: a length byte of 40 in 11 bytes gives min(40,
        // 10) = 10, so the record takes everything and the stream is empty.
        const size_t recordLength = std::min<size_t>(bytes[0], bytes.size() - 1);
        std::vector<char> previous(bytes.begin() + 1, bytes.begin() + 1 + long(recordLength));
        std::vector<unsigned char> rest(bytes.begin() + 1 + long(recordLength), bytes.end());
        // Decodes the same bytes twice, first as changes against the record and then in the plain
        // form without one. Each pass has its own stream and so starts at the first bit.
        for (int pass = 0; pass < 2; ++pass)
        {
            RakNet::BitStream stream(rest.data(), unsigned(rest.size()), false);
            std::vector<char> record;
            BitstreamPacker packer = pass == 0 ? BitstreamPacker(stream, &record, previous.data(), int(previous.size()), true)
                                               : BitstreamPacker(stream, true);
            bool b = false;
            uint8_t u8 = 0;
            int16_t s16 = 0;
            uint32_t u32 = 0;
            float f = 0;
            Vector3f v{0, 0, 0};
            Quaternionf q{0, 0, 0, 1};
            NetworkViewID id;
            std::string text;
            // The calls aren't checked one by one, so after a failed read the remaining ones still
            // run on a stream that has ended. The outcome is only asked for at the end, through
            // HasReadOK.
            packer.Serialize(b);
            packer.Serialize(u8);
            packer.Serialize(s16);
            packer.Serialize(u32);
            packer.Serialize(f, 0.5f);
            packer.Serialize(v, 0.01f);
            packer.Serialize(q, 0.01f);
            packer.Serialize(id);
            packer.Serialize(text);
            // The cast keeps a negative s16 from being sign-extended to 64 bits: -9 adds 65527.
            // The record stays empty in the second pass and adds 0.
            g_Sink += b + u8 + uint16_t(s16) + u32 + text.size() + id.GetIDValue() + record.size() + packer.HasReadOK();
        }
        // Starts again at the first bit, because the passes above read from streams of their own.
        // The loop below has no limit except Read failing once the bits run out.
        RakNet::BitStream ids(rest.data(), unsigned(rest.size()), false);
        NetworkViewID id;
        while (id.Read(ids))
            g_Sink += id.GetIDValue() + id.GetLevelPrefix();
        return 0;
    }
    if (program == 0xFE)
    {
        DataStructures::Table table;
        // The table is only looked at after a successful read; after a failure it is just
        // destroyed.
        if (TableSerializer::DeserializeTable(bytes.data(), unsigned(bytes.size()), &table))
            g_Sink += table.GetRowCount() + table.GetColumnCount();
        return 0;
    }
    if (program == 0xFF)
    {
        // Each reader fills its own object, so what a failed one leaves behind can't mix with
        // another's result.
        LightweightDatabase::Update update;
        LightweightDatabase::Query query;
        LightweightDatabase::Removal removal;
        const unsigned length = unsigned(bytes.size());
        g_Sink += LightweightDatabase::ReadUpdate(bytes.data(), length, 3, update) ? update.cells.size() : 0;
        if (LightweightDatabase::ReadQuery(bytes.data(), length, 3, query))
            g_Sink += query.rowIds.size() + query.filters.size();
        g_Sink += LightweightDatabase::ReadRemoval(bytes.data(), length, removal) ? removal.rowId : 0;
        return 0;
    }
    // Sized for the largest text kind; the 32 case uses only the start of it.
    char text[4096];
    // Program 0 reads texts only; any other walks the kinds in order from its own offset.
    for (int step = 0; step < 64 && in.GetNumberOfUnreadBits() > 0; ++step)
    {
        // The nine kinds repeat, and the program picks the first: program 7 starts at (7 - 1 + 0)
        // % 9 = 6, kText32, and reaches kBit at step 3. Programs 1 to 9 give the nine starting
        // points and higher ones repeat them. Zero is handled apart, so the remainder is never
        // negative.
        const int kind = program == 0 ? kText32 : (program - 1 + step) % kCount;
        bool ok = true;
        switch (kind)
        {
        case kBit: { bool b = false; ok = in.Read(b); g_Sink += b; break; }
        case kByte: { uint8_t v = 0; ok = in.Read(v); g_Sink += v; break; }
        case kShort: { int16_t v = 0; ok = in.Read(v); g_Sink += uint16_t(v); break; }
        case kWord: { uint32_t v = 0; ok = in.Read(v); g_Sink += v; break; }
        case kLong: { uint64_t v = 0; ok = in.Read(v); g_Sink += v; break; }
        // A NaN is not equal to itself and adds 2, anything else adds 1. Converting the float to
        // an integer instead would be undefined for NaN and for values out of range.
        case kFloat: { float v = 0; ok = in.Read(v); g_Sink += v == v ? 1 : 2; break; }
        case kText32: ok = StringCompressor::Instance()->DecodeString(text, 32, &in); g_Sink += text[0]; break;
        case kText4096: ok = StringCompressor::Instance()->DecodeString(text, 4096, &in); g_Sink += text[0]; break;
        // Five bits aligned to the right, so v is between 0 and 31.
        default: { unsigned char v = 0; ok = in.ReadBits(&v, 5, true); g_Sink += v; }
        }
        // The first failed read ends the walk, but the bits still unread go on to the copy below.
        if (!ok)
            break;
    }
    // What is left goes into another stream and back out.
    RakNet::BitStream rest;
    // The walk may have stopped in the middle of a byte, so this copy often has to shift bits.
    rest.Write(&in);
    // 61 bits fill seven bytes and put the last five bits in the eighth, which is why tail[7] is
    // the byte summed below.
    unsigned char tail[8];
    // The odd width makes later reads start inside a byte. A remainder under 61 bits ends the
    // loop: of 130 bits, two reads take 122 and the last 8 stay unread.
    while (rest.ReadBits(tail, 61, true))
        g_Sink += tail[7];
    return 0;
}
