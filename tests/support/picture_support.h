// Checking SVG pictures the way a reader sees them: the text parsed by
// expat, the picture rendered by rsvg-convert into PNG, and the PNG decoded
// here (zlib inflates it) so that a test can look at single pixels.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"

#ifndef VISTRAK_RSVG_CONVERT
#define VISTRAK_RSVG_CONVERT ""
#endif

// Skips a test that looks at rendered pixels when the build found no
// rsvg-convert, with the line CMake gave for it.
#define VISTRAK_SKIP_WITHOUT_RSVG()                                                         \
    do {                                                                                    \
        if (std::string(VISTRAK_RSVG_CONVERT).empty())                                      \
            GTEST_SKIP() << "rsvg-convert not found: the rendered pictures are not looked " \
                            "at (apt-get install librsvg2-bin)";                            \
    } while (0)

namespace vistrak_test {

// What expat makes of a document: "" when it is well-formed XML, else the
// error and its line; and the character data of every <text> and <title>
// element, one entry per element.
struct XmlReading {
    std::string error;
    std::vector<std::string> texts;
};

// One pass of expat with three handlers that share one State through the user-data pointer. On
// malformed input the entries gathered before the error stay in texts, so a test should look at
// error first.
inline XmlReading read_xml(const std::string& document) {
    struct State {
        XmlReading reading;
        // A counter rather than a flag, so that the end of an inner <title> does not close an
        // outer <text>. Other elements, such as a <tspan>, leave it alone and their characters
        // join the entry that is open.
        int depth_in_text = 0;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto* s = static_cast<State*>(data);
            const std::string element = name;
            if (element == "text" || element == "title") {
                // The entry is made at the start tag, so an empty element still yields an empty
                // string and the entries keep document order.
                s->reading.texts.emplace_back();
                ++s->depth_in_text;
            }
        },
        [](void* data, const XML_Char* name) {
            auto* s = static_cast<State*>(data);
            const std::string element = name;
            if (element == "text" || element == "title") --s->depth_in_text;
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto* s = static_cast<State*>(data);
        // expat may hand over one run of text in several calls, for instance around an entity or a
        // line break, hence append. The characters are not null-terminated, so the length must be
        // passed.
        if (s->depth_in_text > 0) s->reading.texts.back().append(text, length);
    });
    // The last argument, 1, says that no more input follows; with it expat also reports a document
    // that ends with elements still open.
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) ==
        XML_STATUS_ERROR) {
        // The error code and the line are read from the parser, so this must come before
        // XML_ParserFree.
        state.reading.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                              std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return state.reading;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Skips the '#' and reads the rest as one number: "#ff8000" is 0xFF8000, which splits into r 255,
// g 128, b 0.
inline Rgb hex_colour(const std::string& text) {  // "#rrggbb"
    const long v = std::strtol(text.c_str() + 1, nullptr, 16);
    return {static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
            static_cast<int>(v & 0xFF)};
}

// A decoded picture, 8-bit RGBA rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;  // "" when decoded

    Rgb at(int x, int y) const {
        // Points outside the picture read as white, just like fully transparent ones, so blob()
        // may search across an edge.
        if (x < 0 || y < 0 || x >= width || y >= height) return {255, 255, 255};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        // Composite over white, as a viewer shows it.
        const int a = rgba[i + 3];
        // Black (c = 0) at alpha 128 gives 255 * 127 / 255 = 127; alpha 0 gives 255 whatever the
        // colour.
        const auto over = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
        return {over(rgba[i]), over(rgba[i + 1]), over(rgba[i + 2])};
    }
    // Each channel is compared on its own: with the default tolerance {255, 0, 0} accepts {220,
    // 30, 30} but not {210, 0, 0}.
    bool near(int x, int y, Rgb want, int tolerance = 40) const {
        const Rgb c = at(x, y);
        return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
               std::abs(c.b - want.b) <= tolerance;
    }
    // Mean position of the pixels of colour want within radius of (x, y);
    // count 0 when there are none.
    struct Blob {
        double x = 0.0, y = 0.0;
        int count = 0;
    };
    // The window is a square of side 2 * radius + 1, so radius 3 looks at 49 points. Points beyond
    // the edge count as white, which matters when want is itself near white.
    Blob blob(int x, int y, int radius, Rgb want, int tolerance = 40) const {
        Blob b;
        for (int j = y - radius; j <= y + radius; ++j) {
            for (int i = x - radius; i <= x + radius; ++i) {
                if (!near(i, j, want, tolerance)) continue;
                b.x += i, b.y += j, ++b.count;
            }
        }
        // Until here x and y hold sums. Without a match they stay 0, which is also a valid
        // position, so callers must check count.
        if (b.count > 0) b.x /= b.count, b.y /= b.count;
        return b;
    }
};

// PNG: 8-bit RGB or RGBA, not interlaced (what rsvg-convert writes).
inline Image decode_png(const std::string& bytes) {
    // A failed decode returns with error set and rgba empty, though width and height may already
    // be filled in; check error before calling at().
    Image image;
    // PNG numbers are big-endian: 00 00 01 2C is 300. The cast to unsigned char keeps a byte of
    // 0x80 or more from being sign-extended where char is signed.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        image.error = "not a PNG";
        return image;
    }
    std::string compressed;
    int channels = 0;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes surround
    // the data. IHDR at 8 with its 13 data bytes puts the next chunk at 33.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = u32(at);
        const std::string type = bytes.substr(at + 4, 4);
        // A chunk that runs past the end stops the loop; whether enough data came before it is
        // settled by the inflating below.
        if (at + 12 + length > bytes.size()) break;
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            image.width = static_cast<int>(u32(data));
            image.height = static_cast<int>(u32(data + 4));
            const int depth = static_cast<unsigned char>(bytes[data + 8]);
            const int colour = static_cast<unsigned char>(bytes[data + 9]);
            const int interlace = static_cast<unsigned char>(bytes[data + 12]);
            // The 0 marks every other colour type as refused. It is also the starting value, by
            // which a file without IHDR is caught later.
            channels = colour == 6 ? 4 : colour == 2 ? 3 : 0;
            if (depth != 8 || channels == 0 || interlace != 0) {
                image.error = "unexpected PNG format";
                return image;
            }
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream, cut at arbitrary places, so they
            // are joined before inflating.
            compressed.append(bytes, data, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each row is preceded by one filter byte: 300 RGBA pixels make a stride of 1200 and 1201
    // bytes in raw.
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    uLongf raw_size = raw.size();
    // The buffer has exactly the size the header implies: a longer stream makes uncompress fail,
    // and a shorter one leaves raw_size below raw.size().
    if (channels == 0 ||
        uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK ||
        raw_size != raw.size()) {
        image.error = "PNG data does not inflate";
        return image;
    }
    std::vector<std::uint8_t> rows(stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &rows[y * stride];
        // Filters refer to bytes already restored, not to the filtered ones, so rows must be
        // worked through top to bottom and left to right.
        const std::uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The same channel of the pixel to the left (a), above (b) and above left (c);
            // neighbours outside the picture count as 0.
            const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= static_cast<std::size_t>(channels)) ? up[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    // Takes the neighbour nearest to p, with ties going to a, then b. For a = 100,
                    // b = 120, c = 110, p is 110 and the distances are 10, 10 and 0, so c is
                    // chosen.
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    image.error = "bad PNG filter";
                    return image;
            }
            // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
            out[i] = static_cast<std::uint8_t>(in[i] + predictor);
        }
    }
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::size_t p = 0; p < static_cast<std::size_t>(image.width) * image.height; ++p) {
        for (int k = 0; k < 3; ++k) image.rgba[p * 4 + k] = rows[p * channels + k];
        image.rgba[p * 4 + 3] = channels == 4 ? rows[p * channels + 3] : 255;
    }
    return image;
}

inline std::string read_bytes(const std::string& path) { return test_support::whole_file(path); }

// Renders the SVG file at svg_path with rsvg-convert at 100 % into
// png_path. Returns "" on success, else what went wrong.
inline std::string render_png(const std::string& svg_path, const std::string& png_path) {
    const std::string tool = VISTRAK_RSVG_CONVERT;
    if (tool.empty()) return "rsvg-convert was not found when the tests were built (librsvg2-bin)";
    const Outcome run = run_child(tool, {"--format=png", "--output=" + png_path, svg_path});
    if (run.status != 0)
        return "rsvg-convert failed (" + std::to_string(run.status) + "): " + run.err;
    return "";
}

}  // namespace vistrak_test
