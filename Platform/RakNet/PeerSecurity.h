#pragma once
// Secure connections: an X25519 key exchange in the connection handshake, then every message sealed
// with AES-256-GCM under a key for each direction. The nonce holds the ENet channel and a counter
// that travels with the message and must grow on each channel, so a replayed sealed message fails like
// a damaged one (and a damaged one lost on a reliable channel does not stop the ones after it).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace PeerSecurity
{
const size_t kPublicKeyLength = 32;
const size_t kSealOverhead = 8 + 16; // the counter before, the tag after

class KeyPair
{
public:
    KeyPair();
    // The pair of a given private key (Valid() false when it is none).
    explicit KeyPair(const unsigned char (&privateKey)[kPublicKeyLength]);
    ~KeyPair();
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;
    bool Valid() const { return m_Key != nullptr; }
    const unsigned char* PublicKey() const { return m_Public; }
    // The shared secret with the other side's public key; false for a key that is no key.
    bool Derive(const unsigned char* otherPublic, unsigned char (&secret)[32]) const;

private:
    void* m_Key;
    unsigned char m_Public[kPublicKeyLength];
};

// A key as text: 64 hexadecimal digits, either case; false for anything else.
bool ParseKey(const char* text, unsigned char (&key)[kPublicKeyLength]);

// The peer's ENet channels: control, a reliable and an unreliable one per ordering channel.
constexpr unsigned kChannels = 65;

struct Session
{
    unsigned char sendKey[32];
    unsigned char receiveKey[32];
    uint64_t sent[kChannels] = {};     // the next counter to send, per channel
    uint64_t received[kChannels] = {}; // the next counter expected, per channel
};

// The two directions' keys from the secret; the connecting side sends with the one the accepting
// side receives with.
void MakeSession(const unsigned char (&secret)[32], bool connector, Session& out);
bool Seal(Session& session, unsigned channel, const unsigned char* data, size_t length, std::vector<unsigned char>& out);
// False (nothing kept) when the tag, the counter or the length is wrong.
bool Open(Session& session, unsigned channel, const unsigned char* data, size_t length, std::vector<unsigned char>& out);
} // namespace PeerSecurity
