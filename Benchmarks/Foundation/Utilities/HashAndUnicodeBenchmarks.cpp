// Our checksum, digest and Unicode code measured against the system libraries on the same input.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/MD5.h"
#include "Runtime/Foundation/Utilities/SHA1.h"
#include "Runtime/Foundation/Utilities/UTF8.h"

namespace
{
// Used as the exact length of the checksum and digest input and as the threshold at which Text()
// stops appending: 1 << 20 is 1,048,576 bytes.
const size_t kBytes = 1 << 20;

// The function-local static is filled on the first call and handed out by reference afterwards, so
// both sides of a comparison read the same bytes. Each benchmark fetches it before its loop, which
// keeps the filling out of the measured time.
const std::vector<unsigned char>& Data()
{
    static std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(kBytes);
        uint32_t s = 12345;
        for (size_t i = 0; i < d.size(); ++i)
        {
            // The unsigned multiplication wraps modulo 2^32 by definition. The next line takes the
            // top byte because the low bits of such a generator repeat after very short periods.
            // The fixed seed makes the bytes identical in every run.
            s = s * 1664525u + 1013904223u;
            d[i] = (unsigned char)(s >> 24);
        }
        return d;
    }();
    return data;
}

// Mixed text: ASCII words with two- and three-byte characters, all in the basic plane.
const std::string& Text()
{
    static std::string text = [] {
        // Two literals are split on purpose: a hex escape swallows every hex digit after it, so
        // "\xAC42" or "\xBCbe" would be read as one oversized escape.
        const char* pieces[] = {"player ", "caf\xC3\xA9 ", "\xE2\x82\xAC" "42 ", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 ",
                                "level0 ", "\xC3\xBC" "ber "};
        std::string t;
        // The size is tested before a whole piece is added, so no multi-byte character is cut. The
        // six pieces total 42 bytes: 24,966 rounds give 1,048,572, still below the limit, and one
        // more "player " ends the text at 1,048,579.
        for (size_t i = 0; t.size() < kBytes; ++i)
            t += pieces[i % 6];
        return t;
    }();
    return text;
}

// Returns a fresh copy on each call, so a benchmark owns writable units, which iconv's non-const
// input pointer needs. One round of the six pieces turns 42 bytes into 32 units.
std::vector<uint16_t> Units()
{
    dynamic_array<uint16_t> units;
    ConvertUTF8toUTF16(Text(), units);
    return std::vector<uint16_t>(units.begin(), units.end());
}
}

static void BM_CRC32_Ostra(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(CRCDone(CRCFeed(CRCBegin(), d.data(), d.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_CRC32_Ostra);

static void BM_CRC32_Zlib(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    // zlib applies the initial and final inversion itself, so the start value is 0 and no separate
    // begin or finish step appears here.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, d.data(), (uInt)d.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_CRC32_Zlib);

static void BM_SHA1_Ostra(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    unsigned char digest[20];
    for (auto _ : state)
    {
        // The context is set up again in every pass because finalising ends a digest; the one-shot
        // OpenSSL call includes the same setup.
        SHA1_CTX ctx;
        SHA1_Init(&ctx);
        SHA1_Update(&ctx, d.data(), d.size());
        SHA1_Final(&ctx, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_SHA1_Ostra);

static void BM_SHA1_OpenSSL(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    unsigned char digest[20];
    for (auto _ : state)
    {
        SHA1(d.data(), d.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_SHA1_OpenSSL);

static void BM_MD5_Ostra(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    unsigned char digest[16];
    for (auto _ : state)
    {
        md5(d.data(), int(d.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_MD5_Ostra);

static void BM_MD5_OpenSSL(benchmark::State& state)
{
    const std::vector<unsigned char>& d = Data();
    unsigned char digest[16];
    for (auto _ : state)
    {
        EVP_Digest(d.data(), d.size(), digest, nullptr, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_MD5_OpenSSL);

static void BM_UTF8to16_Ostra(benchmark::State& state)
{
    const std::string& t = Text();
    // One unit per input byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give two.
    std::vector<uint16_t> out(t.size());
    for (auto _ : state)
    {
        size_t written = 0;
        ConvertUTF8toUTF16(t.data(), t.size(), out.data(), written);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_UTF8to16_Ostra);

static void BM_UTF8to16_Iconv(benchmark::State& state)
{
    const std::string& t = Text();
    std::vector<uint16_t> out(t.size());
    // Naming the byte order keeps iconv from writing a byte order mark. The descriptor is opened
    // once, outside the loop, so only conversion is timed.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        // iconv advances both pointers and lowers both counts, so all four are reset in each pass;
        // otherwise the second pass would find no input left.
        char* in = const_cast<char*>(t.data());
        size_t inLeft = t.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(outLeft);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_UTF8to16_Iconv);

static void BM_UTF16to8_Ostra(benchmark::State& state)
{
    std::vector<uint16_t> units = Units();
    // Four bytes per unit is ample: a single unit needs at most three, and a surrogate pair needs
    // four for its two units.
    std::vector<char> out(units.size() * 4);
    for (auto _ : state)
    {
        size_t written = 0;
        ConvertUTF16toUTF8(units.data(), units.size(), out.data(), written);
        benchmark::DoNotOptimize(written);
    }
    // The rate counts the UTF-8 bytes of the text, not the UTF-16 input, so both directions are
    // reported on the same scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_UTF16to8_Ostra);

static void BM_UTF16to8_Iconv(benchmark::State& state)
{
    std::vector<uint16_t> units = Units();
    std::vector<char> out(units.size() * 4);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state)
    {
        char* in = reinterpret_cast<char*>(units.data());
        size_t inLeft = units.size() * 2;
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(outLeft);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_UTF16to8_Iconv);
