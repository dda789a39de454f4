// Digests and the scrambler at the sizes requests use them: session ids and
// form keys (short texts hashed to hex), cookie signatures, scrambled cookie
// values.
#include <benchmark/benchmark.h>

#include "TXTools/crypto/MD5.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/crypto/TextScrambler.h"

namespace {

// An array rather than a pointer, so that sizeof gives its length, with the closing zero counted
// in.
const char kSessionText[] = "user=4711;time=1700000000;addr=192.0.2.10";

void BM_MD5Hex(benchmark::State& state)
{
    // One string takes the result of each pass, which keeps its construction out of the timing.
    HBasicString<> hex;
    for (auto _ : state) {
        MD5Hex(hex, kSessionText, -1);
        benchmark::DoNotOptimize(hex.GetText());
    }
}
BENCHMARK(BM_MD5Hex);

void BM_Sha256HexString(benchmark::State& state)
{
    HBasicString<> hex;
    for (auto _ : state) {
        Sha256HexString(hex, kSessionText, -1, true);
        benchmark::DoNotOptimize(hex.GetText());
    }
}
BENCHMARK(BM_Sha256HexString);

void BM_HmacSha256(benchmark::State& state)
{
    const char key[] = "0123456789abcdef0123456789abcdef";
    // Receives the raw digest; unlike the two benchmarks above, no hex text is made.
    unsigned char mac[kSha256DigestSize];
    for (auto _ : state) {
        // The - 1 leaves the closing zero out of both text and key, so the key is 32 bytes and not
        // 33.
        HmacSha256(kSessionText, sizeof kSessionText - 1, key, sizeof key - 1, mac);
        benchmark::DoNotOptimize(mac);
    }
}
BENCHMARK(BM_HmacSha256);

void BM_ScrambleRoundTrip(benchmark::State& state)
{
    HBasicString<> scrambled, back;
    for (auto _ : state) {
        ScrambleText(scrambled, kSessionText, 5);
        // Reads back what the line above wrote, so the one figure covers both directions.
        benchmark::DoNotOptimize(UnscrambleText(back, scrambled.GetText(), nullptr));
    }
}
BENCHMARK(BM_ScrambleRoundTrip);

} // namespace
