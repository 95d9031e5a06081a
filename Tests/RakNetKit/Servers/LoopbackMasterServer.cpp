/*
 * Keeps database tables in memory and serves them to RakNet clients over loopback. Start launches
 * a thread whose loop, Run, hands packets to Handle, which changes or reads the tables and sends
 * any answer to the sender. m_Mutex guards the tables and the last version bytes, since CopyTable
 * and LastUpdateVersion read them from the caller's thread. The peer is used until that thread
 * ends, so the destructor joins it before destroying the peer.
 */
#include "RakNetKit/Servers/LoopbackMasterServer.h"

#include "Platform/RakNet/LightweightDatabaseCommon.h"
#include "Platform/RakNet/TableSerializer.h"

namespace TestServers
{
using DataStructures::Table;

LoopbackMasterServer::LoopbackMasterServer(unsigned versionLength)
    : m_Peer(RakNetworkFactory::GetRakPeerInterface()), m_VersionLength(versionLength)
{
}

LoopbackMasterServer::~LoopbackMasterServer()
{
    // The flag must be cleared before the join, because Run loops until it sees false. If Start
    // failed or was not called there is no thread, and joinable() skips the join.
    m_Running = false;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Peer->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

bool LoopbackMasterServer::Start(unsigned short port)
{
    // With the default port 0 the system picks a free port, which callers then learn from Port().
    SocketDescriptor sd(port, "127.0.0.1");
    if (!m_Peer->Startup(32, 1, &sd, 1))
        return false;
    m_Peer->SetMaximumIncomingConnections(32);
    // Set before the thread exists; otherwise Run could read false and return at once.
    m_Running = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

unsigned short LoopbackMasterServer::Port() const
{
    return m_Peer->GetInternalID().port;
}

void LoopbackMasterServer::SendRedirect(const SystemAddress& to, const SystemAddress& master,
                                        const SystemAddress& facilitator)
{
    RakNet::BitStream out;
    out.Write<unsigned char>(MSG_MASTER_REDIRECT);
    for (const SystemAddress* a : {&master, &facilitator})
    {
        // The address word goes out inverted and the port plain, so the word 0x0100007F is written
        // as 0xFEFFFF80 and the reader must invert it again.
        out.Write<uint32_t>(~a->binaryAddress);
        out.Write<uint16_t>(a->port);
    }
    m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

void LoopbackMasterServer::SendText(const SystemAddress& to, const std::string& text)
{
    RakNet::BitStream out;
    out.Write<unsigned char>(MSG_MASTER_TEXT);
    // The byte count goes first, so the reader needs no terminator; an empty text is the id and a
    // zero count.
    out.Write<uint32_t>(uint32_t(text.size()));
    out.Write(text.data(), unsigned(text.size()));
    m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

bool LoopbackMasterServer::CopyTable(const std::string& name, Table& out)
{
    // The copy is made under the lock because Handle may be changing the same table. For an
    // unknown name, out is left as it was.
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tables.find(name);
    if (it == m_Tables.end())
        return false;
    out = it->second;
    return true;
}

std::vector<unsigned char> LoopbackMasterServer::LastUpdateVersion()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastUpdateVersion;
}

void LoopbackMasterServer::Run()
{
    while (m_Running)
    {
        // Empties the queue before sleeping. The packet is freed right after Handle, so Handle
        // must not keep pointers into it.
        while (Packet* p = m_Peer->Receive())
        {
            Handle(p);
            m_Peer->DeallocatePacket(p);
        }
        RakSleep(1);
    }
}

void LoopbackMasterServer::Handle(Packet* p)
{
    if (p->length == 0)
        return;
    RakNet::BitStream reply;
    // Held to the end of the packet, so other threads see a row either before an update or with
    // all of its cells written.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (p->data[0] == ID_DATABASE_UPDATE_ROW)
    {
        LightweightDatabase::Update update;
        if (!LightweightDatabase::ReadUpdate(p->data, p->length, m_VersionLength, update) || update.table.empty())
        {
            ++m_Refused;
            return;
        }
        m_LastUpdateVersion = update.version;
        // Indexing creates the table on first use, and a column count of zero marks it as new.
        Table& table = m_Tables[update.table];
        if (table.GetColumnCount() == 0)
        {
            // These columns must stay first, as the code below writes cells 0 to 2 by fixed index.
            // GUID is looked up by name because its place depends on the first update: with two
            // client columns at 4 and 5 it is 6.
            table.AddColumn("System address", Table::BINARY);
            table.AddColumn("System port", Table::NUMERIC);
            table.AddColumn("Updates", Table::NUMERIC);
            table.AddColumn("Row password", Table::STRING);
            for (const DatabaseCellUpdate& cell : update.cells)
                table.AddColumn(cell.columnName, cell.columnType);
            table.AddColumn("GUID", Table::STRING);
        }
        // An id that matches no row is handled like a missing id: the update is refused in
        // RUM_UPDATE_EXISTING_ROW mode, and otherwise adds a row under a fresh id, not the
        // requested one.
        Table::Row* row = update.hasRowId ? table.GetRowByID(update.rowId) : nullptr;
        bool added = false;
        unsigned newId = 0;
        if (!row)
        {
            if (update.mode == RUM_UPDATE_EXISTING_ROW)
            {
                ++m_Refused;
                return;
            }
            // Ids count up from 0 separately for each table, and removing a row does not lower the
            // counter.
            unsigned& next = m_NextRowId[update.table];
            newId = next++;
            row = table.AddRow(newId);
            added = true;
        }
        const char address[6] = {char(p->systemAddress.binaryAddress), char(p->systemAddress.binaryAddress >> 8),
                                 char(p->systemAddress.binaryAddress >> 16), char(p->systemAddress.binaryAddress >> 24),
                                 char(p->systemAddress.port >> 8), char(p->systemAddress.port)};
        row->cells[0].Set(address, 6);
        row->cells[1].Set(double(p->systemAddress.port));
        row->cells[2].Set(row->cells[2].i + 1);
        for (const DatabaseCellUpdate& cell : update.cells)
        {
            // A later update may bring columns the first did not have, so the row is widened to
            // the column count before its cell is written by index.
            unsigned column = table.AddColumn(cell.columnName, cell.columnType);
            if (row->cells.size() < table.GetColumnCount())
                row->cells.resize(table.GetColumnCount());
            row->cells[column] = cell.cellValue;
        }
        row->cells[table.ColumnIndex("GUID")].Set(p->guid.ToString().c_str());
        if (added)
        {
            reply.Write<unsigned char>(MSG_MASTER_ROW_ID);
            reply.Write<uint32_t>(newId);
        }
    }
    else if (p->data[0] == ID_DATABASE_QUERY_REQUEST)
    {
        LightweightDatabase::Query query;
        if (!LightweightDatabase::ReadQuery(p->data, p->length, m_VersionLength, query))
        {
            ++m_Refused;
            return;
        }
        // Uses find rather than indexing, so asking for an unknown table does not create it.
        auto it = m_Tables.find(query.table);
        if (it == m_Tables.end())
            reply.Write<unsigned char>(ID_DATABASE_UNKNOWN_TABLE);
        else
        {
            Table& source = it->second;
            Table answer;
            // Source column indexes in the order of the answer. A subset of "GUID" and "System
            // port" in a table with GUID at 6 gives {6, 1}, so answer cell 0 comes from source
            // cell 6. Unknown names are left out.
            std::vector<unsigned> columns;
            for (unsigned i = 0; i < source.GetColumnCount(); ++i)
                columns.push_back(i);
            if (!query.columnSubset.empty())
            {
                columns.clear();
                for (const std::string& name : query.columnSubset)
                    if (source.ColumnIndex(name.c_str()) != unsigned(-1))
                        columns.push_back(source.ColumnIndex(name.c_str()));
            }
            for (unsigned c : columns)
                answer.AddColumn(source.ColumnName(c), source.GetColumnType(c));
            for (unsigned i = 0; i < source.GetRowCount(); ++i)
            {
                unsigned id = 0;
                Table::Row* row = source.GetRowByIndex(i, &id);
                // An empty id list selects every row. The filters must hold as well, and an id
                // listed twice still gives one row, since the loop walks the rows and not the
                // list.
                bool wanted = query.rowIds.empty();
                for (unsigned r : query.rowIds)
                    wanted = wanted || r == id;
                if (!wanted || !LightweightDatabase::RowMatches(source, id, query.filters))
                    continue;
                Table::Row* copy = answer.AddRow(id);
                for (size_t k = 0; k < columns.size(); ++k)
                    copy->cells[k] = row->cells[columns[k]];
            }
            reply.Write<unsigned char>(ID_DATABASE_QUERY_REPLY);
            TableSerializer::SerializeTable(&answer, &reply);
        }
    }
    else if (p->data[0] == ID_DATABASE_REMOVE_ROW)
    {
        LightweightDatabase::Removal removal;
        auto it = m_Tables.end();
        // The order matters: the table is looked up only once the message has parsed, and the row
        // is removed only once the table is found. Failure at any step counts as one refusal, and
        // no reply is sent either way.
        if (!LightweightDatabase::ReadRemoval(p->data, p->length, removal) ||
            (it = m_Tables.find(removal.table)) == m_Tables.end() || !it->second.RemoveRow(removal.rowId))
            ++m_Refused;
        return;
    }
    else
        return;
    // An update to an existing row leaves the reply empty, so its sender hears nothing.
    if (reply.GetNumberOfBitsUsed() > 0)
        m_Peer->Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->systemAddress, false);
}
} // namespace TestServers
