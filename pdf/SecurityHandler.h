// The standard security handler's decryption of strings and stream bytes.
#pragma once

#include <cstddef>

class PDFXObject;

// Decrypts count bytes in place with the key of value's indirect ancestor when
// the owning file is being decrypted; leaves them unchanged otherwise.
void decryptObjectBytes(const PDFXObject *value, unsigned char *bytes, size_t count);
