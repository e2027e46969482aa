// Texts from outside shown on a terminal: control bytes never pass raw.
#include "records/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vistrak::quoted_text;
using vistrak::shown_text;

// Each row runs through both functions. shown_text gives one question mark for a control, even
// when the control is the two-byte UTF-8 form C2 9B, while quoted_text keeps it readable as an
// escape for each of its bytes.
TEST(ShownText, ControlsBecomeOneQuestionMarkEachAndTheRestStays) {
    struct Case {
        const char* label;
        std::string in, shown, quoted;
    };
    // The NUL row passes a length of 3 because a string built from the bare literal would end at
    // the zero byte. Two inputs are split after \x9b, since a hex escape would otherwise swallow
    // the digit 2 that follows.
    const Case cases[] = {
        {"plain", "ISS", "ISS", "\"ISS\""},
        {"empty", "", "", "\"\""},
        {"ESC sequence", "A\x1b[2JB", "A?[2JB", "\"A\\x1b[2JB\""},
        {"SOH", std::string("X\x01Y"), "X?Y", "\"X\\x01Y\""},
        {"NUL", std::string("X\0Y", 3), "X?Y", "\"X\\x00Y\""},
        {"DEL", "X\x7fY", "X?Y", "\"X\\x7fY\""},
        {"line end and tab", "-1\n\t", "-1??", "\"-1\\n\\t\""},
        {"carriage return", "A\rB", "A?B", "\"A\\rB\""},
        {"quote and backslash", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"UTF-8 letters stay", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        {"UTF-8 C1 CSI",
         "A\xc2\x9b"
         "2J",
         "A?2J", "\"A\\xc2\\x9b2J\""},
        {"lone C1 byte CSI",
         "A\x9b"
         "2J",
         "A?2J", "\"A\\x9b2J\""},
        {"Latin-1 letter stays", "Z\xe9", "Z\xe9", "\"Z\xe9\""},
        // A cut sequence: its lead byte is a Latin-1 letter, its 0x82 a lone C1 byte.
        {"cut UTF-8 sequence at the end", "Z\xe2\x82", "Z\xe2?", "\"Z\xe2\\x82\""},
        {"euro sign stays", "\xe2\x82\xac", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"U+00A0 stays", "\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(shown_text(c.in), c.shown);
        EXPECT_EQ(quoted_text(c.in), c.quoted);
    }
}

// Every byte value alone: what reaches the terminal holds no control at all.
TEST(ShownText, NoSingleByteLeavesAControl) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string in(1, static_cast<char>(b));
        const std::string out = shown_text(in);
        // This has to stop the test on failure, since out[0] is read next.
        ASSERT_EQ(out.size(), 1u);
        // Where char is signed, byte 0xE9 would compare as -23 instead of 233 without this cast.
        const auto o = static_cast<unsigned char>(out[0]);
        const bool control = b < 0x20 || b == 0x7f || (b >= 0x80 && b <= 0x9f);
        EXPECT_EQ(o, control ? '?' : b);
        const std::string q = quoted_text(in);
        for (char c : q) EXPECT_FALSE(vistrak::is_control_byte(static_cast<unsigned char>(c)));
    }
}

}  // namespace
