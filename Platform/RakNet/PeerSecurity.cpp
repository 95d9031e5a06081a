/*
 * Agrees a secret between two peers with X25519, hashes it into one AES-256-GCM key per direction
 * and seals single messages under them. KeyPair::Derive gives the secret, MakeSession turns it
 * into a Session, and Seal and Open then need only that Session, whose counters they advance.
 * Nothing here locks, so calls on one Session must not overlap; RakPeer makes them under its
 * mutex.
 */
#include "Platform/RakNet/PeerSecurity.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

namespace PeerSecurity
{
// A failure at any step leaves m_Key null, so callers must ask Valid() before using the pair.
KeyPair::KeyPair() : m_Key(nullptr)
{
    std::memset(m_Public, 0, sizeof(m_Public));
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1)
    {
        size_t length = sizeof(m_Public);
        if (EVP_PKEY_get_raw_public_key(key, m_Public, &length) == 1 && length == sizeof(m_Public))
            m_Key = key;
        else
            EVP_PKEY_free(key);
    }
    EVP_PKEY_CTX_free(context);
}

KeyPair::KeyPair(const unsigned char (&privateKey)[kPublicKeyLength]) : m_Key(nullptr)
{
    std::memset(m_Public, 0, sizeof(m_Public));
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey, kPublicKeyLength);
    size_t length = sizeof(m_Public);
    if (key && EVP_PKEY_get_raw_public_key(key, m_Public, &length) == 1 && length == sizeof(m_Public))
        m_Key = key;
    else
        EVP_PKEY_free(key);
}

bool ParseKey(const char* text, unsigned char (&key)[kPublicKeyLength])
{
    // Exactly 64 characters, so the loop below needs no bounds check of its own.
    if (!text || std::strlen(text) != 2 * kPublicKeyLength)
        return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < kPublicKeyLength; ++i)
    {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "a7" gives 10 * 16 + 7 = 167. After a later bad digit the bytes already written stay, so
        // key means nothing on false.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

KeyPair::~KeyPair()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_Key));
}

// otherPublic must point to 32 readable bytes. The pair is not changed, so one accepting pair can
// serve many connections.
bool KeyPair::Derive(const unsigned char* otherPublic, unsigned char (&secret)[32]) const
{
    if (!m_Key || !otherPublic)
        return false;
    EVP_PKEY* other = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, otherPublic, kPublicKeyLength);
    if (!other)
        return false;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(m_Key), nullptr);
    size_t length = sizeof(secret);
    // A low-order public key gives an all-zero secret, which OpenSSL refuses.
    bool ok = context && EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_derive_set_peer(context, other) == 1 &&
              EVP_PKEY_derive(context, secret, &length) == 1 && length == sizeof(secret);
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(other);
    return ok;
}

namespace
{
// SHA-256 over the secret and the label without its end zero: "connector" makes 32 + 9 = 41 bytes.
// A label may have at most 16 characters, the room left in input.
void Label(const unsigned char (&secret)[32], const char* label, unsigned char (&key)[32])
{
    unsigned char input[32 + 16];
    std::memcpy(input, secret, 32);
    size_t n = std::strlen(label);
    std::memcpy(input + 32, label, n);
    SHA256(input, 32 + n, key);
}

// Every channel counts from 0 under the same key, so the channel must be part of the nonce or two
// channels would repeat one, which GCM does not survive. Channel 2 with counter 258 gives 2, nine
// zeros, 1, 2.
void Nonce(unsigned channel, uint64_t counter, unsigned char (&nonce)[12])
{
    std::memset(nonce, 0, sizeof(nonce));
    nonce[0] = static_cast<unsigned char>(channel);
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
}

// The tag is written when sealing and read when opening; out needs as many bytes as in.
bool Crypt(bool seal, const unsigned char (&key)[32], const unsigned char (&nonce)[12], const unsigned char* in,
           size_t length, unsigned char* out, unsigned char* tag)
{
    if (length > 0x7FFFFFFF)
        return false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return false;
    int n = 0;
    bool ok = (seal ? EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce)
                    : EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce)) == 1;
    // An empty message skips this step but still gets a tag, and that tag is still checked.
    if (ok && length > 0)
        ok = (seal ? EVP_EncryptUpdate(context, out, &n, in, int(length))
                   : EVP_DecryptUpdate(context, out, &n, in, int(length))) == 1;
    // The tag must be set before the final call, which does the comparing; until that succeeds the
    // decrypted bytes are unproven.
    if (ok && !seal)
        ok = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag) == 1;
    unsigned char rest[16];
    if (ok)
        ok = (seal ? EVP_EncryptFinal_ex(context, rest, &n) : EVP_DecryptFinal_ex(context, rest, &n)) == 1;
    if (ok && seal)
        ok = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}
} // namespace

void MakeSession(const unsigned char (&secret)[32], bool connector, Session& out)
{
    Label(secret, connector ? "connector" : "acceptor", out.sendKey);
    Label(secret, connector ? "acceptor" : "connector", out.receiveKey);
    // Restarted counters repeat earlier nonces, which GCM allows only under other keys, so each
    // call needs a new secret.
    std::memset(out.sent, 0, sizeof(out.sent));
    std::memset(out.received, 0, sizeof(out.received));
}

bool Seal(Session& session, unsigned channel, const unsigned char* data, size_t length, std::vector<unsigned char>& out)
{
    if (channel >= kChannels)
        return false;
    // The counter is spent even if sealing fails: a gap is harmless to Open, a nonce used twice is
    // not.
    const uint64_t counter = session.sent[channel]++;
    unsigned char nonce[12];
    Nonce(channel, counter, nonce);
    // A 5-byte message becomes 29 bytes: counter in 0 to 7, ciphertext in 8 to 12, tag in 13 to
    // 28. The channel is not sent; Open takes it from its caller, so a message moved to another
    // channel fails.
    out.assign(length + kSealOverhead, 0);
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = static_cast<unsigned char>(counter >> (56 - 8 * i));
    return Crypt(true, session.sendKey, nonce, data, length, out.data() + 8, out.data() + 8 + length);
}

bool Open(Session& session, unsigned channel, const unsigned char* data, size_t length, std::vector<unsigned char>& out)
{
    if (channel >= kChannels || !data || length < kSealOverhead)
        return false;
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter = (counter << 8) | data[i];
    // Gaps pass, steps back do not: with 7 expected, 9 is accepted and 7 and 8 then fail. The
    // largest value is refused because counter + 1 would wrap to 0 and let old messages in again.
    if (counter < session.received[channel] || counter == UINT64_MAX)
        return false;
    unsigned char nonce[12];
    Nonce(channel, counter, nonce);
    const size_t plain = length - kSealOverhead;
    std::vector<unsigned char> opened(plain);
    unsigned char tag[16];
    std::memcpy(tag, data + 8 + plain, 16);
    if (!Crypt(false, session.receiveKey, nonce, data + 8, plain, opened.data(), tag))
        return false;
    // Moved only after the tag has proved the counter; otherwise a damaged one with a huge value
    // would shut out the real messages after it.
    session.received[channel] = counter + 1;
    out.swap(opened);
    return true;
}
} // namespace PeerSecurity
