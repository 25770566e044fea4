// NativeWriter: writes an image's stored data in a file format of its own
// kind without decoding it, so the file holds exactly the original coding:
// JPEG data as a .jpg file, JPEG 2000 as .jp2 (a JP2 file as stored) or .j2k
// (a bare codestream as stored), CCITT fax data inside a TIFF file, JBIG2
// data with its globals as a standalone JBIG2 file, and CMYK samples as a
// CMYK TIFF file. Every other image is the caller's to write (as PNG).
#pragma once

#include "filters/ByteSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileFinisher;

enum class NativeKind {
    None,               // no lossless native form: write the decoded image instead
    Jpeg,               // .jpg, the stored bytes
    Jpeg2000File,       // .jp2, the stored bytes (a JP2 file)
    Jpeg2000Codestream, // .j2k, the stored bytes (a bare codestream)
    CcittTiff,          // .tif, the coded data in one strip
    Jbig2,              // .jb2, the file header, globals, page segments, end of file
    CmykTiff,           // .tif, 8-bit CMYK samples, LZW
};

// The CCITTFaxDecode parameters, with the defaults of a dictionary that
// leaves them out.
struct CcittParameters {
    int k = 0;
    int32_t columns = 1728;
    int32_t rows = 0; // 0: the image's height
    bool blackIs1 = false;
    bool encodedByteAlign = false;
    bool endOfLine = false;
};

// What the writer needs to know of an image. Names are the PDF names with
// their slash ("/DCTDecode"); the abbreviations of inline images count too.
struct NativeImage {
    // The stored bytes, decrypted, before any filter; needed (and read) only
    // when mayKeepStoredBytes holds, and not for unfiltered CMYK samples
    // that cmykSource gives.
    std::vector<uint8_t> data;
    std::vector<std::string> filters; // in order
    int32_t width = 0;                // /Width and /Height
    int32_t height = 0;
    int components = 0; // of the sample colour space: 1 gray, 3 RGB, 4 CMYK
    int bitsPerComponent = 8;
    bool indexed = false;        // samples are palette indices
    bool defaultDecode = true;   // /Decode absent or the identity
    bool decodeInverted = false; // /Decode is [1 0] (1-bit images)
    bool hasMask = false;        // /Mask, /SMask or /SMaskInData
    bool imageMask = false;      // a stencil mask
    CcittParameters ccitt;
    std::vector<uint8_t> jbig2Globals; // the /JBIG2Globals stream's decoded bytes, when any
    // CMYK only: the decoded samples with /Decode applied, 8 bits each, rows
    // top first and unpadded. Left empty for unfiltered data, where data
    // holds them, and when cmykSource gives them.
    std::vector<uint8_t> cmykSamples;
    // CMYK only, instead of cmykSamples: the same samples as they are
    // decoded, set only once they are known to hold every row, so that the
    // image is never whole in memory. Read once, by writeNative.
    std::unique_ptr<ByteSource> cmykSource;
    std::vector<uint8_t> iccProfile; // a CMYK profile goes into the CMYK TIFF
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
};

// Whether the image could keep a form made of its stored bytes, judged
// from everything but data, jbig2Globals and the CMYK samples. When false,
// chooseNative gives the same answer whatever data holds, so the stored
// bytes need not be read.
bool mayKeepStoredBytes(const NativeImage &image);

// The lossless form the image can be written in, or None.
NativeKind chooseNative(const NativeImage &image);

// The file name extension of a kind, with its dot (".jpg"); empty for None.
std::string nativeExtension(NativeKind kind);

// Writes the image in that form to path (through a ReplacingFile, named
// once complete). False, with no file left, when chooseNative does not give
// kind for the image (so a caller that asks chooseNative first meets this
// only for files that cannot be written or data that cannot be read to its
// end). With a finisher, the written file goes to it to be
// flushed to disk and renamed (see ReplacingFile).
bool writeNative(const NativeImage &image, NativeKind kind, const std::string &path,
                 FileFinisher *finisher = nullptr);
