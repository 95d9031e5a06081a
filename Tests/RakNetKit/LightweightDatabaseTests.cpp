// Tables through their serializer, the database requests' readers, and a host row's life on the
// loopback master server: registered, named, queried, removed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/TableSerializer.h"
#include "RakNetKit/Servers/LoopbackMasterServer.h"

using DataStructures::Table;

namespace
{
// Rows go in with id 7 before 2, so the order after reading back can be checked. Row 2 sets only
// its name, to "", which keeps an empty text apart from a cell that was never set.
Table SampleTable()
{
    Table t;
    t.AddColumn("Count", Table::NUMERIC);
    t.AddColumn("Name", Table::STRING);
    t.AddColumn("Blob", Table::BINARY);
    Table::Row* a = t.AddRow(7);
    a->cells[0].Set(3.5);
    a->cells[1].Set("lobby one");
    const char blob[4] = {0, 1, 0, 2};
    // The length is given because the bytes contain zeros, at which a plain text would end.
    a->cells[2].Set(blob, 4);
    Table::Row* b = t.AddRow(2);
    b->cells[1].Set("");
    return t;
}

// A number cell. Callers must write a zero as 0.0: a literal 0 converts equally well to double and
// to const char*, and the call would be ambiguous with the overload below.
DatabaseCellUpdate MakeCell(const char* column, double number)
{
    DatabaseCellUpdate u;
    // Copies at most one character less than the array holds; a shorter name is padded with zeros,
    // which ends it.
    std::strncpy(u.columnName, column, sizeof(u.columnName) - 1);
    u.columnType = Table::NUMERIC;
    u.cellValue.Set(number);
    return u;
}

// A length of -1 means a text that ends at its first zero. Binary data passes its length, so zeros
// inside it are kept.
DatabaseCellUpdate MakeCell(const char* column, const char* text, Table::ColumnType type = Table::STRING, int length = -1)
{
    DatabaseCellUpdate u;
    std::strncpy(u.columnName, column, sizeof(u.columnName) - 1);
    u.columnType = type;
    if (length >= 0)
        u.cellValue.Set(text, length);
    else
        u.cellValue.Set(text);
    return u;
}
} // namespace

TEST(TableSerializerTest, TablesRoundTripAndDamagedOnesLeaveNothing)
{
    Table t = SampleTable();
    RakNet::BitStream s;
    TableSerializer::SerializeTable(&t, &s);
    Table back;
    ASSERT_TRUE(TableSerializer::DeserializeTable(s.GetData(), s.GetNumberOfBytesUsed(), &back));
    ASSERT_EQ(3u, back.GetColumnCount());
    EXPECT_STREQ("Blob", back.ColumnName(2));
    EXPECT_EQ(Table::BINARY, back.GetColumnType(2));
    ASSERT_EQ(2u, back.GetRowCount());
    unsigned id = 0;
    Table::Row* first = back.GetRowByIndex(0, &id);
    // Rows come in the order of their ids, not in the order they were added, so index 0 is row 2.
    EXPECT_EQ(2u, id);
    // The unset cell is still empty after the trip, while the cell holding "" is not: the two
    // states travel separately.
    EXPECT_TRUE(first->cells[0].isEmpty);
    EXPECT_FALSE(first->cells[1].isEmpty);
    Table::Row* row = back.GetRowByID(7);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(3.5, row->cells[0].i);
    EXPECT_EQ("lobby one", row->cells[1].c);
    EXPECT_EQ(std::string("\0\1\0\2", 4), row->cells[2].c);

    // Every cut, and counts past the data, fail without a partial table.
    for (unsigned cut = 0; cut + 1 < s.GetNumberOfBytesUsed(); ++cut)
    {
        // Starts with columns and rows in it, so a failed read must clear the table, not just
        // refrain from adding to it.
        Table partial = SampleTable();
        EXPECT_FALSE(TableSerializer::DeserializeTable(s.GetData(), cut, &partial)) << cut;
        EXPECT_EQ(0u, partial.GetColumnCount()) << cut;
        EXPECT_EQ(0u, partial.GetRowCount()) << cut;
    }
    struct Case { const char* name; void (*make)(RakNet::BitStream&); };
    // Neither count has any data behind it. The reader must stop when the stream runs out and must
    // not set aside memory for the number claimed.
    const Case cases[] = {
        {"huge column count", [](RakNet::BitStream& b) { b.Write<uint32_t>(0x7FFFFFFF); }},
        {"huge row count", [](RakNet::BitStream& b) { b.Write<uint32_t>(0); b.Write<uint32_t>(0xFFFFFFFFu); }},
        {"bad column type",
         [](RakNet::BitStream& b) {
             // A complete table in the order of the format: column count, name, type, row count.
             // Only the type 9 is wrong, so the refusal can come from nothing else.
             b.Write<uint32_t>(1);
             StringCompressor::Instance()->EncodeString("x", 64, &b);
             b.Write<unsigned char>(9);
             b.Write<uint32_t>(0);
         }},
        {"binary longer than the data",
         [](RakNet::BitStream& b) {
             // One binary column and one row with id 5. The false bit says that the cell is not
             // empty, so the reader goes on to a length of 0xFFFFFF00 with no bytes after it.
             b.Write<uint32_t>(1);
             StringCompressor::Instance()->EncodeString("x", 64, &b);
             b.Write<unsigned char>(Table::BINARY);
             b.Write<uint32_t>(1);
             b.Write<uint32_t>(5);
             b.Write(false);
             b.Write<uint32_t>(0xFFFFFF00u);
         }},
        {"repeated row id",
         [](RakNet::BitStream& b) {
             // Without columns a row is nothing but its id, so the two ids follow each other
             // directly, and the second 4 must make the whole table fail.
             b.Write<uint32_t>(0);
             b.Write<uint32_t>(2);
             b.Write<uint32_t>(4);
             b.Write<uint32_t>(4);
         }},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream b;
        c.make(b);
        Table out;
        EXPECT_FALSE(TableSerializer::DeserializeTable(&b, &out)) << c.name;
        EXPECT_EQ(0u, out.GetRowCount()) << c.name;
    }
}

TEST(LightweightDatabaseTest, RequestsRoundTripWithTheirVersionBytes)
{
    LightweightDatabase::Update update;
    update.version = {2, 0, 0};
    update.table = "deathmatch";
    update.hasRowId = true;
    update.rowId = 41;
    // One cell of each type. The binary one gives its length of 5, as it has a zero in the middle.
    update.cells = {MakeCell("NAT", 1), MakeCell("Game name", "Arena"), MakeCell("IP address", "ab\0cd", Table::BINARY, 5)};
    RakNet::BitStream s;
    LightweightDatabase::WriteUpdate(s, update);
    // The message id and the version bytes stand uncompressed at the front, before the table name.
    EXPECT_EQ((std::vector<unsigned>{ID_DATABASE_UPDATE_ROW, 2, 0, 0}),
              (std::vector<unsigned>{s.GetData()[0], s.GetData()[1], s.GetData()[2], s.GetData()[3]}));
    LightweightDatabase::Update back;
    // The message does not tell how many version bytes it has, so the reader must be given the
    // number the writer used, here 3.
    ASSERT_TRUE(LightweightDatabase::ReadUpdate(s.GetData(), s.GetNumberOfBytesUsed(), 3, back));
    EXPECT_EQ(update.version, back.version);
    EXPECT_EQ("deathmatch", back.table);
    EXPECT_TRUE(back.hasRowId);
    EXPECT_EQ(41u, back.rowId);
    ASSERT_EQ(3u, back.cells.size());
    EXPECT_STREQ("Game name", back.cells[1].columnName);
    EXPECT_EQ("Arena", back.cells[1].cellValue.c);
    EXPECT_EQ(std::string("ab\0cd", 5), back.cells[2].cellValue.c);
    // back still holds a good update from before; that must not make a cut message pass.
    for (unsigned cut = 0; cut + 1 < s.GetNumberOfBytesUsed(); ++cut)
        EXPECT_FALSE(LightweightDatabase::ReadUpdate(s.GetData(), cut, 3, back)) << cut;

    LightweightDatabase::Removal removal;
    removal.table = "deathmatch";
    removal.rowId = 41;
    RakNet::BitStream r;
    LightweightDatabase::WriteRemoval(r, removal);
    LightweightDatabase::Removal removed;
    ASSERT_TRUE(LightweightDatabase::ReadRemoval(r.GetData(), r.GetNumberOfBytesUsed(), removed));
    EXPECT_EQ(41u, removed.rowId);
    // The removal carries no version bytes: its table name follows the id at once.
    RakNet::BitStream name;
    StringCompressor::Instance()->EncodeString("deathmatch", 32, &name);
    // Both names start on a byte boundary, the removal's right after its id, so their bytes can be
    // compared. The last byte is left out, because the removal may go on in the bits that are
    // padding in the name alone.
    EXPECT_EQ(0, std::memcmp(r.GetData() + 1, name.GetData(), name.GetNumberOfBytesUsed() - 1));
}

namespace
{
// Number filters take number, which is 0 when it does not matter. Other types take text, and with
// a null text the value stays unset, which is enough for a test whether a cell is empty.
DatabaseFilter MakeFilter(const char* column, DataStructures::FilterQueryType operation, Table::ColumnType type,
                          const char* text = nullptr, double number = 0)
{
    DatabaseFilter f;
    std::strncpy(f.columnName, column, sizeof(f.columnName) - 1);
    f.columnType = type;
    f.operation = operation;
    if (type == Table::NUMERIC)
        f.cellValue.Set(number);
    else if (text)
        f.cellValue.Set(text);
    return f;
}
} // namespace

TEST(LightweightDatabaseTest, FiltersPickTheRowsTheyHoldForAndTravelInTheQuery)
{
    using namespace DataStructures;
    Table t;
    t.AddColumn("Players", Table::NUMERIC);
    t.AddColumn("Game name", Table::STRING);
    t.AddRow(1)->cells[0].Set(3.0);
    t.GetRowByID(1)->cells[1].Set("Arena");
    t.AddRow(2)->cells[0].Set(8.0);
    t.GetRowByID(2)->cells[1].Set("Bunker");
    t.AddRow(3)->cells[1].Set("Arena"); // no player count
    struct Case
    {
        const char* name;
        std::vector<DatabaseFilter> filters;
        std::vector<unsigned> rows;
    };
    // Filters must all hold, so an empty list lets each row through. Row 3 has no player count and
    // fails all the number comparisons, even "at most 8". A filter on an unknown column or with
    // another type than the column's matches no row, instead of being passed over.
    const Case cases[] = {
        {"none", {}, {1, 2, 3}},
        {"equal text", {MakeFilter("Game name", QF_EQUAL, Table::STRING, "Arena")}, {1, 3}},
        {"not equal text", {MakeFilter("Game name", QF_NOT_EQUAL, Table::STRING, "Arena")}, {2}},
        {"text order", {MakeFilter("Game name", QF_GREATER_THAN, Table::STRING, "Arena")}, {2}},
        {"more than", {MakeFilter("Players", QF_GREATER_THAN, Table::NUMERIC, nullptr, 3)}, {2}},
        {"at least", {MakeFilter("Players", QF_GREATER_THAN_EQ, Table::NUMERIC, nullptr, 3)}, {1, 2}},
        {"fewer than", {MakeFilter("Players", QF_LESS_THAN, Table::NUMERIC, nullptr, 8)}, {1}},
        {"at most", {MakeFilter("Players", QF_LESS_THAN_EQ, Table::NUMERIC, nullptr, 8)}, {1, 2}},
        {"empty", {MakeFilter("Players", QF_IS_EMPTY, Table::NUMERIC)}, {3}},
        {"not empty", {MakeFilter("Players", QF_NOT_EMPTY, Table::NUMERIC)}, {1, 2}},
        {"both hold",
         {MakeFilter("Game name", QF_EQUAL, Table::STRING, "Arena"), MakeFilter("Players", QF_NOT_EMPTY, Table::NUMERIC)},
         {1}},
        {"an unknown column", {MakeFilter("Map", QF_NOT_EMPTY, Table::STRING)}, {}},
        {"another type than the column's", {MakeFilter("Players", QF_EQUAL, Table::STRING, "3")}, {}},
    };
    for (const Case& c : cases)
    {
        LightweightDatabase::Query query;
        query.version = {2, 0, 0};
        query.table = "deathmatch";
        query.filters = c.filters;
        RakNet::BitStream s;
        LightweightDatabase::WriteQuery(s, query);
        LightweightDatabase::Query back;
        ASSERT_TRUE(LightweightDatabase::ReadQuery(s.GetData(), s.GetNumberOfBytesUsed(), 3, back)) << c.name;
        // The query's version bytes follow its id, as the update's do.
        EXPECT_EQ((std::vector<unsigned>{ID_DATABASE_QUERY_REQUEST, 2, 0, 0}),
                  (std::vector<unsigned>{s.GetData()[0], s.GetData()[1], s.GetData()[2], s.GetData()[3]}))
            << c.name;
        EXPECT_EQ(query.version, back.version) << c.name;
        ASSERT_EQ(c.filters.size(), back.filters.size()) << c.name;
        std::vector<unsigned> rows;
        // Uses the filters read back from the message, not the originals, so a value or operation
        // changed on the way would pick other rows.
        for (unsigned id : {1u, 2u, 3u})
            if (LightweightDatabase::RowMatches(t, id, back.filters))
                rows.push_back(id);
        EXPECT_EQ(c.rows, rows) << c.name;
        for (unsigned cut = 0; cut + 1 < s.GetNumberOfBytesUsed(); ++cut)
            EXPECT_FALSE(LightweightDatabase::ReadQuery(s.GetData(), cut, 3, back)) << c.name << " cut " << cut;
    }
    // Damaged filter lists: the query without filters ends with their count byte, which each case replaces.
    struct Damage
    {
        const char* name;
        unsigned char count, type, operation;
    };
    // The count of 200 promises far more filters than the one that follows. In the other two cases
    // the count is right and only one byte of the filter is outside the known values.
    const Damage damaged[] = {
        {"a count past the bytes", 200, 0, 0},
        {"an unknown column type", 1, 5, 0},
        {"an unknown operation", 1, 0, 9},
    };
    for (const Damage& d : damaged)
    {
        LightweightDatabase::Query empty;
        empty.table = "deathmatch";
        RakNet::BitStream head, out;
        LightweightDatabase::WriteQuery(head, empty);
        // Copies the good query without its last 8 bits, the filter count of 0. What follows need
        // not start on a byte boundary, as the compressed table name before it can end anywhere.
        out.Write(&head, head.GetNumberOfBitsUsed() - 8);
        out.Write<unsigned char>(d.count);
        StringCompressor::Instance()->EncodeString("Players", 64, &out);
        out.Write<unsigned char>(d.type);
        out.Write<unsigned char>(d.operation);
        // Keeps data behind the operation byte, so that a bad type or operation is not at the same
        // time the end of the message.
        out.Write<uint32_t>(0);
        LightweightDatabase::Query back;
        // The reader is told 0 version bytes, because the query was written without setting any.
        EXPECT_FALSE(LightweightDatabase::ReadQuery(out.GetData(), out.GetNumberOfBytesUsed(), 0, back)) << d.name;
    }
}

namespace
{
// Each round pauses for at least a millisecond, so a reply that never comes fails after some 30
// seconds instead of hanging the run.
const int kReplyRounds = 30000;

// A copy of a whole message, with the id byte still first in data. Readers of the content
// therefore start at data() + 1 with a size one smaller.
struct Reply
{
    unsigned char id = 0;
    std::vector<unsigned char> data;
};

// Takes packets until one has a wanted id, and drops the others for good, so a caller that cares
// about a message must name its id. Packets behind the match stay for the next call. out may be
// null, and it keeps its old content if the wait runs out.
bool WaitForReply(RakPeerInterface* p, std::initializer_list<unsigned char> ids, Reply* out)
{
    for (int round = 0; round < kReplyRounds; ++round)
    {
        while (Packet* packet = p->Receive())
        {
            // The length is tested first, so that data[0] is read only when there is a byte.
            bool wanted = packet->length && std::find(ids.begin(), ids.end(), packet->data[0]) != ids.end();
            if (wanted && out)
            {
                out->id = packet->data[0];
                // The bytes must be copied before the packet goes back to the peer on the next
                // line, as its memory is not ours after that.
                out->data.assign(packet->data, packet->data + packet->length);
            }
            p->DeallocatePacket(packet);
            if (wanted)
                return true;
        }
        RakSleep(1);
    }
    return false;
}
} // namespace

TEST(LoopbackMasterServerTest, AHostRowIsMadeNamedQueriedAndRemoved)
{
    TestServers::LoopbackMasterServer master;
    ASSERT_TRUE(master.Start());
    // The peer comes from a factory and must go back to it, so the pointer carries the factory's
    // own function instead of delete.
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> host(RakNetworkFactory::GetRakPeerInterface(),
                                                                         &RakNetworkFactory::DestroyRakPeerInterface);
    // Port 0 lets the system choose a free port, so peers and test runs on one machine do not
    // collide.
    SocketDescriptor sd(0, "127.0.0.1");
    ASSERT_TRUE(host->Startup(1, 1, &sd, 1));
    LightweightDatabaseClient client;
    const unsigned char version[3] = {2, 0, 0};
    client.SetVersionBytes(version, 3);
    host->AttachPlugin(&client);
    SystemAddress masterAddress("127.0.0.1", master.Port());
    ASSERT_TRUE(host->Connect("127.0.0.1", master.Port(), nullptr, 0, 0, 12, 500));
    // Connect only starts the connection. Requests to the master have to wait until it has
    // accepted.
    ASSERT_TRUE(WaitForReply(host.get(), {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr));

    std::string addresses(32, '\0');
    std::memcpy(&addresses[0], "10.0.0.5", 8);
    std::memcpy(&addresses[16], "203.0.113.7", 11);
    // The order matters: the master's row repeats these eight cells in the same order from cell 4
    // on, and the update further down replaces cells[2], the player count.
    DatabaseCellUpdate cells[8] = {MakeCell("NAT", 1),
                                   MakeCell("Game name", "Arena"),
                                   MakeCell("Connected players", 4),
                                   MakeCell("Player limit", 9),
                                   MakeCell("Password protected", 0.0),
                                   MakeCell("IP address", addresses.data(), Table::BINARY, 32),
                                   MakeCell("Port", 25000),
                                   MakeCell("Comment", "friendly")};
    // The false and 0 say that the row has no id yet, so the master chooses one and sends it back.
    ASSERT_TRUE(client.UpdateRow("deathmatch", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, cells, 8, masterAddress, false));
    Reply named;
    ASSERT_TRUE(WaitForReply(host.get(), {TestServers::MSG_MASTER_ROW_ID}, &named));
    // One byte of message id and four bytes of row id. idStream reads directly from named, which
    // must stay unchanged until the id has been read.
    ASSERT_EQ(5u, named.data.size());
    RakNet::BitStream idStream(named.data.data() + 1, 4, false);
    uint32_t rowId = 99;
    ASSERT_TRUE(idStream.Read(rowId));

    ASSERT_TRUE(client.QueryTable("deathmatch", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, masterAddress, false));
    Reply listed;
    // Waits for the refusal too, so a wrong answer fails the next check at once rather than after
    // the full waiting time.
    ASSERT_TRUE(WaitForReply(host.get(), {ID_DATABASE_QUERY_REPLY, ID_DATABASE_UNKNOWN_TABLE}, &listed));
    ASSERT_EQ(ID_DATABASE_QUERY_REPLY, listed.id);
    Table table;
    ASSERT_TRUE(TableSerializer::DeserializeTable(listed.data.data() + 1, unsigned(listed.data.size() - 1), &table));
    ASSERT_EQ(1u, table.GetRowCount());
    Table::Row* row = table.GetRowByID(rowId);
    ASSERT_NE(nullptr, row);
    // Four columns of the table's own come first, then the eight sent above in cells 4 to 11, then
    // one the master fills in itself.
    ASSERT_EQ(13u, row->cells.size());
    EXPECT_EQ(1, row->cells[4].i);
    EXPECT_EQ("Arena", row->cells[5].c);
    EXPECT_EQ(4, row->cells[6].i);
    EXPECT_EQ(9, row->cells[7].i);
    EXPECT_EQ(0, row->cells[8].i);
    EXPECT_EQ(addresses, row->cells[9].c);
    EXPECT_EQ(25000, row->cells[10].i);
    EXPECT_EQ("friendly", row->cells[11].c);
    // Asked for the unassigned address, the peer gives its own identity, which the master must
    // have stored as decimal text.
    EXPECT_EQ(host->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS).ToString(), row->cells[12].c);

    // An update naming the row changes it and names no new row.
    cells[2] = MakeCell("Connected players", 5);
    // Now true and rowId name an existing row, so it is changed in place.
    ASSERT_TRUE(client.UpdateRow("deathmatch", nullptr, RUM_UPDATE_OR_ADD_ROW, true, rowId, cells, 8, masterAddress, false));
    ASSERT_TRUE(client.RemoveRow("deathmatch", nullptr, rowId, masterAddress, false));
    ASSERT_TRUE(client.QueryTable("deathmatch", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, masterAddress, false));
    // The row id message is on the list so that one sent by mistake for the update is picked up
    // here and fails the next check, instead of being dropped unseen.
    ASSERT_TRUE(WaitForReply(host.get(), {ID_DATABASE_QUERY_REPLY, TestServers::MSG_MASTER_ROW_ID}, &listed));
    ASSERT_EQ(ID_DATABASE_QUERY_REPLY, listed.id);
    ASSERT_TRUE(TableSerializer::DeserializeTable(listed.data.data() + 1, unsigned(listed.data.size() - 1), &table));
    // The table remains when its last row is gone: the answer is a reply with no rows, not an
    // unknown table. The reused object must also have lost the row it held from the first query.
    EXPECT_EQ(0u, table.GetRowCount());

    ASSERT_TRUE(client.QueryTable("capture the flag", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, masterAddress, false));
    ASSERT_TRUE(WaitForReply(host.get(), {ID_DATABASE_QUERY_REPLY, ID_DATABASE_UNKNOWN_TABLE}, &listed));
    EXPECT_EQ(ID_DATABASE_UNKNOWN_TABLE, listed.id);
    EXPECT_EQ(0u, master.RefusedRequests());
    // The client is declared after the host and so is destroyed before it; without this the host
    // would be left with a pointer to a plugin that is gone.
    host->DetachPlugin(&client);
}

TEST(LoopbackMasterServerTest, AFilteredQueryAnswersOnlyTheRowsItHoldsFor)
{
    using namespace DataStructures;
    TestServers::LoopbackMasterServer master;
    ASSERT_TRUE(master.Start());
    // One descriptor serves both hosts, since its port 0 gives each of them a different real port.
    SocketDescriptor sd(0, "127.0.0.1");
    SystemAddress masterAddress("127.0.0.1", master.Port());
    using PeerPtr = std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)>;
    std::vector<PeerPtr> hosts;
    // Held by pointer, because a host keeps the address of its plugin, and that must not change
    // when the vector grows.
    std::vector<std::unique_ptr<LightweightDatabaseClient>> clients;
    const char* names[2] = {"Arena", "Bunker"};
    for (int i = 0; i < 2; ++i)
    {
        hosts.emplace_back(RakNetworkFactory::GetRakPeerInterface(), &RakNetworkFactory::DestroyRakPeerInterface);
        clients.emplace_back(new LightweightDatabaseClient);
        ASSERT_TRUE(hosts[i]->Startup(1, 1, &sd, 1));
        const unsigned char version[3] = {2, 0, 0};
        clients[i]->SetVersionBytes(version, 3);
        hosts[i]->AttachPlugin(clients[i].get());
        ASSERT_TRUE(hosts[i]->Connect("127.0.0.1", master.Port(), nullptr, 0, 0, 12, 500));
        ASSERT_TRUE(WaitForReply(hosts[i].get(), {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr));
        // Arena gets 4 players and Bunker 8, which puts Bunker right on the limit used in the
        // filters below.
        DatabaseCellUpdate cells[2] = {MakeCell("Game name", names[i]), MakeCell("Connected players", 4 + 4 * i)};
        ASSERT_TRUE(clients[i]->UpdateRow("deathmatch", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, cells, 2,
                                          masterAddress, false));
        // The row exists once its id has come back. Without the wait the first query could arrive
        // before the second row.
        ASSERT_TRUE(WaitForReply(hosts[i].get(), {TestServers::MSG_MASTER_ROW_ID}, nullptr));
    }
    struct Case
    {
        const char* name;
        DatabaseFilter filter;
        std::vector<std::string> games;
    };
    // Bunker with exactly 8 players is neither below nor above 8, so one filter finds only Arena
    // and the other finds nobody. The last case must still be answered, with a table of no rows.
    const Case cases[] = {
        {"by name", MakeFilter("Game name", QF_EQUAL, Table::STRING, "Bunker"), {"Bunker"}},
        {"by players", MakeFilter("Connected players", QF_LESS_THAN, Table::NUMERIC, nullptr, 8), {"Arena"}},
        {"nobody", MakeFilter("Connected players", QF_GREATER_THAN, Table::NUMERIC, nullptr, 8), {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(clients[0]->QueryTable("deathmatch", nullptr, nullptr, 0, &c.filter, 1, nullptr, 0, masterAddress,
                                           false));
        Reply listed;
        ASSERT_TRUE(WaitForReply(hosts[0].get(), {ID_DATABASE_QUERY_REPLY}, &listed)) << c.name;
        Table table;
        ASSERT_TRUE(TableSerializer::DeserializeTable(listed.data.data() + 1, unsigned(listed.data.size() - 1), &table));
        // The column is looked up by name, because the master puts columns of its own in front of
        // those the hosts sent.
        const unsigned nameColumn = table.ColumnIndex("Game name");
        ASSERT_NE(unsigned(-1), nameColumn);
        std::vector<std::string> games;
        for (unsigned i = 0; i < table.GetRowCount(); ++i)
            games.push_back(table.GetRowByIndex(i, nullptr)->cells[nameColumn].c);
        EXPECT_EQ(c.games, games) << c.name;
    }
    // One filter is announced but the pointer is null. The client must refuse this itself, and the
    // count of refused requests below shows that nothing bad reached the master.
    EXPECT_FALSE(clients[0]->QueryTable("deathmatch", nullptr, nullptr, 0, nullptr, 1, nullptr, 0, masterAddress, false));
    EXPECT_EQ(0u, master.RefusedRequests());
    for (int i = 0; i < 2; ++i)
        hosts[i]->DetachPlugin(clients[i].get());
}

TEST(LoopbackMasterServerTest, BannedAddressesAreRefusedAndMessagesReachTheHost)
{
    TestServers::LoopbackMasterServer master;
    ASSERT_TRUE(master.Start());
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> host(RakNetworkFactory::GetRakPeerInterface(),
                                                                         &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor sd(0, "127.0.0.1");
    ASSERT_TRUE(host->Startup(1, 1, &sd, 1));
    ASSERT_TRUE(host->Connect("127.0.0.1", master.Port(), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitForReply(host.get(), {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr));
    // The port was chosen by the system, so it has to be asked for; together with the loopback
    // address it is how the master knows this host.
    SystemAddress hostAddress("127.0.0.1", host->GetInternalID().port);
    master.SendText(hostAddress, "maintenance at noon");
    Reply text;
    ASSERT_TRUE(WaitForReply(host.get(), {TestServers::MSG_MASTER_TEXT}, &text));
    // The text starts after five bytes, the message id and four more, and runs to the end of the
    // message.
    EXPECT_EQ(std::string("maintenance at noon"), std::string(text.data.begin() + 5, text.data.end()));
    master.SendRedirect(hostAddress, SystemAddress("127.0.0.2", 23466), SystemAddress("127.0.0.3", 50005));
    Reply redirect;
    ASSERT_TRUE(WaitForReply(host.get(), {TestServers::MSG_MASTER_REDIRECT}, &redirect));
    // The redirect carries the address with all its bits inverted, so ~ brings it back: the bytes
    // 80 FF FF FD stand for 127.0.0.2. Only the first of the two addresses sent is read here.
    RakNet::BitStream in(redirect.data.data() + 1, unsigned(redirect.data.size() - 1), false);
    uint32_t inverted = 0;
    uint16_t port = 0;
    ASSERT_TRUE(in.Read(inverted) && in.Read(port));
    EXPECT_EQ(SystemAddress("127.0.0.2", 23466), SystemAddress(~inverted, port));

    // The ban names an address without a port, so it also meets the second peer, which comes from
    // the same address on another port.
    master.Ban("127.0.0.1");
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> other(RakNetworkFactory::GetRakPeerInterface(),
                                                                          &RakNetworkFactory::DestroyRakPeerInterface);
    ASSERT_TRUE(other->Startup(1, 1, &sd, 1));
    ASSERT_TRUE(other->Connect("127.0.0.1", master.Port(), nullptr, 0, 0, 12, 500));
    Reply refused;
    // Being accepted would be the wrong answer, but it is waited for as well, so that it shows at
    // once in the check below.
    ASSERT_TRUE(WaitForReply(other.get(), {ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_BANNED}, &refused));
    EXPECT_EQ(ID_CONNECTION_BANNED, refused.id);
}

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

TEST(NetServersProgramTest, ItsServersListenAndStopWithItsInput)
{
    // One pipe for each direction. In each, element 0 is the end to read from and element 1 the
    // end to write to.
    int toChild[2], fromChild[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(fromChild));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The program will read its input from the first pipe and print into the second, because
        // descriptors 0 and 1 live on through the exec.
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must give up its copy of the writing end. As long as any process holds one,
        // the input does not end, and the program would wait for ever.
        close(toChild[1]);
        close(fromChild[0]);
        // The path is handed over as $0 and quoted, so blanks in it do no harm. The exec inside
        // replaces the shell, so child is the process id of the program itself and the exit status
        // below is its own.
        execl("/bin/sh", "sh", "-c", "exec \"$0\"", OSTRA_NET_SERVERS, static_cast<char*>(nullptr));
        // Reached only if the shell could not be started. _exit leaves without the test program's
        // own cleanup, which belongs to the parent.
        _exit(127);
    }
    close(toChild[0]);
    // With the parent's copy closed, the end of the program also ends this pipe, so the read below
    // fails instead of blocking.
    close(fromChild[1]);
    FILE* out = fdopen(fromChild[0], "r");
    unsigned master = 0, facilitator = 0, tester = 0;
    // Waits until the program has printed its three ports. This also tells that it is far enough
    // along to be connected to, so no separate delay is needed.
    ASSERT_EQ(3, std::fscanf(out, "master %u facilitator %u tester %u", &master, &facilitator, &tester));

    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> host(RakNetworkFactory::GetRakPeerInterface(),
                                                                         &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor sd(0, "127.0.0.1");
    ASSERT_TRUE(host->Startup(1, 1, &sd, 1));
    LightweightDatabaseClient client;
    const unsigned char version[3] = {2, 0, 0};
    client.SetVersionBytes(version, 3);
    host->AttachPlugin(&client);
    ASSERT_TRUE(host->Connect("127.0.0.1", static_cast<unsigned short>(master), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitForReply(host.get(), {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr));
    // A fresh server has no such table, so the answer is known without first adding a row; getting
    // it shows that the program handles requests and does not merely listen.
    ASSERT_TRUE(client.QueryTable("nobody plays this", nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                                  SystemAddress("127.0.0.1", static_cast<unsigned short>(master)), false));
    Reply reply;
    ASSERT_TRUE(WaitForReply(host.get(), {ID_DATABASE_UNKNOWN_TABLE, ID_DATABASE_QUERY_REPLY}, &reply));
    EXPECT_EQ(ID_DATABASE_UNKNOWN_TABLE, reply.id);
    host->DetachPlugin(&client);

    close(toChild[1]); // the program's input closes: it ends
    int status = -1;
    // Blocks until the program has ended and collects it, so no dead process is left behind. A
    // program that ignored the end of its input would hold the test here.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // WEXITSTATUS means something only after a normal exit, so that is checked first; an end by a
    // signal fails here.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // Closes the pipe's reading end along with the stream, since fdopen took over the descriptor.
    std::fclose(out);
}
