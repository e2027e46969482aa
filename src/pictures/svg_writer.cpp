/*
 * Builds an SVG document as one growing string and makes .svg file names from UTC times. The
 * constructor writes the prolog, root element, title and a white background; the shape methods
 * then append in call order, which is also the painting order, and finish() closes the root. They
 * all write through raw, num and escaped, which return the document so that calls chain. Title and
 * text content pass through xml_text, while attribute strings go in untouched.
 */
#include "pictures/svg_writer.h"

#include <cmath>
#include <cstdio>

#include "pictures/pictures.h"

namespace vistrak {

namespace {

// Length of a well-formed UTF-8 sequence at text[i] and its code point, or
// 0 when the bytes there are not one (overlong forms and surrogates too).
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so the
    // ranges leave them out. A stray continuation byte falls through to 0 as well.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text must be refused before the loop reads its missing
    // bytes.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below its least of
    // 0x800, and ED A0 80 gives the surrogate D800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// XML 1.0 forbids these characters even when written as references, so the caller replaces them
// instead of escaping them. Surrogates never get here, since the decoder has refused them.
bool allowed_in_xml(char32_t code) {
    if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
    return code != 0xFFFE && code != 0xFFFF;
}

}  // namespace

std::string xml_text(std::string_view text) {
    static constexpr const char* replacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const std::size_t length = utf8_sequence(text, i, code);
        if (length == 0) {
            out += replacement;
            // Skips one byte only, so that a valid character right after a broken lead survives:
            // E2 41 becomes U+FFFD and then "A".
            ++i;
            continue;
        }
        if (!allowed_in_xml(code)) {
            out += replacement;
        } else if (code == '&') {
            out += "&amp;";
        } else if (code == '<') {
            out += "&lt;";
        } else if (code == '>') {
            out += "&gt;";
        } else if (code == '"') {
            out += "&quot;";
        } else if (code == '\'') {
            out += "&apos;";
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string compact_utc(double utc_s) {
    const DateTime t = shown_time(utc_s, 0.0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

namespace {
// Works byte by byte, so a two-byte UTF-8 character turns into two underscores. "ISS (ZARYA)"
// becomes "ISS__ZARYA_", and no slash or space is left.
std::string file_safe(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!keep) c = '_';
    }
    return out;
}
}  // namespace

std::string sky_chart_file_name(std::string_view satellite, double rise_utc_s) {
    return file_safe(std::string(satellite) + "-" + compact_utc(rise_utc_s)) + ".svg";
}

std::string ground_map_file_name(double from_utc_s) {
    return "ground-track-" + compact_utc(from_utc_s) + ".svg";
}

namespace svg {

Document::Document(double width_px, double height_px, std::string_view title) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    num(width_px).raw("\" height=\"").num(height_px).raw("\" viewBox=\"0 0 ");
    num(width_px).raw(" ").num(height_px);
    raw("\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" fill=\"#222222\">\n");
    raw("<title>").escaped(title).raw("</title>\n");
    raw("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
}

Document& Document::num(double value) {
    // SVG has no number for infinity or NaN, so those are written as 0 and the document stays
    // parseable.
    if (!std::isfinite(value)) value = 0.0;
    // Rounding comes before the choice of format, so 2.96 becomes 30 tenths and prints as "3", not
    // "3.0"; 2.94 becomes 29 and prints as "2.9".
    const double tenths = std::round(value * 10.0);
    char buffer[40];
    if (std::fmod(tenths, 10.0) == 0.0) {
        // Adding 0.0 turns a negative zero, such as -0.04 rounded to tenths, into a plain zero.
        std::snprintf(buffer, sizeof buffer, "%.0f", tenths / 10.0 + 0.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f", tenths / 10.0);
    }
    // "-0" reads as 0 to every renderer, but keep documents tidy.
    out_ += (buffer[0] == '-' && buffer[1] == '0' && buffer[2] == '\0') ? "0" : buffer;
    return *this;
}

Document& Document::raw(std::string_view text) {
    out_ += text;
    return *this;
}

Document& Document::escaped(std::string_view text) {
    out_ += xml_text(text);
    return *this;
}

// The caller must pass attributes already quoted and escaped; only the content is made fit for XML
// here.
void Document::text(double x, double y, std::string_view attributes, std::string_view content) {
    raw("<text x=\"").num(x).raw("\" y=\"").num(y).raw("\"");
    if (!attributes.empty()) raw(" ").raw(attributes);
    raw(">").escaped(content).raw("</text>\n");
}

void Document::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    raw("<line x1=\"").num(x1).raw("\" y1=\"").num(y1).raw("\" x2=\"").num(x2);
    raw("\" y2=\"").num(y2).raw("\" ").raw(attributes).raw("/>\n");
}

void Document::circle(double cx, double cy, double r, std::string_view attributes) {
    raw("<circle cx=\"").num(cx).raw("\" cy=\"").num(cy).raw("\" r=\"").num(r);
    raw("\" ").raw(attributes).raw("/>\n");
}

std::string Document::finish() {
    out_ += "</svg>\n";
    // out_ is a member, so without the move it would be copied. The document is spent afterwards:
    // nothing may be appended and finish() is not to be called again.
    return std::move(out_);
}

}  // namespace svg
}  // namespace vistrak
