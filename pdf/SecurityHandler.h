// The standard security handler's decryption of strings and stream bytes.
#pragma once

#include <cstddef>

class PDFXObject;

// Decrypts count bytes in place with the key and crypt filter that apply to
// value (a string, or a stream's raw bytes) when the owning file is being
// decrypted, and returns how many plain bytes lead bytes now: count for RC4 and
// for bytes left as stored, less for AES (whose first block is the IV and whose
// padding is dropped). Values of the encryption dictionary, cross-reference
// streams, objects read from an object stream and values without an indirect
// ancestor are left as stored.
size_t decryptObjectBytes(const PDFXObject *value, unsigned char *bytes, size_t count);
