#pragma once
// The TLS certificate check installed on every download's TLS context, and the CA bundle it
// trusts. OpenSSL types stay opaque here so callers need no OpenSSL headers.
#include <cstdint>
#include <string>

// Where the trusted CA certificates are read from; "/opt/down/cert/ca.pem" on the TV. Read when
// a request is created.
void SetWWWCertificateAuthorityPath(const std::string& path);
std::string GetWWWCertificateAuthorityPath();

// The verification time used while the device clock is unset (still in 1970): the runtime's
// build date, a fixed lower bound, so validity is still checked against a time that cannot be
// before now on any device that really runs this build.
extern const int64_t kCertificateClockFloor;
// Midnight UTC of a compiler date ("Mmm dd yyyy", as __DATE__ gives it); never before
// 2026-01-01, which a malformed date gives too.
int64_t UnixTimeOfBuildDate(const char* compilerDate);

// Receives the text of a failed verification ("Verification error: ..."), for the request whose
// handshake it was. Set on the TLS context as the verification argument.
struct CertificateVerificationSink
{
    virtual ~CertificateVerificationSink() {}
    virtual void OnVerificationError(const std::string& text) = 0;
};

// libcurl's TLS-context callback: installs verifyCertCallback on the context. `userData` is a
// CertificateVerificationSink or null. Returns 0, or 79 (an SSL error) for a null argument.
int sslCtxCallback(void* curl, void* sslContext, void* userData);
// OpenSSL's certificate verification: 1 when the peer's chain verifies.
int verifyCertCallback(void* storeContext, void* userData);
// The time to verify at for a given clock reading: the reading itself, or the floor while the
// clock is unset.
int64_t CertificateVerificationTime(int64_t now);
