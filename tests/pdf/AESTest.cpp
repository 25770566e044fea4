/*
 * Checks AES in CBC mode against known vectors, then the removal of padding and the refusal of
 * unusable input. aesEncryptCbc and aesDecryptCbc overwrite the buffer they are given, so the
 * tests work on copies and compare afterwards. aesDecryptWithIv takes the IV and the cipher text
 * in one buffer, leaves the plain text at the front of it and returns its length, with 0 for input
 * it cannot use.
 */
#include "pdf/AES.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string fromHex(const std::string &hex)
{
    std::string bytes;
    // Comparing i + 1 with the size avoids an unsigned wrap on an empty string; an odd last digit
    // is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

const unsigned char *bytesOf(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Chosen for non-const strings, so that the in-place functions can write into them.
unsigned char *bytesOf(std::string &s)
{
    return reinterpret_cast<unsigned char *>(s.data());
}

const std::string iv = fromHex("000102030405060708090a0b0c0d0e0f");

TEST(AESTest, CbcMatchesPublishedVectors)
{
    // NIST SP 800-38A, F.2.1 and F.2.5: the first block of CBC-AES128 and CBC-AES256.
    struct Vector {
        // One block is enough: the first CBC block depends on nothing but the key, the IV and the
        // first plain block.
        std::string key, cipher;
    };
    const std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    for (const Vector &v :
         {Vector{fromHex("2b7e151628aed2a6abf7158809cf4f3c"), fromHex("7649abac8119b246cee98e9b12e9197d")},
          Vector{fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                 fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6")}}) {
        std::string block = plain;
        ASSERT_TRUE(aesEncryptCbc(bytesOf(v.key), v.key.size(), bytesOf(iv), bytesOf(block), block.size()));
        EXPECT_EQ(block, v.cipher);
        ASSERT_TRUE(aesDecryptCbc(bytesOf(v.key), v.key.size(), bytesOf(iv), bytesOf(block), block.size()));
        EXPECT_EQ(block, plain);
        // With the IV in front, as crypt filters store it: one whole block of
        // plain text has no valid padding and is kept whole.
        std::string stored = iv + v.cipher;
        // The plain text ends in 0x2a, which is 42 and so above the largest pad length of 16.
        EXPECT_EQ(aesDecryptWithIv(bytesOf(v.key), v.key.size(), bytesOf(stored), stored.size()), 16u);
        EXPECT_EQ(stored.substr(0, 16), plain);
    }
}

TEST(AESTest, PaddingIsRemovedOnlyWhenWellFormed)
{
    const std::string key = fromHex("000102030405060708090a0b0c0d0e0f");
    struct Case {
        const char *name;
        std::string plain;    // whole blocks, padding included
        std::string trailing; // bytes after the last whole block
        size_t expected;
    };
    // The last byte gives the pad length, and that many bytes at the end must all hold it. "Hello,
    // world!" has 13 characters, so three bytes of 3 fill the block and 13 remain; with 1, 2, 3 at
    // the end the whole 16 stay.
    const Case cases[] = {
        {"three bytes of padding", "Hello, world!" + std::string(3, '\3'), "", 13},
        {"a whole block of padding", std::string(16, 'x') + std::string(16, '\x10'), "", 16},
        {"padding bytes that differ", "Hello, world!\1\2\3", "", 16},
        {"a pad value of zero", std::string(15, 'y') + '\0', "", 16},
        {"a pad value above 16", std::string(15, 'y') + '\x11', "", 16},
        {"a partial block at the end is dropped", "Hello, world!" + std::string(3, '\3'), "abc", 13},
    };
    for (const Case &c : cases) {
        std::string cipher = c.plain;
        ASSERT_TRUE(aesEncryptCbc(bytesOf(key), key.size(), bytesOf(iv), bytesOf(cipher), cipher.size()));
        // The trailing bytes are added after encryption: 16 + 16 + 3 = 35 bytes stored, of which
        // the last 3 belong to no block.
        std::string stored = iv + cipher + c.trailing;
        const size_t length = aesDecryptWithIv(bytesOf(key), key.size(), bytesOf(stored), stored.size());
        EXPECT_EQ(length, c.expected) << c.name;
        EXPECT_EQ(stored.substr(0, length), c.plain.substr(0, c.expected)) << c.name;
    }
}

TEST(AESTest, UnusableInputGivesNothing)
{
    std::string key(16, 'k');
    std::string onlyIv(16, 'i');
    // An IV and 15 more bytes, one short of a whole block.
    std::string almost(31, 'a');
    EXPECT_EQ(aesDecryptWithIv(bytesOf(key), 16, bytesOf(onlyIv), onlyIv.size()), 0u);
    EXPECT_EQ(aesDecryptWithIv(bytesOf(key), 16, bytesOf(almost), almost.size()), 0u);
    std::string blocks(32, 'b');
    // The key string holds 16 bytes, so a stated size of 24 has to be refused before the key is
    // read that far.
    EXPECT_EQ(aesDecryptWithIv(bytesOf(key), 24, bytesOf(blocks), blocks.size()), 0u);
    EXPECT_EQ(aesDecryptWithIv(nullptr, 16, bytesOf(blocks), blocks.size()), 0u);
    EXPECT_FALSE(aesDecryptCbc(bytesOf(key), 16, bytesOf(iv), bytesOf(almost), almost.size()));
    // A refused call must leave the buffer as it was.
    EXPECT_EQ(almost, std::string(31, 'a'));
}

} // namespace
