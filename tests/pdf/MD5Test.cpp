/*
 * Checks MD5 digests against known values, whichever way the message is cut into update() calls. A
 * computation runs from construction or init() through update() to finish(), which hexDigest()
 * calls before turning the 16 bytes into text.
 */
#include "pdf/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Ends the computation through finish(), so callers must have fed the whole message first. The hex
// is lowercase to match the expected strings.
std::string hexDigest(MD5 &md5)
{
    unsigned char digest[16];
    md5.finish(digest);
    std::string out;
    char pair[3];
    for (const unsigned char b : digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

struct DigestCase {
    const char *message;
    const char *digest;
};

// The test suite of RFC 1321, appendix A.5.
const DigestCase rfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Test, RfcSuiteInOneUpdate)
{
    for (const DigestCase &c : rfcSuite) {
        MD5 md5;
        md5.update(c.message, std::string(c.message).size());
        EXPECT_EQ(hexDigest(md5), c.digest) << '"' << c.message << '"';
    }
}

// Feeding the same bytes in pieces of every size from 1 to 70 must not change
// the digest: this crosses the 64-byte block boundary at every position.
TEST(MD5Test, PiecewiseUpdatesMatchOneUpdate)
{
    // 80 bytes: one full block and 16 left over. With pieces of 70 the calls carry 70 and then 10
    // bytes, the last cut short by std::min.
    const std::string message = rfcSuite[6].message;
    for (size_t piece = 1; piece <= 70; ++piece) {
        MD5 md5;
        for (size_t at = 0; at < message.size(); at += piece)
            md5.update(message.data() + at, std::min(piece, message.size() - at));
        EXPECT_EQ(hexDigest(md5), rfcSuite[6].digest) << "piece size " << piece;
    }
}

TEST(MD5Test, InitStartsOver)
{
    MD5 md5;
    md5.update("junk", 4);
    // Must discard the four bytes already taken in, or the digest would be that of "junkabc".
    md5.init();
    md5.update("abc", 3);
    EXPECT_EQ(hexDigest(md5), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
