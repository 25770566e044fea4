// Decryption costs: the reader's MD5 and RC4 classes against nettle called
// directly, on what the security handler does per object (one MD5 over a 10-
// to 21-byte key material, one RC4 key schedule) and on stream-sized data;
// AES-128 CBC on the same data for scale. The classes wrap nettle since they
// were measured here against the reader's own earlier code (bench/README.md).
#include "pdf/AES.h"
#include "pdf/MD5.h"
#include "pdf/RC4.h"

#include <benchmark/benchmark.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

namespace
{

std::vector<unsigned char> data(size_t count)
{
    std::vector<unsigned char> bytes(count);
    uint32_t state = 12345;
    for (unsigned char &b : bytes) {
        state = state * 1103515245 + 12345;
        b = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

void classMD5(benchmark::State &state)
{
    const auto bytes = data(static_cast<size_t>(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        MD5 md5;
        md5.update(bytes.data(), bytes.size());
        md5.finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void nettleMD5(benchmark::State &state)
{
    const auto bytes = data(static_cast<size_t>(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        md5_ctx md5{};
        md5_init(&md5);
        md5_update(&md5, bytes.size(), bytes.data());
        md5_digest(&md5, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Key schedule with a 16-byte object key, then range(0) bytes of key stream.
void classRC4(benchmark::State &state)
{
    auto bytes = data(static_cast<size_t>(state.range(0)));
    const auto key = data(16);
    for (auto _ : state) {
        RC4 rc4(key.data(), key.size());
        rc4.apply(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void nettleRC4(benchmark::State &state)
{
    auto bytes = data(static_cast<size_t>(state.range(0)));
    const auto key = data(16);
    for (auto _ : state) {
        arcfour_ctx rc4{};
        arcfour_set_key(&rc4, key.size(), key.data());
        arcfour_crypt(&rc4, bytes.size(), bytes.data(), bytes.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void aes128(benchmark::State &state)
{
    const auto plain = data(static_cast<size_t>(state.range(0)) + 32);
    const auto key = data(16);
    for (auto _ : state) {
        auto bytes = plain;
        benchmark::DoNotOptimize(aesDecryptWithIv(key.data(), key.size(), bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(classMD5)->Arg(10)->Arg(21)->Arg(1 << 16);
BENCHMARK(nettleMD5)->Arg(10)->Arg(21)->Arg(1 << 16);
BENCHMARK(classRC4)->Arg(16)->Arg(1 << 16);
BENCHMARK(nettleRC4)->Arg(16)->Arg(1 << 16);
BENCHMARK(aes128)->Arg(1 << 16);

} // namespace

BENCHMARK_MAIN();
