/*
 * Keeps a game listed on the master server and fetches the lists of other games, both by way of
 * packets that arrive in later frames. RegisterHost and QueryHostList send at once when the
 * connection stands; otherwise they start connecting and leave a pending flag, which ProcessPacket
 * acts on when the connection is accepted. NetworkUpdate drives the periodic row updates, the idle
 * shutdown of the query peer and the reading of that peer's packets. Host traffic uses the network
 * manager's peer and queries use m_Peer, but both share the master server address and m_GameType.
 * Results reach scripts as posted events.
 */
#include "Runtime/Networking/Legacy/MasterServerInterface.h"

#include <cstring>

#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

IMPLEMENT_MANAGER_SERIALIZE(MasterServerInterface)

namespace
{
// Applies from construction on and again after the application quits; SetMasterServerPort, a new
// address or a redirect replaces it.
const uint16_t kDefaultMasterServerPort = 23466;
// The master server's host when none is set: a setting of the device, loopback here.
const char* const kDefaultMasterServerHost = "127.0.0.1";
const unsigned char kVersionBytes[3] = {2, 0, 0};
const unsigned kAddressCellBytes = 16;
const char* const kResolveError = "Cannot resolve master server address, you must be connected to the internet before "
                                  "using it or set the address to something accessible to you.";

// RakNet's clock counts milliseconds, so 1999 gives 1. The intervals in this class compare whole
// seconds and can run up to a second long.
uint64_t Seconds()
{
    return RakNet::GetTime() / 1000;
}

// Scripts can answer during the call and call back into this class, so members may have changed by
// the time it returns. Negative arguments mark failures found locally; RakNet message IDs, which
// are never negative, mark failures reported by a packet.
void Post(const MessageIdentifier& message, int argument)
{
    MessageData data;
    data.SetInt(argument, kMessageParameterInt);
    SendMessageToEveryone(message, data);
}

// A missing or empty cell reads as 0, so a short row needs no checks by the caller. Numeric cells
// hold doubles and the cast drops the fraction.
int CellInt(const DataStructures::Table::Row* row, unsigned index)
{
    return index < row->cells.size() && !row->cells[index].isEmpty ? (int)row->cells[index].i : 0;
}

// A missing or empty cell reads as an empty text, which ReadHostList uses to recognise incomplete
// rows.
std::string CellText(const DataStructures::Table::Row* row, unsigned index)
{
    return index < row->cells.size() && !row->cells[index].isEmpty ? row->cells[index].c : std::string();
}
} // namespace

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    // Two clients, since queries and host updates travel over different peers: this one is
    // attached to m_Peer in ConnectOwnPeer, the host one to the network manager's peer in
    // RegisterHost.
    m_QueryClient = new LightweightDatabaseClient();
    m_QueryClient->SetVersionBytes(kVersionBytes, sizeof(kVersionBytes));
    m_HostClient = new LightweightDatabaseClient();
    m_HostClient->SetVersionBytes(kVersionBytes, sizeof(kVersionBytes));
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    // Starts the idle countdown of NetworkUpdate at creation rather than at zero.
    m_LastQueryTime = Seconds();
    // The order here is a contract: types, the values in RebuildCells and the log in RegisterHost
    // use the same indices, and ReadHostList expects column n at cell 4 + n of a reply.
    const char* names[kRowCells] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                    "IP address", "Port", "Comment"};
    const DataStructures::Table::ColumnType types[kRowCells] = {
        DataStructures::Table::NUMERIC, DataStructures::Table::STRING, DataStructures::Table::NUMERIC,
        DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC, DataStructures::Table::BINARY,
        DataStructures::Table::NUMERIC, DataStructures::Table::STRING};
    for (int i = 0; i < kRowCells; ++i)
    {
        // Keeps just the pointer; the string literals outlive the local array.
        m_Cells[i].name = names[i];
        m_Cells[i].type = types[i];
    }
}

// Cleanup may have run earlier. It nulls each pointer it frees, so this class's part does nothing
// the second time.
MasterServerInterface::~MasterServerInterface()
{
    MainThreadCleanup();
}

// Plugins come off their peers before the clients are deleted, because an attached peer would go
// on calling a deleted client.
void MasterServerInterface::MainThreadCleanup()
{
    if (m_HostClientPeer != nullptr)
    {
        // The network manager's peer may be gone already; detach only from one that still exists.
        NetworkManager* manager = GetNetworkManagerPtr();
        if (manager != nullptr && manager->GetPeer() == m_HostClientPeer)
            m_HostClientPeer->DetachPlugin(m_HostClient);
        m_HostClientPeer = nullptr;
    }
    if (m_Peer != nullptr)
    {
        // Zero means no wait for unsent messages.
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(m_QueryClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    delete m_QueryClient;
    m_QueryClient = nullptr;
    delete m_HostClient;
    m_HostClient = nullptr;
    Super::MainThreadCleanup();
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    // Has to come first: removing the row needs the connection, the master server address and the
    // game type, all of which are reset here.
    UnregisterHost();
    // Gives the disconnect notice up to 100 ms to go out.
    if (m_Peer != nullptr)
        m_Peer->Shutdown(100, 0, LOW_PRIORITY);
    m_HostList.clear();
    m_MasterServerAddress = SystemAddress(0u, kDefaultMasterServerPort);
    ResetHostState();
    // The same values as the member defaults, so a later run in the same process starts with fresh
    // settings.
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

// Moves to another master server and facilitator. The packet holds one ID byte, then a 4-byte
// address and a 2-byte port for each of the two, 13 bytes in all. The reads come before the first
// change, so a shorter packet changes nothing.
void MasterServerInterface::Redirect(Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    uint32_t masterWord = 0, facilitatorWord = 0;
    uint16_t masterPort = 0, facilitatorPort = 0;
    if (!in.Read(masterWord) || !in.Read(masterPort) || !in.Read(facilitatorWord) || !in.Read(facilitatorPort))
        return;
    // RakNet sends address words with their bits inverted: 0x80FFFFFE on the wire becomes
    // 0x7F000001, which is 127.0.0.1.
    const SystemAddress newMaster(~masterWord, masterPort);
    const SystemAddress facilitator(~facilitatorWord, facilitatorPort);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->ChangeFacilitator(facilitator);
    // Saved before the overwrite, as the server branch below still has to close this connection.
    m_OldMasterServerAddress = m_MasterServerAddress;
    m_MasterServerAddress = newMaster;
    // Also clears m_QueryPending; with it still set, the QueryHostList call below would return
    // without asking the new server.
    ResetHostState();
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(m_OldMasterServerAddress, true, 0, LOW_PRIORITY);
        NetworkInfo(this, "Redirecting master server host updates to %s", newMaster.ToString().c_str());
        NetworkInfo(this, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        NetworkInfo(this, "Redirecting master server host list queries to %s", newMaster.ToString().c_str());
        NetworkInfo(this, "Changing facilitator location to %s", facilitator.ToString().c_str());
        // Stops the own peer so that the query has to connect again, now to the new address.
        Disconnect();
        QueryHostList();
    }
}

// Starts the query peer if it is not running and begins connecting. The outcome arrives later as a
// packet in ProcessPacket; a refusal to start is reported here.
void MasterServerInterface::ConnectOwnPeer()
{
    ResolveAddress(m_MasterServerAddress, kDefaultMasterServerHost, nullptr, kResolveError);
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system choose a free local port; the peer makes outgoing connections and
        // needs no known one.
        SocketDescriptor socket(0, "");
        // Room for one connection, the master server.
        if (!m_Peer->Startup(1, 30, &socket, 1))
            Post(kMasterServerConnectionAttemptFailed, -2);
        m_Peer->AttachPlugin(m_QueryClient);
    }
    const std::string host = m_MasterServerAddress.ToString(false);
    // Twelve attempts 500 ms apart, so an unreachable server is reported after about six seconds.
    if (!m_Peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0, 0, 12, 500))
    {
        // Tells a full peer from other refusals; with one slot, a connection that still stands is
        // enough to fill it.
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            NetworkError(this, "Internal error while connecting to master server. Too many connected peers.");
        else
        {
            NetworkError(this, "Internal error while attempting to connect to master server.");
            Post(kMasterServerConnectionAttemptFailed, -3);
        }
    }
}

// Asks for the whole table: no column subset, filters or row IDs. ReadHostList picks cells by
// position, so a column subset here would shift them.
void MasterServerInterface::SendQuery()
{
    m_QueryClient->QueryTable(m_GameType.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, m_MasterServerAddress,
                              false);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken even when the call is dropped below, so a script that keeps asking keeps the query
    // peer from being shut down as idle.
    m_LastQueryTime = Seconds();
    // One query at a time: until the waiting one is sent or fails, further calls are ignored,
    // along with their game type.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        NetworkError(this, "Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveAddress(m_MasterServerAddress, kDefaultMasterServerHost, nullptr, kResolveError);
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        SendQuery();
        return;
    }
    ConnectOwnPeer();
    // ProcessPacket sends the query for m_GameType once the server accepts the connection.
    m_QueryPending = true;
}

// True means the network manager's peer is connected and the caller may send now. False means it
// can't send yet, even when an attempt has just been started; the caller then returns without
// sending.
bool MasterServerInterface::CheckConnection(bool forRegistration)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    ResolveAddress(m_MasterServerAddress, kDefaultMasterServerHost, nullptr, kResolveError);
    RakPeerInterface* peer = manager->GetPeer();
    if (peer->IsConnected(m_MasterServerAddress))
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0, 0, 12, 500))
    {
        NetworkError(this, "Internal error while attempting to connect to master server\n");
        Post(kMasterServerConnectionAttemptFailed, -5);
        return false;
    }
    NetworkInfo(this, "Attempting to connect to master server at %s:%d", host.c_str(), (int)m_MasterServerAddress.port);
    // The or keeps a registration that is already waiting: a host update passing false must not
    // cancel it.
    m_RegistrationPending = forRegistration || m_RegistrationPending;
    return false;
}

// Checks the arguments, stores them, then sends the row or waits for a connection. In the waiting
// case ProcessPacket calls this again with the stored texts. With a last update at second 100,
// calls at 100 and 101 are dropped and one at 102 goes through.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // One registration a second: a script registering every frame sends one.
    if (m_RegistrationPending || (m_LastUpdateTime != 0 && Seconds() <= m_LastUpdateTime + 1))
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        NetworkError(this, "Empty game type given during host registration, aborting");
        Post(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        NetworkError(this, "Empty game name given during host registration, aborting");
        Post(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    // The port is part of the row, so a server must be running first.
    if (manager == nullptr || manager->GetPort() == 0)
    {
        NetworkError(this, "It's not possible to register a host until it is running.");
        Post(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection check, since the retry after connecting reads them from here.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // The manager's peer can be a different one than at the last registration; the client must sit
    // on the peer that carries the update.
    if (m_HostClientPeer != manager->GetPeer())
    {
        manager->GetPeer()->AttachPlugin(m_HostClient);
        m_HostClientPeer = manager->GetPeer();
    }
    if (!CheckConnection(true))
        return;
    // The result is ignored on purpose of the explicit call: a registration is sent even when no
    // cell has changed, unlike in SendHostUpdate.
    RebuildCells();
    m_LastUpdateTime = Seconds();
    // Sent without a row ID; the server answers with one in kMsgMasterRowID, and later updates
    // name that row.
    SendUpdate(false);
    NetworkLog(this,
               "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
               "\"%s\"",
               m_Cells[0].cellValue.i != 0 ? "" : "non-", m_GameName.c_str(), (int)m_Cells[2].cellValue.i,
               (int)m_Cells[3].cellValue.i, m_Cells[4].cellValue.i != 0 ? "password protected" : "not password protected",
               m_Comment.c_str());
    m_Registered = true;
}

// Sends the row again if something in it changed. When nothing did, m_LastUpdateTime stays as it
// was, so NetworkUpdate checks again in the next frame and a late change goes out without another
// full wait.
void MasterServerInterface::SendHostUpdate()
{
    // The connection comes first: RebuildCells stores the new values as the ones to compare with,
    // so running it while disconnected would mark a change as known although it was not sent.
    if (!CheckConnection(false) || !RebuildCells())
        return;
    m_LastUpdateTime = Seconds();
    SendUpdate(m_RowID >= 0);
    if (m_RowID >= 0)
        NetworkInfo(this, "Sent host update to master server with identifier %d", m_RowID);
    else
        NetworkInfo(this, "Sent new host update to master server");
    m_Registered = true;
}

// Sends the stored cells, so RebuildCells must have run before. The update-or-add mode lets one
// call serve both new and existing rows.
void MasterServerInterface::SendUpdate(bool withRowID)
{
    DatabaseCellUpdate updates[kRowCells];
    for (int i = 0; i < kRowCells; ++i)
    {
        std::strncpy(updates[i].columnName, m_Cells[i].name, sizeof(updates[i].columnName) - 1);
        updates[i].columnType = m_Cells[i].type;
        updates[i].cellValue = m_Cells[i].cellValue;
    }
    m_HostClient->UpdateRow(m_GameType.c_str(), nullptr, RUM_UPDATE_OR_ADD_ROW, withRowID,
                            withRowID ? (unsigned)m_RowID : 0u, updates, kRowCells, m_MasterServerAddress, false);
}

// Gathers the current values and returns whether any differ from the stored ones, storing them if
// so. Also false without a network manager.
bool MasterServerInterface::RebuildCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    InterfaceAddressList list;
    const int count = GetIPs(list);
    std::string addresses;
    if (count <= 0)
        NetworkError(this, "Could not retrieve internal IP address. Host registration failed.");
    for (int i = 0; i < count && i < kMaxInterfaceAddresses; ++i)
    {
        char cell[kAddressCellBytes] = {};
        std::memcpy(cell, list[i], strnlen(list[i], sizeof(cell) - 1));
        addresses.append(cell, sizeof(cell));
    }
    // A player hosts on a server that is not dedicated and is no connection of its own. With 3
    // connections and a maximum of 8, the row says 4 of 9; a dedicated server says 3 of 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    DataStructures::Table::Cell values[kRowCells];
    values[0].Set(manager->GetUseNat() ? 1.0 : 0.0);
    values[1].Set(m_GameName.c_str());
    values[2].Set((double)(manager->GetConnectionCount() + extra));
    values[3].Set((double)(manager->GetMaxConnections() + extra));
    values[4].Set(manager->IsPasswordProtected() ? 1.0 : 0.0);
    values[5].Set(addresses.data(), (int)addresses.size());
    values[6].Set((double)manager->GetPort());
    values[7].Set(m_Comment.c_str());
    bool changed = false;
    for (int i = 0; i < kRowCells; ++i)
    {
        // An empty name or comment cell counts as changed, as on the first registration.
        const bool emptyText = (i == 1 || i == 7) && m_Cells[i].cellValue.isEmpty;
        if (emptyText || !(m_Cells[i].cellValue == values[i]))
            changed = true;
    }
    if (!changed)
        return false;
    // Stores the whole row, since SendUpdate sends every column and not just the changed ones.
    for (int i = 0; i < kRowCells; ++i)
        m_Cells[i].cellValue = values[i];
    return true;
}

// Forgets the registration here even when the row can't be removed because the connection is gone.
void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        RakPeerInterface* peer = manager->GetPeer();
        // Row 0 is a valid row; -1 means none was received. The removal must precede the detach
        // and the clearing of m_GameType, since the client sends through the peer and the type
        // names the table.
        if (m_RowID >= 0 && peer->IsConnected(m_MasterServerAddress))
            m_HostClient->RemoveRow(m_GameType.c_str(), nullptr, (unsigned)m_RowID, m_MasterServerAddress, false);
        if (m_HostClientPeer == peer)
        {
            peer->DetachPlugin(m_HostClient);
            m_HostClientPeer = nullptr;
        }
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Stops the query peer only; a host's connection on the network manager's peer stays.
void MasterServerInterface::Disconnect()
{
    if (m_Peer == nullptr)
        return;
    // Waits up to 200 ms for the disconnect notice.
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
    m_Peer->DetachPlugin(m_QueryClient);
}

// Drops what was waiting or registered, but keeps the texts and m_RowID.
void MasterServerInterface::ResetHostState()
{
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_Registered = false;
}

// The periodic update comes before the check of the own peer, since a host needs no query peer to
// stay listed.
void MasterServerInterface::NetworkUpdate()
{
    // With a rate of 10 and a last update at second 100, the first update is tried at 111. A rate
    // of 0 or less turns these updates off, and testing it first keeps a negative rate out of the
    // unsigned cast. Names shorter than two characters are not refreshed.
    if (m_UpdateRate > 0 && m_Registered && !m_RegistrationPending &&
        Seconds() > m_LastUpdateTime + (uint64_t)m_UpdateRate && m_GameName.size() >= 2)
        SendHostUpdate();
    if (m_Peer == nullptr || !m_Peer->IsActive())
        return;
    // With the last query at second 100, an idle peer closes from 121 on. It is then inactive, so
    // later frames stop at the check above until a query starts it again.
    if (!m_Registered && !m_RegistrationPending && Seconds() > m_LastQueryTime + 20)
    {
        m_Peer->Shutdown(50, 0, LOW_PRIORITY);
        return;
    }
    while (Packet* packet = m_Peer->Receive())
    {
        ProcessPacket(packet);
        // A script answering an event may have cleaned the manager up.
        if (m_Peer == nullptr)
            return;
        m_Peer->DeallocatePacket(packet);
    }
}

// Replaces the host list with the reply's rows. The old list goes first, so an unreadable reply
// leaves an empty list, and scripts still get the list event.
void MasterServerInterface::ReadHostList(Packet* packet)
{
    m_HostList.clear();
    DataStructures::Table table;
    // Skips the message ID; the serialized table starts after it.
    if (packet->length < 1 || !TableSerializer::DeserializeTable(packet->data + 1, packet->length - 1, &table))
        return;
    for (unsigned index = 0; index < table.GetRowCount(); ++index)
    {
        const DataStructures::Table::Row* row = table.GetRowByIndex(index, nullptr);
        // Cells 0 to 3 are not used here. Rows of 11 or 12 cells pass this test but lack cell 12,
        // so the check below reports and skips them.
        if (row == nullptr || row->cells.size() < 11)
            continue;
        const std::string addresses = CellText(row, 9);
        // A host without a name, address, port or guid is left out; a missing comment or player
        // count is accepted.
        if (CellText(row, 5).empty() || addresses.empty() || CellInt(row, 10) == 0 || CellText(row, 12).empty())
        {
            NetworkError(this, "Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        // Not read from the row: the reply is taken to be for the type last stored.
        host.gameType = m_GameType;
        host.useNat = CellInt(row, 4);
        host.gameName = CellText(row, 5);
        host.connectedPlayers = CellInt(row, 6);
        host.playerLimit = CellInt(row, 7);
        host.passwordProtected = CellInt(row, 8) != 0;
        // The cell holds 16-byte address texts; anything else carries no address.
        if (addresses.size() % kAddressCellBytes != 0)
            NetworkError(this, "Malformed data inside IP information packet. Size was %f", (double)addresses.size());
        else
            for (size_t at = 0; at < addresses.size() && addresses[at] != '\0'; at += kAddressCellBytes)
                host.IP.push_back(std::string(addresses.c_str() + at, strnlen(addresses.c_str() + at, kAddressCellBytes)));
        // A size of 20 leaves 4 bytes over after one block, so such a host is still listed, but
        // without addresses.
        host.port = CellInt(row, 10);
        host.comment = CellText(row, 11);
        host.guid = CellText(row, 12);
        m_HostList.push_back(host);
    }
}

// Dispatches on the first byte, which holds the message ID. Events are posted from here, so
// handlers can change this object before a case ends.
void MasterServerInterface::ProcessPacket(Packet* packet)
{
    if (packet == nullptr || packet->length < 1)
        return;
    const std::string from = packet->systemAddress.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    switch (packet->data[0])
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        NetworkInfo(this, "Connected to master server at %s", from.c_str());
        if (m_RegistrationPending)
        {
            // Cleared before the call, or RegisterHost would take the registration as still
            // waiting and return.
            m_RegistrationPending = false;
            // Zero switches off the one-second limit, which could otherwise swallow this retry.
            m_LastUpdateTime = 0;
            // Copies, since RegisterHost takes references and assigns to these same members.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            SendQuery();
        }
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        NetworkError(this, "Failed to connect to master server at %s", from.c_str());
        Post(kMasterServerConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
        // The attempt may have been for a query or a registration, so both pending flags are
        // cleared and either can be tried anew.
        ResetHostState();
        break;
    case ID_ALREADY_CONNECTED:
        NetworkError(this, "Already connected to the master server, the server probably hasn't cleaned up because of "
                           "an abrupt disconnection.");
        Post(kMasterServerConnectionAttemptFailed, ID_ALREADY_CONNECTED);
        m_QueryPending = false;
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(this, "Disconnected from master server");
        Post(kDisconnectedFromMasterServer, ID_DISCONNECTION_NOTIFICATION);
        m_QueryPending = false;
        break;
    case ID_CONNECTION_LOST:
        if (manager != nullptr && manager->IsServer())
        {
            NetworkInfo(this, "Lost connection to master server, reconnecting and resending host info");
            ResetHostState();
            SendHostUpdate();
        }
        else
        {
            NetworkError(this, "Connection with master server lost");
            Post(kDisconnectedFromMasterServer, ID_CONNECTION_LOST);
            m_QueryPending = false;
        }
        break;
    case ID_CONNECTION_BANNED:
        NetworkError(this, "Temporarily banned from the master server");
        Post(kMasterServerConnectionAttemptFailed, ID_CONNECTION_BANNED);
        break;
    case ID_DATABASE_QUERY_REPLY:
        NetworkInfo(this, "Incoming host list query response from master server.");
        // Filled before the event, so a script that polls in its handler sees the new list.
        ReadHostList(packet);
        Post(kMasterServerEvent, kHostListReceived);
        break;
    case ID_DATABASE_UNKNOWN_TABLE:
        NetworkError(this, "Unkown game type");
        break;
    case ID_DATABASE_INCORRECT_PASSWORD:
        NetworkError(this, "Incorrect master server password");
        break;
    case kMsgMasterRowID:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        uint32_t id = 0;
        // A packet too short for the number is ignored, and no success is reported.
        if (!in.Read(id))
            break;
        NetworkInfo(this, "Received identifier %u from master server", id);
        Post(kMasterServerEvent, kRegistrationSucceeded);
        m_RowID = (int)id;
        break;
    }
    case kMsgMasterText:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        uint32_t length = 0;
        // The length is the master server's: it must lie inside the packet.
        if (!in.Read(length) || length < 1 || length > packet->length - 5)
            break;
        DebugStringToFile("Message from master server: " +
                              std::string(reinterpret_cast<const char*>(packet->data) + 5, (size_t)length),
                          0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        break;
    }
    case kMsgMasterRedirect:
        Redirect(packet);
        break;
    default:
        NetworkError(this, "Unknown message from master server (%s) %d", from.c_str(), (int)packet->data[0]);
        break;
    }
}

// Null when the slot is empty or holds an object of another class, so callers test the result.
MasterServerInterface* GetMasterServerInterfacePtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
    return manager != nullptr && manager->IsDerivedFrom(MasterServerInterface::GetClassIDStatic())
               ? static_cast<MasterServerInterface*>(manager)
               : nullptr;
}

// For callers that know the manager exists; others use the pointer version.
MasterServerInterface& GetMasterServerInterface()
{
    return *GetMasterServerInterfacePtr();
}

void RegisterClass_MasterServerInterface()
{
    RegisterInitializeClassCallback(MasterServerInterface::GetClassIDStatic(), &MasterServerInterface::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
