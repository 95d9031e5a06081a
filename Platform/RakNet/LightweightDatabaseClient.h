#pragma once
// The lightweight database's client: a plug-in that sends queries, row updates and removals to a
// database server. Its replies (ID_DATABASE_QUERY_REPLY with a table, ID_DATABASE_UNKNOWN_TABLE,
// ID_DATABASE_INCORRECT_PASSWORD) arrive as ordinary packets for the caller to read.
#include "Platform/RakNet/LightweightDatabaseCommon.h"
#include "Platform/RakNet/RakPeerInterface.h"

class LightweightDatabaseClient : public PluginInterface
{
public:
    // Bytes sent right after the id of every query and update (none by default).
    void SetVersionBytes(const unsigned char* bytes, unsigned count);

    // The answer holds the rows every filter holds for (DatabaseFilter.h); with no row ids, all rows.
    bool QueryTable(const char* tableName, const char* queryPassword, const char** columnSubset,
                    unsigned char numColumnSubset, const DatabaseFilter* filter, unsigned char numFilters,
                    const unsigned* rowIds,
                    unsigned char numRowIDs, SystemAddress systemAddress, bool broadcast);
    bool UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode updateMode, bool hasRowId,
                   unsigned rowId, DatabaseCellUpdate* cellUpdates, unsigned char numCellUpdates,
                   SystemAddress systemAddress, bool broadcast);
    bool RemoveRow(const char* tableName, const char* removePassword, unsigned rowId, SystemAddress systemAddress,
                   bool broadcast);

private:
    std::vector<unsigned char> m_Version;
};
