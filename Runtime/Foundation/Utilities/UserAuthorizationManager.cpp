/*
 * Tracks one outstanding permission request and the dialog that answers it.
 * RequestUserAuthorization stores the wanted bits and an operation, GetAuthorizationDialog creates
 * or destroys the dialog according to those bits, and ReplyToUserAuthorizationRequest grants or
 * drops them and resumes whoever waits on the operation. An operation has no state of its own: it
 * asks the shared manager whether bits are still pending.
 */
#include "Runtime/Foundation/Utilities/UserAuthorizationManager.h"

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/Log.h"

bool UserAuthorizationManager::UserAuthorizationManagerOperation::IsDone()
{
    return GetUserAuthorizationManager().GetPendingModes() == 0;
}

UserAuthorizationManager::UserAuthorizationManager()
    : m_GrantedModes(3), m_PendingModes(0), m_PendingOperation(nullptr), m_DialogInstanceID(0)
{
    Reset();
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_PendingOperation)
        m_PendingOperation->Release();
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

namespace
{
// Constructed at load time, before any request can arrive.
UserAuthorizationManager& gUserAuthorizationManager = GetUserAuthorizationManager();
} // namespace

void UserAuthorizationManager::Reset()
{
    m_GrantedModes = 3;
    if (m_PendingOperation)
    {
        m_PendingOperation->Release();
        m_PendingOperation = nullptr;
    }
    // m_DialogInstanceID is left as it is: the next GetAuthorizationDialog call finds nothing
    // pending and destroys the dialog.
    m_PendingModes = 0;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_PendingOperation)
    {
        DebugStringToFile("A RequestUserAuthorization is already pending.", 0, "", 61, kLogModeError);
        return new UserAuthorizationManagerErrorOperation();
    }
    // This operation is done from the start. With 3 granted, modes 0 to 3 end here, while mode 4
    // would become pending.
    if ((m_GrantedModes & mode) == mode)
        return new UserAuthorizationManagerErrorOperation();
    m_PendingModes = mode;
    m_PendingOperation = new UserAuthorizationManagerOperation();
    m_PendingOperation->Retain(); // one for the caller, one kept here
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool)
{
    if (granted)
        m_GrantedModes |= m_PendingModes;
    // The order matters: IsDone reads the pending bits, so they are cleared before the coroutine
    // resumes. The pointer is cleared first too, so resumed code can make a new request, and op
    // holds the reference until the call returns.
    m_PendingModes = 0;
    if (m_PendingOperation)
    {
        UserAuthorizationManagerOperation* op = m_PendingOperation;
        m_PendingOperation = nullptr;
        op->InvokeCoroutine();
        op->Release();
    }
}

Object* UserAuthorizationManager::GetAuthorizationDialog()
{
    IUtilityObjectServices& objects = GetUtilityObjectServices();
    // The ID is looked up again on each call, so a dialog destroyed elsewhere counts as absent and
    // is created anew.
    bool exists = m_DialogInstanceID != 0 && objects.InstanceIDToObject(m_DialogInstanceID) != nullptr;
    if (m_PendingModes == 0)
    {
        if (exists)
            objects.DestroyObjectHighLevel(m_DialogInstanceID);
        m_DialogInstanceID = 0;
        return nullptr;
    }
    if (!exists)
    {
        static const char* const kComponents[] = {"Transform", "UserAuthorizationDialog"};
        m_DialogInstanceID = objects.CreateGameObject("", kComponents, 2, 1);
        if (m_DialogInstanceID == 0)
            return nullptr;
    }
    return objects.GetScriptComponent(m_DialogInstanceID);
}
