#pragma once
// A lightweight-database query's filters: a row is in the answer when each filter holds for the cell of
// its column. Numbers compare as numbers, strings and binary data byte by byte; an empty cell only
// answers the emptiness tests. A filter naming a column the table lacks, or of another type than the
// column, holds for no row.
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/DS_Table.h"

namespace DataStructures
{
enum FilterQueryType
{
    QF_EQUAL = 0,
    QF_NOT_EQUAL = 1,
    QF_GREATER_THAN = 2,
    QF_GREATER_THAN_EQ = 3,
    QF_LESS_THAN = 4,
    QF_LESS_THAN_EQ = 5,
    QF_IS_EMPTY = 6,
    QF_NOT_EMPTY = 7
};
} // namespace DataStructures

struct DatabaseFilter
{
    char columnName[64] = {};
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::FilterQueryType operation = DataStructures::QF_EQUAL;
    DataStructures::Table::Cell cellValue; // not sent for the emptiness tests
};

namespace LightweightDatabase
{
void WriteFilters(RakNet::BitStream& out, const std::vector<DatabaseFilter>& filters);
// False for a short or damaged list or an unknown operation; the count is checked before it allocates.
bool ReadFilters(RakNet::BitStream& in, std::vector<DatabaseFilter>& out);
// Whether every filter holds for the row of the table.
bool RowMatches(DataStructures::Table& table, unsigned rowId, const std::vector<DatabaseFilter>& filters);
} // namespace LightweightDatabase
