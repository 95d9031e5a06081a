#pragma once
// Permission state for camera (bit 1) and microphone (bit 2) use. Both start granted and are never
// withdrawn on this platform, so requests complete at once; this player has no camera or
// microphone feature for them to gate.
#include <cstdint>

#include "Runtime/Foundation/Utilities/AsyncOperation.h"

class UserAuthorizationManager
{
public:
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        bool IsDone() override; // true when no request is pending
        float GetProgress() override { return 0.0f; }

    protected:
        ~UserAuthorizationManagerOperation() override {}
    };

    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }

    protected:
        ~UserAuthorizationManagerErrorOperation() override {}
    };

    UserAuthorizationManager();
    ~UserAuthorizationManager();

    void Reset();
    // The caller owns one reference of the returned operation.
    AsyncOperation* RequestUserAuthorization(int mode);
    void ReplyToUserAuthorizationRequest(bool granted, bool unused = false);
    // Called for each GUI event: creates the dialog while a request is pending and destroys it
    // afterwards. Returns the dialog's script component, or null.
    Object* GetAuthorizationDialog();

    bool HasUserAuthorization(int mode) const { return (m_GrantedModes & mode) == mode; }
    int GetGrantedModes() const { return m_GrantedModes; }
    int GetPendingModes() const { return m_PendingModes; }
    int GetDialogInstanceID() const { return m_DialogInstanceID; }

private:
    int32_t m_GrantedModes;
    int32_t m_PendingModes;
    UserAuthorizationManagerOperation* m_PendingOperation;
    int32_t m_DialogInstanceID;
};

UserAuthorizationManager& GetUserAuthorizationManager();
