/*
 * Hashes the three bytes of abc and an empty message, and compares the digests as lower-case hex
 * with well-known values.
 */
#include "pdf/SHA2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

std::string hexOf(const unsigned char *bytes, size_t count)
{
    std::string out;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

TEST(SHA2Test, DigestsOfAbcMatchThePublishedValues)
{
    const auto *abc = reinterpret_cast<const unsigned char *>("abc");
    // Sized for SHA-512, the longest digest here. The shorter ones fill only the first 32 or 48
    // bytes, so hexOf is told how many to print.
    unsigned char digest[64];
    sha256(abc, 3, digest);
    EXPECT_EQ(hexOf(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    sha384(abc, 3, digest);
    EXPECT_EQ(hexOf(digest, 48), "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                                 "8086072ba1e7cc2358baeca134c825a7");
    sha512(abc, 3, digest);
    EXPECT_EQ(hexOf(digest, 64), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                 "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // A null pointer is accepted together with length zero.
    sha256(nullptr, 0, digest);
    EXPECT_EQ(hexOf(digest, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

} // namespace
