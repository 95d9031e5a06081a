#include "Runtime/Networking/CertificateVerification.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <ctime>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"

// 2026-01-01 00:00:00 UTC.
const int64_t kCertificateClockFloor = 1767225600;

namespace
{
Mutex& CaPathMutex()
{
    static Mutex mutex;
    return mutex;
}
std::string& CaPath()
{
    static std::string path = "/opt/down/cert/ca.pem";
    return path;
}
// Any reading before 1971 is an unset clock.
const int64_t kFirstSetClock = 365 * 24 * 3600;
}

void SetWWWCertificateAuthorityPath(const std::string& path)
{
    Mutex::AutoLock lock(CaPathMutex());
    CaPath() = path;
}

std::string GetWWWCertificateAuthorityPath()
{
    Mutex::AutoLock lock(CaPathMutex());
    return CaPath();
}

int64_t CertificateVerificationTime(int64_t now)
{
    return now < kFirstSetClock ? kCertificateClockFloor : now;
}

int sslCtxCallback(void* curl, void* sslContext, void* userData)
{
    if (curl == nullptr || sslContext == nullptr)
    {
        printf_console("Returning error because either ssl context or curl is null\n");
        return 79;
    }
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext),
                                     reinterpret_cast<int (*)(X509_STORE_CTX*, void*)>(&verifyCertCallback), userData);
    return 0;
}

int verifyCertCallback(void* storeContext, void* userData)
{
    X509_STORE_CTX* context = static_cast<X509_STORE_CTX*>(storeContext);
    if (context == nullptr)
    {
        printf_console("returning 0 because store ctx was null\n");
        return 0;
    }
    X509* leaf = X509_STORE_CTX_get0_cert(context);
    if (leaf == nullptr || X509_get0_notBefore(leaf) == nullptr)
    {
        printf_console("returning 0 because validity was null\n");
        return 0;
    }
    const int64_t now = static_cast<int64_t>(time(nullptr));
    if (now < kFirstSetClock)
        X509_STORE_CTX_set_time(context, 0, static_cast<time_t>(CertificateVerificationTime(now)));

    int result = X509_verify_cert(context);
    if (result <= 0)
    {
        std::string text = "Verification error: ";
        text += X509_verify_cert_error_string(X509_STORE_CTX_get_error(context));
        printf_console("%s\n", text.c_str());
        if (userData != nullptr)
            static_cast<CertificateVerificationSink*>(userData)->OnVerificationError(text);
        return 0;
    }
    return 1;
}
