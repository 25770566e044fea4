#include "support/FixtureEncoding.h"

#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

std::string deflateBytes(const std::string &plain, int level)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.data()),
                  static_cast<uLong>(plain.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    // compress2() has replaced the capacity in size by the number of bytes written.
    out.resize(size);
    return out;
}

std::string encodeJpeg(const unsigned char *pixels, int width, int height, int components,
                       const JpegOptions &options)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer, and the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(options.inputColorSpace);
    // Picks defaults from in_color_space, so that must be set first and the overrides must follow.
    jpeg_set_defaults(&info);
    if (options.storedColorSpace >= 0)
        jpeg_set_colorspace(&info, static_cast<J_COLOR_SPACE>(options.storedColorSpace));
    jpeg_set_quality(&info, options.quality, TRUE);
    // Has to come after jpeg_set_colorspace(), which sets this flag itself.
    if (options.adobeMarker >= 0)
        info.write_Adobe_marker = options.adobeMarker != 0 ? TRUE : FALSE;
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Rows are packed without padding: 5 pixels of 3 components take 15 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final once jpeg_finish_compress() has run.
    std::string jpeg(reinterpret_cast<char *>(buffer), size);
    std::free(buffer);
    return jpeg;
}

std::string pngUpRows(const std::string &plain, size_t rowBytes)
{
    std::string out;
    for (size_t at = 0; at < plain.size(); at += rowBytes) {
        out += '\x02';
        for (size_t i = 0; i < rowBytes; ++i) {
            const int above = at >= rowBytes ? static_cast<unsigned char>(plain[at - rowBytes + i]) : 0;
            out += static_cast<char>(static_cast<unsigned char>(plain[at + i]) - above);
        }
    }
    return out;
}

std::string photoPicture(int width, int height, int components, std::mt19937 &random)
{
    std::string data;
    data.reserve(static_cast<size_t>(width) * height * components);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                const int value =
                    (x * (c + 1) * 255 / width + y * (3 - c) * 255 / height) / 2 + noise(random);
                data += static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
    return data;
}
