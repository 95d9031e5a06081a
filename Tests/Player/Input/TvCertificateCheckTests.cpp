// The certificate check over certificates made here: a CA and leaves signed by it, valid or
// long expired, checked with the TV's clock set and unset (1970).
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Runtime/Player/Input/TvCertificateCheck.h"
#include "Tests/Player/PlayerTestDoubles.h"

namespace
{
// Builds a small certificate chain in memory and runs the player's TLS checks against it.
// MakeCertificate signs a CA and two leaves under it, the fixture puts the CA in a trust store,
// and Verify hands a leaf to verifyCertCallback with a store context, as the TLS library does. The
// check's clock and lower bound live outside the fixture, so whatever a test changes has to be put
// back. The last test feeds raw ASN.1 times to ASN1_GetTime_plus_oneday without a certificate.
const long kDay = 24 * 3600;

// Day 200 after the epoch, 20 July 1970 in UTC: earlier than the start of the certificates made
// here, so a plain comparison with this clock would find them not yet valid.
time_t ClockIn1970()
{
    return 200 * kDay;
}

// Returns a signed certificate that the caller frees. With a null issuer it is self-issued and
// issuerKey must be its own key; otherwise issuerKey must be the private key belonging to issuer,
// or the signature will not verify.
X509* MakeCertificate(EVP_PKEY* key, EVP_PKEY* issuerKey, X509* issuer, const char* name, time_t notBefore,
                      time_t notAfter, bool isCA)
{
    X509* certificate = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that may carry the extensions
    // added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), isCA ? 1 : 2);
    ASN1_TIME_set(X509_getm_notBefore(certificate), notBefore);
    ASN1_TIME_set(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, key);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // The subject must be filled in by now, because a self-issued certificate copies it as its
    // issuer name.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* constraints =
        X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, isCA ? "critical,CA:TRUE" : "CA:FALSE");
    X509_add_ext(certificate, constraints, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(constraints);
    if (isCA)
    {
        X509_EXTENSION* usage = X509V3_EXT_conf_nid(nullptr, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
        X509_add_ext(certificate, usage, -1);
        X509_EXTENSION_free(usage);
    }
    // Signing comes last: the signature covers the fields and extensions set above, and a later
    // change would invalidate it.
    X509_sign(certificate, issuerKey, EVP_sha256());
    return certificate;
}

class CertificateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const time_t now = time(nullptr);
        m_CAKey = EVP_EC_gen("P-256");
        m_LeafKey = EVP_EC_gen("P-256");
        ASSERT_NE(nullptr, m_CAKey);
        // Starts 8000 days ago, before the expired leaf's start 7300 days ago, so the CA is in
        // date at each moment the leaves are checked for.
        m_CA = MakeCertificate(m_CAKey, m_CAKey, nullptr, "Test CA", now - 8000 * kDay, now + 3650 * kDay, true);
        m_Valid = MakeCertificate(m_LeafKey, m_CAKey, m_CA, "valid", now - 10 * kDay, now + 365 * kDay, false);
        // Valid for a year, twenty years ago.
        m_Expired = MakeCertificate(m_LeafKey, m_CAKey, m_CA, "expired", now - 7300 * kDay, now - 6935 * kDay, false);
        m_Store = X509_STORE_new();
        // The store takes its own reference, so TearDown still frees m_CA separately.
        X509_STORE_add_cert(m_Store, m_CA);
    }
    void TearDown() override
    {
        SetCertificateCheckClock(nullptr);
        X509_STORE_free(m_Store);
        X509_free(m_Expired);
        X509_free(m_Valid);
        X509_free(m_CA);
        EVP_PKEY_free(m_LeafKey);
        EVP_PKEY_free(m_CAKey);
    }

    // Returns the callback's own result, 1 for a pass. No intermediate certificates are supplied,
    // so a leaf passes only if a certificate in m_Store issued it directly.
    int Verify(X509* leaf)
    {
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        X509_STORE_CTX_init(context, m_Store, leaf, nullptr);
        const int result = verifyCertCallback(context, nullptr);
        X509_STORE_CTX_free(context);
        return result;
    }

    EVP_PKEY* m_CAKey = nullptr;
    EVP_PKEY* m_LeafKey = nullptr;
    X509* m_CA = nullptr;
    X509* m_Valid = nullptr;
    X509* m_Expired = nullptr;
    X509_STORE* m_Store = nullptr;
};
} // namespace

TEST_F(CertificateCheckTest, AnExpiredCertificateFailsWhetherTheClockIsSetOrNot)
{
    PlayerTest::ConsoleCapture console;
    EXPECT_EQ(1, Verify(m_Valid));
    EXPECT_NE(1, Verify(m_Expired));
    EXPECT_TRUE(console.Has("Verification error: certificate has expired\n"));

    SetCertificateCheckClock(&ClockIn1970);
    EXPECT_EQ(1, Verify(m_Valid)) << "checked at a day after its start";
    EXPECT_NE(1, Verify(m_Expired)) << "never checked before the lower bound";
    // A lower bound before the old certificate's end lets it through, as the unset clock did.
    const time_t bound = GetCertificateCheckLowerBound();
    // The expired leaf ran from 7300 to 6935 days ago. A day after its start is 7299 days ago, the
    // bound raises that to 7000, and 7000 still lies inside the leaf's year.
    SetCertificateCheckLowerBound(time(nullptr) - 7000 * kDay);
    EXPECT_EQ(1, Verify(m_Expired));
    SetCertificateCheckLowerBound(bound);

    // A certificate of another issuer fails whatever the time.
    EVP_PKEY* otherKey = EVP_EC_gen("P-256");
    // Self-signed with a key the store does not know. It is in date from yesterday on, so its
    // dates cannot be what fails it.
    X509* other = MakeCertificate(otherKey, otherKey, nullptr, "stranger", time(nullptr) - kDay,
                                  time(nullptr) + 365 * kDay, false);
    EXPECT_NE(1, Verify(other));
    X509_free(other);
    EVP_PKEY_free(otherKey);

    EXPECT_EQ(0, verifyCertCallback(nullptr, nullptr));
    EXPECT_TRUE(console.Has("returning 0 because store ctx was null\n"));
}

TEST_F(CertificateCheckTest, TheLowerBoundIsTheBuildDateAndTheContextHookInstallsTheCheck)
{
    const time_t bound = GetCertificateCheckLowerBound();
    EXPECT_LE(bound, time(nullptr));
    EXPECT_GT(bound, time(nullptr) - 3650 * kDay);

    PlayerTest::ConsoleCapture console;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // The hook calls below need just a non-null address in place of a curl handle.
    int curl = 0;
    EXPECT_EQ(79, sslCtxCallback(nullptr, context, nullptr));
    EXPECT_TRUE(console.Has("Returning error because either ssl context or curl is null\n"));
    EXPECT_EQ(79, sslCtxCallback(&curl, nullptr, nullptr));
    EXPECT_EQ(0, sslCtxCallback(&curl, context, nullptr));
    SSL_CTX_free(context);
}

TEST(CertificateTimes, OneDayAfterTheStoredTime)
{
    // A two-digit year of 70 reads as 1970 but 69 as 2069, so a day after its last 31 December is
    // 1 January 2070. The third case steps onto a leap day.
    const struct
    {
        const char* text;
        int type;
        int year, month, day;
    } kCases[] = {{"700101000000Z", V_ASN1_UTCTIME, 1970, 1, 2},
                  {"691231120000Z", V_ASN1_UTCTIME, 2070, 1, 1},
                  {"20240228235959Z", V_ASN1_GENERALIZEDTIME, 2024, 2, 29}};
    for (const auto& c : kCases)
    {
        ASN1_TIME* stored = ASN1_STRING_type_new(c.type);
        ASN1_STRING_set(stored, c.text, -1);
        const time_t result = ASN1_GetTime_plus_oneday(stored);
        tm local;
        localtime_r(&result, &local);
        EXPECT_EQ(c.year, local.tm_year + 1900) << c.text;
        EXPECT_EQ(c.month, local.tm_mon + 1) << c.text;
        EXPECT_EQ(c.day, local.tm_mday) << c.text;
        ASN1_STRING_free(stored);
    }
    // The last text has the 13 characters of a proper UTC time, so its length alone cannot reject
    // it; the letter among the digits must.
    for (const char* malformed : {"", "7001", "70010100000", "2024x2281200Z"})
    {
        ASN1_TIME* stored = ASN1_STRING_type_new(V_ASN1_UTCTIME);
        ASN1_STRING_set(stored, malformed, -1);
        EXPECT_EQ((time_t)-1, ASN1_GetTime_plus_oneday(stored)) << malformed;
        ASN1_STRING_free(stored);
    }
    EXPECT_EQ((time_t)-1, ASN1_GetTime_plus_oneday(nullptr));
}
