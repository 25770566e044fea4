// SASLprep (RFC 4013), the preparation of revision 5 and 6 passwords, in a
// subset: non-ASCII spaces become U+0020, the characters "commonly mapped to
// nothing" are removed, and the prohibited characters (controls, private use,
// non-characters, surrogates, tagging and the other RFC 3454 C.3-C.9 classes)
// make the password unpreparable. Unicode normalisation (NFKC) and the
// bidirectional checks are not done: a password already in NFKC, which is what
// keyboards and most writers produce, comes out as it should.
#pragma once

#include <string>

// The prepared UTF-8 text; false when utf8 is not UTF-8 or holds a prohibited
// character.
bool saslPrep(const std::string &utf8, std::string &prepared);
