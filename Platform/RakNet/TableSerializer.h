#pragma once
// Tables in a bit stream: the column count, each column's compressed name and type, the row count,
// then each row's id and cells (an empty bit, then a number as a double, a string compressed, or
// binary as a 32-bit length and its bytes). Deserializing checks every count against the unread bits
// before it allocates, and leaves the table empty when the stream is short or damaged.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/DS_Table.h"

class TableSerializer
{
public:
    static void SerializeTable(DataStructures::Table* table, RakNet::BitStream* out);
    static bool DeserializeTable(unsigned char* serializedTable, unsigned int dataLength, DataStructures::Table* out);
    static bool DeserializeTable(RakNet::BitStream* in, DataStructures::Table* out);
    static void SerializeCell(RakNet::BitStream* out, const DataStructures::Table::Cell* cell,
                              DataStructures::Table::ColumnType type);
    static bool DeserializeCell(RakNet::BitStream* in, DataStructures::Table::Cell* cell,
                                DataStructures::Table::ColumnType type);
};

// The longest column name and string cell that travel.
const int kTableColumnNameChars = 64;
const int kTableStringChars = 4096;
