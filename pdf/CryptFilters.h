// CryptFilters: how an encrypted document's strings and streams are
// decrypted, as its encryption dictionary chooses (/StmF, /StrF, /CF).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class CryptMethod : uint8_t {
    none,        // /Identity, /None: stored as plain bytes
    rc4,         // /V2 and every handler before version 4
    aes128,      // /AESV2
    aes256,      // /AESV3
    unsupported, // a method or filter name this reader does not know
};

struct CryptFilters {
    // Handlers before version 4 encrypt everything with RC4.
    CryptMethod streams = CryptMethod::rc4;
    CryptMethod strings = CryptMethod::rc4;
    // The filters of /CF by name (with their slash), for a stream's own /Crypt filter.
    std::vector<std::pair<std::string, CryptMethod>> named;
    // /EncryptMetadata false: metadata streams are stored as plain bytes.
    bool encryptMetadata = true;
    // The object number of the encryption dictionary, whose strings are never
    // encrypted; -1 when it is held directly in a trailer.
    int32_t handlerNumber = -1;

    // The method of a filter name: /Identity or one of named.
    CryptMethod byName(const std::string &name) const
    {
        if (name == "/Identity")
            return CryptMethod::none;
        for (const auto &entry : named) {
            if (entry.first == name)
                return entry.second;
        }
        return CryptMethod::unsupported;
    }
};
