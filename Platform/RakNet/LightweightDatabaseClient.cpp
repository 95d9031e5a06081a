#include "Platform/RakNet/LightweightDatabaseClient.h"

void LightweightDatabaseClient::SetVersionBytes(const unsigned char* bytes, unsigned count)
{
    if (count > LightweightDatabase::kMaxVersionBytes)
        count = LightweightDatabase::kMaxVersionBytes;
    m_Version.assign(bytes, bytes + (bytes ? count : 0));
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* queryPassword, const char** columnSubset,
                                           unsigned char numColumnSubset, const DatabaseFilter* filter,
                                           unsigned char numFilters,
                                           const unsigned* rowIds, unsigned char numRowIDs, SystemAddress systemAddress,
                                           bool broadcast)
{
    if (!m_Peer || !tableName || !*tableName || (numFilters > 0 && !filter))
        return false;
    LightweightDatabase::Query query;
    query.version = m_Version;
    query.table = tableName;
    query.password = queryPassword ? queryPassword : "";
    for (unsigned i = 0; columnSubset && i < numColumnSubset; ++i)
        query.columnSubset.push_back(columnSubset[i] ? columnSubset[i] : "");
    for (unsigned i = 0; rowIds && i < numRowIDs; ++i)
        query.rowIds.push_back(rowIds[i]);
    query.filters.assign(filter, filter + (filter ? numFilters : 0));
    RakNet::BitStream out;
    LightweightDatabase::WriteQuery(out, query);
    return m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, systemAddress, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode updateMode,
                                          bool hasRowId, unsigned rowId, DatabaseCellUpdate* cellUpdates,
                                          unsigned char numCellUpdates, SystemAddress systemAddress, bool broadcast)
{
    if (!m_Peer || !tableName || !*tableName || (numCellUpdates > 0 && !cellUpdates))
        return false;
    LightweightDatabase::Update update;
    update.version = m_Version;
    update.table = tableName;
    update.password = updatePassword ? updatePassword : "";
    update.mode = updateMode;
    update.hasRowId = hasRowId;
    update.rowId = rowId;
    update.cells.assign(cellUpdates, cellUpdates + numCellUpdates);
    RakNet::BitStream out;
    LightweightDatabase::WriteUpdate(out, update);
    return m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, systemAddress, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, unsigned rowId,
                                          SystemAddress systemAddress, bool broadcast)
{
    if (!m_Peer || !tableName || !*tableName)
        return false;
    LightweightDatabase::Removal removal;
    removal.table = tableName;
    removal.password = removePassword ? removePassword : "";
    removal.rowId = rowId;
    RakNet::BitStream out;
    LightweightDatabase::WriteRemoval(out, removal);
    return m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, systemAddress, broadcast);
}
