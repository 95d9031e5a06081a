#pragma once
// The master server client (manager slot 14): a server publishes itself as a row of its game type's
// table on the master server (a lightweight database) through the network manager's peer; clients
// query a game type's rows through a peer of their own and get them as host data.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/DS_Table.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

class RakPeerInterface;
class LightweightDatabaseClient;
struct Packet;

enum MasterServerMessageID
{
    kMsgMasterRowID = 200,
    kMsgMasterRedirect = 201,
    kMsgMasterText = 202
};

// The events scripts get with "OnMasterServerEvent".
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4
};

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155, false, false)

public:
    enum { kRowCells = 8 };

    MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void MainThreadCleanup() override;
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    void QueryHostList(const std::string& gameType);
    void QueryHostList() { QueryHostList(m_GameType); }
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void Disconnect();
    void ResetHostState();
    // A packet from the master server, on either peer.
    void ProcessPacket(Packet* packet);

    const SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    // The master server before the last redirect; the network manager ignores its disconnects.
    const SystemAddress& GetOldMasterServerAddress() const { return m_OldMasterServerAddress; }
    void SetMasterServerAddress(const SystemAddress& address) { m_MasterServerAddress = address; }
    void SetMasterServerPort(uint16_t port) { m_MasterServerAddress.port = port; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    const DataStructures::Table::Cell& GetRowCell(int index) const { return m_Cells[index % kRowCells].cellValue; }

private:
    bool CheckConnection(bool forRegistration);
    void ConnectOwnPeer();
    void SendQuery();
    bool RebuildCells();
    void SendUpdate(bool withRowID);
    void ReadHostList(Packet* packet);
    void Redirect(Packet* packet);

    RakPeerInterface* m_Peer = nullptr;
    LightweightDatabaseClient* m_QueryClient = nullptr;
    LightweightDatabaseClient* m_HostClient = nullptr;
    RakPeerInterface* m_HostClientPeer = nullptr;
    SystemAddress m_MasterServerAddress;
    SystemAddress m_OldMasterServerAddress;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    uint64_t m_LastUpdateTime = 0;
    uint64_t m_LastQueryTime = 0;
    int m_UpdateRate = 10;
    bool m_DedicatedServer = false;
    struct Cell
    {
        const char* name;
        DataStructures::Table::ColumnType type;
        DataStructures::Table::Cell cellValue;
    };
    Cell m_Cells[kRowCells];
};

MasterServerInterface* GetMasterServerInterfacePtr();
MasterServerInterface& GetMasterServerInterface();

void RegisterClass_MasterServerInterface();
