#include "Platform/RakNet/DatabaseFilter.h"

#include <cstring>
#include <string>

#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/TableSerializer.h"

namespace LightweightDatabase
{
namespace
{
using DataStructures::Table;

bool SendsValue(DataStructures::FilterQueryType operation)
{
    return operation != DataStructures::QF_IS_EMPTY && operation != DataStructures::QF_NOT_EMPTY;
}

// -1, 0 or 1 as the cell stands to the value.
int Compare(const Table::Cell& cell, const Table::Cell& value, Table::ColumnType type)
{
    if (type == Table::NUMERIC)
        return cell.i < value.i ? -1 : cell.i > value.i ? 1 : 0;
    const int order = cell.c.compare(value.c);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool Holds(const Table::Cell& cell, const DatabaseFilter& filter)
{
    using namespace DataStructures;
    if (filter.operation == QF_IS_EMPTY || filter.operation == QF_NOT_EMPTY)
        return cell.isEmpty == (filter.operation == QF_IS_EMPTY);
    if (cell.isEmpty || filter.cellValue.isEmpty)
        return false;
    const int order = Compare(cell, filter.cellValue, filter.columnType);
    switch (filter.operation)
    {
    case QF_EQUAL: return order == 0;
    case QF_NOT_EQUAL: return order != 0;
    case QF_GREATER_THAN: return order > 0;
    case QF_GREATER_THAN_EQ: return order >= 0;
    case QF_LESS_THAN: return order < 0;
    case QF_LESS_THAN_EQ: return order <= 0;
    default: return false;
    }
}
} // namespace

void WriteFilters(RakNet::BitStream& out, const std::vector<DatabaseFilter>& filters)
{
    const size_t count = filters.size() > 255 ? 255 : filters.size();
    out.Write<unsigned char>(static_cast<unsigned char>(count));
    for (size_t i = 0; i < count; ++i)
    {
        const DatabaseFilter& f = filters[i];
        StringCompressor::Instance()->EncodeString(f.columnName, kTableColumnNameChars, &out);
        out.Write<unsigned char>(static_cast<unsigned char>(f.columnType));
        out.Write<unsigned char>(static_cast<unsigned char>(f.operation));
        if (SendsValue(f.operation))
            TableSerializer::SerializeCell(&out, &f.cellValue, f.columnType);
    }
}

bool ReadFilters(RakNet::BitStream& in, std::vector<DatabaseFilter>& out)
{
    unsigned char count = 0;
    // Each filter takes at least a name's bit count, its type and its operation.
    if (!in.Read(count) || uint64_t(count) * (32 + 16) > in.GetNumberOfUnreadBits())
        return false;
    out.assign(count, DatabaseFilter());
    for (DatabaseFilter& f : out)
    {
        unsigned char type = 0, operation = 0;
        if (!StringCompressor::Instance()->DecodeString(f.columnName, kTableColumnNameChars, &in) || !in.Read(type) ||
            type > Table::BINARY || !in.Read(operation) || operation > DataStructures::QF_NOT_EMPTY)
            return false;
        f.columnType = Table::ColumnType(type);
        f.operation = DataStructures::FilterQueryType(operation);
        if (SendsValue(f.operation) && !TableSerializer::DeserializeCell(&in, &f.cellValue, f.columnType))
            return false;
    }
    return true;
}

bool RowMatches(Table& table, unsigned rowId, const std::vector<DatabaseFilter>& filters)
{
    Table::Row* row = table.GetRowByID(rowId);
    if (!row)
        return false;
    for (const DatabaseFilter& f : filters)
    {
        const unsigned column = table.ColumnIndex(f.columnName);
        if (column == unsigned(-1) || table.GetColumnType(column) != f.columnType || !Holds(row->cells[column], f))
            return false;
    }
    return true;
}
} // namespace LightweightDatabase
