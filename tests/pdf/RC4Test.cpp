/*
 * Checks the RC4 key stream against well-known results, its continuation over several calls, and
 * empty and overlong keys. The apply helper sets up a fresh cipher each time, so the same call
 * encrypts and decrypts, while the tests about state keep their own RC4 object.
 */
#include "pdf/RC4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

std::string hex(const std::string &bytes)
{
    std::string out;
    char pair[3];
    for (const char c : bytes) {
        // Without the cast a byte such as BB could be passed as a negative int and print as
        // FFFFFFBB, cut to FF.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

std::string apply(const std::string &key, std::string data)
{
    RC4 rc4(reinterpret_cast<const unsigned char *>(key.data()), key.size());
    rc4.apply(reinterpret_cast<unsigned char *>(data.data()), data.size());
    return data;
}

TEST(RC4Test, PublishedVectors)
{
    struct Case {
        const char *key;
        const char *plain;
        const char *cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(apply(c.key, c.plain)), c.cipher) << c.key;
}

TEST(RC4Test, ApplyingTwiceRestoresAndStateCarriesOverCalls)
{
    const std::string key = "\x01\x02\x03\x04\x05";
    const std::string plain(300, 'x');
    EXPECT_EQ(apply(key, apply(key, plain)), plain);

    // Two calls continue the key stream where the first stopped.
    RC4 rc4(reinterpret_cast<const unsigned char *>(key.data()), key.size());
    std::string split = plain;
    rc4.apply(reinterpret_cast<unsigned char *>(split.data()), 7);
    // The remaining 293 bytes match only if the key stream goes on at byte 7 instead of starting
    // again.
    rc4.apply(reinterpret_cast<unsigned char *>(split.data()) + 7, split.size() - 7);
    EXPECT_EQ(split, apply(key, plain));
}

TEST(RC4Test, EmptyAndOverlongKeys)
{
    // No key leaves the identity permutation, whose key stream starts 02 05 07 0D.
    RC4 none(nullptr, 0);
    // Zero bytes xored with the key stream leave the key stream itself. For the first byte both
    // indexes are 1, and 1 + 1 selects entry 2, hence 02.
    std::string stream(4, '\0');
    none.apply(reinterpret_cast<unsigned char *>(stream.data()), stream.size());
    EXPECT_EQ(hex(stream), "0205070D");
    // Only the first 256 key bytes reach the schedule.
    unsigned char longKey[300];
    for (size_t i = 0; i < sizeof longKey; ++i)
        longKey[i] = static_cast<unsigned char>(i * 7 + 1);
    RC4 whole(longKey, sizeof longKey);
    RC4 cut(longKey, 256);
    std::string a(64, 'z'), b(64, 'z');
    whole.apply(reinterpret_cast<unsigned char *>(a.data()), a.size());
    cut.apply(reinterpret_cast<unsigned char *>(b.data()), b.size());
    EXPECT_EQ(a, b);
}

} // namespace
