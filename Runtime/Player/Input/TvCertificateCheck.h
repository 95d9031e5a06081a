#pragma once
// The TLS certificate check the HTTP client installs for HTTPS on the TV. A TV whose clock was
// never set reads 1970; certificates are then checked at a fixed lower-bound time (the runtime's
// build date, kept as a setting) or one day after the certificate's start, whichever is later,
// so that an expired certificate never passes. Chain, signature and host-name checks stay.
#include <ctime>

typedef struct x509_store_ctx_st X509_STORE_CTX;
typedef struct asn1_string_st ASN1_TIME;

int verifyCertCallback(X509_STORE_CTX* context, void* userData);
// The HTTP client's TLS-context hook: installs verifyCertCallback; 0, or 79 without both pointers.
int sslCtxCallback(void* curl, void* sslContext, void* userData);
// The ASN.1 time read as local time, plus one day; -1 for a malformed time.
time_t ASN1_GetTime_plus_oneday(const ASN1_TIME* time);

// The earliest time a certificate is checked at while the clock is unset; the build date unless
// set otherwise.
void SetCertificateCheckLowerBound(time_t lowerBound);
time_t GetCertificateCheckLowerBound();
// The clock the check reads (the system's unless replaced; null restores it).
void SetCertificateCheckClock(time_t (*now)());
