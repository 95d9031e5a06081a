/*
 * Turns a whole table into bits and back, with reader and writer as mirror images: a change to the
 * order or width of a field on one side must be made on the other. Column types travel once, ahead
 * of the rows, and both sides then use them to choose each cell's encoding, so a cell carries no
 * type of its own. Reading rebuilds the columns first, then adds rows to them.
 */
#include "Platform/RakNet/TableSerializer.h"

#include <vector>

#include "Platform/RakNet/StringCompressor.h"

using DataStructures::Table;

void TableSerializer::SerializeCell(RakNet::BitStream* out, const Table::Cell* cell, Table::ColumnType type)
{
    out->Write(cell->isEmpty);
    if (cell->isEmpty)
        return;
    // The explicit double fixes the width on the wire, matching the double that DeserializeCell
    // reads.
    if (type == Table::NUMERIC)
        out->Write<double>(cell->i);
    else if (type == Table::STRING)
        StringCompressor::Instance()->EncodeString(cell->c.c_str(), kTableStringChars, out);
    else
    {
        // The length prefix lets binary cells hold zero bytes, whereas a string cell ends at its
        // first zero and is cut to 4095 bytes.
        out->Write<uint32_t>(uint32_t(cell->c.size()));
        out->Write(cell->c.data(), unsigned(cell->c.size()));
    }
}

bool TableSerializer::DeserializeCell(RakNet::BitStream* in, Table::Cell* cell, Table::ColumnType type)
{
    // Each failure below returns before the cell is filled, so it stays as Clear leaves it.
    cell->Clear();
    bool empty = true;
    if (!in->Read(empty))
        return false;
    if (empty)
        return true;
    if (type == Table::NUMERIC)
    {
        double value = 0;
        if (!in->Read(value))
            return false;
        cell->Set(value);
        return true;
    }
    if (type == Table::STRING)
    {
        std::vector<char> text(kTableStringChars);
        if (!StringCompressor::Instance()->DecodeString(text.data(), kTableStringChars, in))
            return false;
        cell->Set(text.data());
        return true;
    }
    uint32_t length = 0;
    // Widened before multiplying: a length of 0x20000000 times 8 would wrap to 0 in 32 bits and
    // pass the check.
    if (!in->Read(length) || uint64_t(length) * 8 > in->GetNumberOfUnreadBits())
        return false;
    std::string bytes(length, '\0');
    if (length && !in->Read(&bytes[0], length))
        return false;
    // The bytes go straight into the cell without Set, so the empty flag must be lowered here.
    cell->isEmpty = false;
    cell->c.swap(bytes);
    return true;
}

void TableSerializer::SerializeTable(Table* table, RakNet::BitStream* out)
{
    const unsigned columns = table->GetColumnCount();
    out->Write<uint32_t>(columns);
    for (unsigned i = 0; i < columns; ++i)
    {
        StringCompressor::Instance()->EncodeString(table->ColumnName(i), kTableColumnNameChars, out);
        out->Write<unsigned char>(static_cast<unsigned char>(table->GetColumnType(i)));
    }
    const unsigned rows = table->GetRowCount();
    out->Write<uint32_t>(rows);
    for (unsigned r = 0; r < rows; ++r)
    {
        unsigned id = 0;
        Table::Row* row = table->GetRowByIndex(r, &id);
        out->Write<uint32_t>(id);
        for (unsigned i = 0; i < columns; ++i)
            SerializeCell(out, &row->cells[i], table->GetColumnType(i));
    }
}

bool TableSerializer::DeserializeTable(unsigned char* data, unsigned int length, Table* out)
{
    if (!data || length == 0)
    {
        out->Clear();
        return false;
    }
    RakNet::BitStream in(data, length, false);
    return DeserializeTable(&in, out);
}

bool TableSerializer::DeserializeTable(RakNet::BitStream* in, Table* out)
{
    out->Clear();
    uint32_t columns = 0;
    // A column takes at least its name's 32-bit count and its type byte; a row its id and a bit a cell.
    if (!in->Read(columns) || uint64_t(columns) * 40 > in->GetNumberOfUnreadBits())
        return false;
    char name[kTableColumnNameChars];
    for (uint32_t i = 0; i < columns; ++i)
    {
        unsigned char type = 0;
        // The type is range-checked before the cast below, and a repeated name refuses the table.
        // Names must therefore differ within their first 63 bytes, which is all that travels.
        if (!StringCompressor::Instance()->DecodeString(name, kTableColumnNameChars, in) || !in->Read(type) ||
            type > Table::BINARY || out->ColumnIndex(name) != unsigned(-1))
        {
            out->Clear();
            return false;
        }
        out->AddColumn(name, Table::ColumnType(type));
    }
    uint32_t rows = 0;
    // Ten rows of three columns need at least 10 * (32 + 3) = 350 unread bits.
    if (!in->Read(rows) || uint64_t(rows) * (32 + columns) > in->GetNumberOfUnreadBits())
    {
        out->Clear();
        return false;
    }
    for (uint32_t r = 0; r < rows; ++r)
    {
        uint32_t id = 0;
        Table::Row* row = nullptr;
        if (!in->Read(id) || !(row = out->AddRow(id)))
        {
            out->Clear();
            return false;
        }
        for (uint32_t i = 0; i < columns; ++i)
            if (!DeserializeCell(in, &row->cells[i], out->GetColumnType(i)))
            {
                out->Clear();
                return false;
            }
    }
    // Bits after the last cell stay unread, so other data may follow the table.
    return true;
}
