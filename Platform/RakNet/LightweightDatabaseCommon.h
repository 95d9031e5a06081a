#pragma once
// The lightweight database's requests: a query (75), a row update (76) and a row removal (77). The
// query and the update carry the client's version bytes right after the id; the removal carries none.
// Readers take outside bytes and answer false on anything short, damaged or left over.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/DS_Table.h"
#include "Platform/RakNet/DatabaseFilter.h"

enum RowUpdateMode
{
    RUM_UPDATE_EXISTING_ROW = 0,
    RUM_UPDATE_OR_ADD_ROW = 1,
    RUM_ADD_NEW_ROW = 2
};

struct DatabaseCellUpdate
{
    char columnName[64] = {};
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;
};

namespace LightweightDatabase
{
const int kTableNameChars = 32;
const int kPasswordChars = 32;
const unsigned kMaxVersionBytes = 8;

struct Query
{
    std::vector<unsigned char> version;
    std::string table;
    std::string password;
    std::vector<std::string> columnSubset; // names; empty: every column
    std::vector<unsigned> rowIds;
    std::vector<DatabaseFilter> filters; // every one must hold for a row to be in the answer
};

struct Update
{
    std::vector<unsigned char> version;
    std::string table;
    std::string password;
    RowUpdateMode mode = RUM_UPDATE_OR_ADD_ROW;
    bool hasRowId = false;
    unsigned rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};

struct Removal
{
    std::string table;
    std::string password;
    unsigned rowId = 0;
};

void WriteQuery(RakNet::BitStream& out, const Query& query);
void WriteUpdate(RakNet::BitStream& out, const Update& update);
void WriteRemoval(RakNet::BitStream& out, const Removal& removal);
// Each reads a whole message, its id included; versionLength is how many version bytes to expect.
bool ReadQuery(const unsigned char* data, unsigned length, unsigned versionLength, Query& out);
bool ReadUpdate(const unsigned char* data, unsigned length, unsigned versionLength, Update& out);
bool ReadRemoval(const unsigned char* data, unsigned length, Removal& out);
} // namespace LightweightDatabase
