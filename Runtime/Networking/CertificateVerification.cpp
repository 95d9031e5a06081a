#include "Runtime/Networking/CertificateVerification.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <ctime>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// 2026-01-01 00:00:00 UTC: the floor when the compiler could not tell the date.
const int64_t kEarliestBuildDate = 1767225600;

int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
} // namespace

int64_t UnixTimeOfBuildDate(const char* compilerDate)
{
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (compilerDate == nullptr || std::strlen(compilerDate) != 11)
        return kEarliestBuildDate;
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(compilerDate, kMonths + 3 * m, 3) == 0)
            month = m + 1;
    const char d0 = compilerDate[4] == ' ' ? '0' : compilerDate[4];
    if (month == 0 || d0 < '0' || d0 > '3' || compilerDate[5] < '0' || compilerDate[5] > '9')
        return kEarliestBuildDate;
    const int day = (d0 - '0') * 10 + (compilerDate[5] - '0');
    int year = 0;
    for (int i = 7; i < 11; ++i)
    {
        if (compilerDate[i] < '0' || compilerDate[i] > '9')
            return kEarliestBuildDate;
        year = year * 10 + (compilerDate[i] - '0');
    }
    if (day < 1 || day > 31)
        return kEarliestBuildDate;
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400;
    return seconds < kEarliestBuildDate ? kEarliestBuildDate : seconds;
}

// The day this file was compiled (the compiler honours SOURCE_DATE_EPOCH for reproducible builds).
const int64_t kCertificateClockFloor = UnixTimeOfBuildDate(__DATE__);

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
