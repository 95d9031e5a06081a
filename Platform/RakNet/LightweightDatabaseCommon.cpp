#include "Platform/RakNet/LightweightDatabaseCommon.h"

#include <cstring>

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/TableSerializer.h"

namespace LightweightDatabase
{
namespace
{
void WriteText(RakNet::BitStream& out, const std::string& text, int maxChars)
{
    StringCompressor::Instance()->EncodeString(text.c_str(), maxChars, &out);
}

bool ReadText(RakNet::BitStream& in, std::string& text, int maxChars)
{
    char buffer[kTableColumnNameChars > kTableNameChars ? kTableColumnNameChars : kTableNameChars];
    if (maxChars > int(sizeof(buffer)))
        maxChars = int(sizeof(buffer));
    if (!StringCompressor::Instance()->DecodeString(buffer, maxChars, &in))
        return false;
    text = buffer;
    return true;
}

bool ReadHead(RakNet::BitStream& in, unsigned char id, unsigned versionLength, std::vector<unsigned char>* version)
{
    unsigned char read = 0;
    if (!in.Read(read) || read != id || versionLength > kMaxVersionBytes)
        return false;
    if (version)
    {
        version->resize(versionLength);
        if (versionLength && !in.Read(reinterpret_cast<char*>(version->data()), versionLength))
            return false;
    }
    return true;
}

bool ReadIndices(RakNet::BitStream& in, std::vector<unsigned>& out)
{
    uint32_t count = 0;
    if (!in.Read(count) || uint64_t(count) * 32 > in.GetNumberOfUnreadBits())
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!in.Read(out[i]))
            return false;
    return true;
}

bool ReadNames(RakNet::BitStream& in, std::vector<std::string>& out)
{
    unsigned char count = 0;
    if (!in.Read(count))
        return false;
    out.resize(count);
    for (std::string& name : out)
        if (!ReadText(in, name, kTableColumnNameChars))
            return false;
    return true;
}

void WriteNames(RakNet::BitStream& out, const std::vector<std::string>& names)
{
    size_t count = names.size() > 255 ? 255 : names.size();
    out.Write<unsigned char>(static_cast<unsigned char>(count));
    for (size_t i = 0; i < count; ++i)
        WriteText(out, names[i], kTableColumnNameChars);
}

void WriteIndices(RakNet::BitStream& out, const std::vector<unsigned>& indices)
{
    out.Write<uint32_t>(uint32_t(indices.size()));
    for (unsigned i : indices)
        out.Write<uint32_t>(i);
}

#define LWDB_VIEW(name, data, length) RakNet::BitStream name(const_cast<unsigned char*>(data), length, false)
} // namespace

void WriteQuery(RakNet::BitStream& out, const Query& query)
{
    out.Write<unsigned char>(ID_DATABASE_QUERY_REQUEST);
    out.Write(reinterpret_cast<const char*>(query.version.data()), unsigned(query.version.size()));
    WriteText(out, query.table, kTableNameChars);
    WriteText(out, query.password, kPasswordChars);
    WriteNames(out, query.columnSubset);
    WriteIndices(out, query.rowIds);
    WriteFilters(out, query.filters);
}

void WriteUpdate(RakNet::BitStream& out, const Update& update)
{
    out.Write<unsigned char>(ID_DATABASE_UPDATE_ROW);
    out.Write(reinterpret_cast<const char*>(update.version.data()), unsigned(update.version.size()));
    WriteText(out, update.table, kTableNameChars);
    WriteText(out, update.password, kPasswordChars);
    out.Write<unsigned char>(static_cast<unsigned char>(update.mode));
    out.Write(update.hasRowId);
    if (update.hasRowId)
        out.Write<uint32_t>(update.rowId);
    out.Write<unsigned char>(static_cast<unsigned char>(update.cells.size() > 255 ? 255 : update.cells.size()));
    for (size_t i = 0; i < update.cells.size() && i < 255; ++i)
    {
        const DatabaseCellUpdate& cell = update.cells[i];
        WriteText(out, cell.columnName, kTableColumnNameChars);
        out.Write<unsigned char>(static_cast<unsigned char>(cell.columnType));
        TableSerializer::SerializeCell(&out, &cell.cellValue, cell.columnType);
    }
}

void WriteRemoval(RakNet::BitStream& out, const Removal& removal)
{
    out.Write<unsigned char>(ID_DATABASE_REMOVE_ROW);
    WriteText(out, removal.table, kTableNameChars);
    WriteText(out, removal.password, kPasswordChars);
    out.Write<uint32_t>(removal.rowId);
}

bool ReadQuery(const unsigned char* data, unsigned length, unsigned versionLength, Query& out)
{
    if (!data)
        return false;
    LWDB_VIEW(in, data, length);
    return ReadHead(in, ID_DATABASE_QUERY_REQUEST, versionLength, &out.version) &&
           ReadText(in, out.table, kTableNameChars) && ReadText(in, out.password, kPasswordChars) &&
           ReadNames(in, out.columnSubset) && ReadIndices(in, out.rowIds) && ReadFilters(in, out.filters) &&
           in.GetNumberOfUnreadBits() < 8;
}

bool ReadUpdate(const unsigned char* data, unsigned length, unsigned versionLength, Update& out)
{
    if (!data)
        return false;
    LWDB_VIEW(in, data, length);
    unsigned char mode = 0, count = 0;
    if (!ReadHead(in, ID_DATABASE_UPDATE_ROW, versionLength, &out.version) ||
        !ReadText(in, out.table, kTableNameChars) || !ReadText(in, out.password, kPasswordChars) || !in.Read(mode) ||
        mode > RUM_ADD_NEW_ROW || !in.Read(out.hasRowId) || (out.hasRowId && !in.Read(out.rowId)) || !in.Read(count))
        return false;
    out.mode = RowUpdateMode(mode);
    out.cells.assign(count, DatabaseCellUpdate());
    for (DatabaseCellUpdate& cell : out.cells)
    {
        std::string name;
        unsigned char type = 0;
        if (!ReadText(in, name, kTableColumnNameChars) || !in.Read(type) || type > DataStructures::Table::BINARY)
            return false;
        std::strncpy(cell.columnName, name.c_str(), sizeof(cell.columnName) - 1);
        cell.columnType = DataStructures::Table::ColumnType(type);
        if (!TableSerializer::DeserializeCell(&in, &cell.cellValue, cell.columnType))
            return false;
    }
    return in.GetNumberOfUnreadBits() < 8;
}

bool ReadRemoval(const unsigned char* data, unsigned length, Removal& out)
{
    if (!data)
        return false;
    LWDB_VIEW(in, data, length);
    return ReadHead(in, ID_DATABASE_REMOVE_ROW, 0, nullptr) && ReadText(in, out.table, kTableNameChars) &&
           ReadText(in, out.password, kPasswordChars) && in.Read(out.rowId) && in.GetNumberOfUnreadBits() < 8;
}
} // namespace LightweightDatabase
