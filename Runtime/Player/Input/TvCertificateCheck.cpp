#include "Runtime/Player/Input/TvCertificateCheck.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
time_t SystemClock()
{
    return time(nullptr);
}

// __DATE__ is "Mmm dd yyyy".
time_t BuildDate()
{
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    tm parts;
    std::memset(&parts, 0, sizeof(parts));
    const char* month = std::strstr(kMonths, std::string(date, 3).c_str());
    parts.tm_mon = month != nullptr ? (int)(month - kMonths) / 3 : 0;
    parts.tm_mday = (int)std::strtol(date + 4, nullptr, 10);
    parts.tm_year = (int)std::strtol(date + 7, nullptr, 10) - 1900;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

time_t gCertificateLowerBound = (time_t)-1;
time_t (*gCertificateClock)() = &SystemClock;

bool ReadDigits(const unsigned char*& cursor, const unsigned char* end, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++cursor)
    {
        if (cursor >= end || *cursor < '0' || *cursor > '9')
            return false;
        value = value * 10 + (*cursor - '0');
    }
    return true;
}
} // namespace

void SetCertificateCheckLowerBound(time_t lowerBound)
{
    gCertificateLowerBound = lowerBound;
}

time_t GetCertificateCheckLowerBound()
{
    if (gCertificateLowerBound == (time_t)-1)
        gCertificateLowerBound = BuildDate();
    return gCertificateLowerBound;
}

void SetCertificateCheckClock(time_t (*now)())
{
    gCertificateClock = now != nullptr ? now : &SystemClock;
}

time_t ASN1_GetTime_plus_oneday(const ASN1_TIME* time)
{
    if (time == nullptr)
        return (time_t)-1;
    const unsigned char* cursor = ASN1_STRING_get0_data(time);
    const unsigned char* end = cursor + ASN1_STRING_length(time);
    tm parts;
    std::memset(&parts, 0, sizeof(parts));
    int year = 0;
    const int type = ASN1_STRING_type(time);
    if (type == V_ASN1_UTCTIME)
    {
        if (!ReadDigits(cursor, end, 2, year))
            return (time_t)-1;
        year += year >= 70 ? 1900 : 2000;
    }
    else if (type == V_ASN1_GENERALIZEDTIME)
    {
        if (!ReadDigits(cursor, end, 4, year))
            return (time_t)-1;
    }
    else
        return (time_t)-1;
    int month, day, hour, minute, second;
    if (!ReadDigits(cursor, end, 2, month) || !ReadDigits(cursor, end, 2, day) || !ReadDigits(cursor, end, 2, hour) ||
        !ReadDigits(cursor, end, 2, minute) || !ReadDigits(cursor, end, 2, second))
        return (time_t)-1;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day + 1;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

int verifyCertCallback(X509_STORE_CTX* context, void*)
{
    time_t now = gCertificateClock();
    tm local;
    localtime_r(&now, &local);
    if (local.tm_year + 1900 == 1970)
    {
        if (context == nullptr)
        {
            printf_console("returning 0 because store ctx was null\n");
            return 0;
        }
        X509* certificate = X509_STORE_CTX_get0_cert(context);
        const ASN1_TIME* notBefore = certificate != nullptr ? X509_get0_notBefore(certificate) : nullptr;
        if (notBefore == nullptr)
        {
            printf_console("returning 0 because validity was null\n");
            return 0;
        }
        // Never earlier than the build date: a certificate that expired before it fails.
        const time_t afterStart = ASN1_GetTime_plus_oneday(notBefore);
        const time_t lowerBound = GetCertificateCheckLowerBound();
        now = afterStart > lowerBound ? afterStart : lowerBound;
    }
    if (context == nullptr)
        return 0;
    X509_STORE_CTX_set_time(context, 0, now);
    const int result = X509_verify_cert(context);
    if (result <= 0)
        printf_console("Verification error: %s\n", X509_verify_cert_error_string(X509_STORE_CTX_get_error(context)));
    return result;
}

int sslCtxCallback(void* curl, void* sslContext, void* userData)
{
    if (curl == nullptr || sslContext == nullptr)
    {
        printf_console("Returning error because either ssl context or curl is null\n");
        return 79;
    }
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &verifyCertCallback, userData);
    return 0;
}
