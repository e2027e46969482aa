// Answer lines and the 16-bit number scanner of the console.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console_session.h"

namespace vistrak::testing {
namespace {

TEST(ScanInt16, HandPickedCases) {
    struct Case {
        const char* text;
        const char* format;
        int converted;
        std::int16_t a, b, c;  // from 11, 22, 33
    };
    const Case cases[] = {
        {"1/2/88", "%d/%d/%4d", 3, 1, 2, 88},
        {"  -7/+3/1988xyz", "%d/%d/%4d", 3, -7, 3, 1988},
        {"1/2/20261", "%d/%d/%4d", 3, 1, 2, 2026},  // at most 4 characters
        {"1/2/-2026", "%d/%d/%4d", 3, 1, 2, -202},  // the sign counts in the 4
        {"1/2/ 2026", "%d/%d/%4d", 3, 1, 2, 2026},  // blanks before it do not
        {"1 /2/88", "%d/%d/%4d", 1, 1, 22, 33},     // a literal must match at once
        {"1.2.88", "%d/%d/%4d", 1, 1, 22, 33},
        {"/2/88", "%d/%d/%4d", 0, 11, 22, 33},
        {"", "%d/%d/%4d", 0, 11, 22, 33},
        {"\n", "%d", 0, 11, 22, 33},
        {"-", "%d", 0, 11, 22, 33},
        {"+x", "%d", 0, 11, 22, 33},
        {"32767", "%d", 1, 32767, 22, 33},
        {"-32768", "%d", 1, -32768, 22, 33},
        {"32768", "%d", 0, 11, 22, 33},  // too large for 16 bits
        {"-32769", "%d", 0, 11, 22, 33},
        {"99999999999999999999", "%d", 0, 11, 22, 33},
        {"000000000000000000012", "%d", 1, 12, 22, 33},
        {"5:70000", "%d:%d", 1, 5, 22, 33},
        {"70000:5", "%d:%d", 0, 11, 22, 33},
        {"1/40000/88", "%d/%d/%4d", 1, 1, 22, 33},
        {"12:34", "%d : %d", 2, 12, 34, 33},  // white space in a format
        {"12 :  34", "%d : %d", 2, 12, 34, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.format);
        std::int16_t a = 11, b = 22, cc = 33;
        EXPECT_EQ(scan_int16(c.text, c.format, {&a, &b, &cc}), c.converted);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(cc, c.c);
    }
}

// Every short text over an alphabet of digits, signs, blanks, separators
// and a letter, against the C library's sscanf: same count, same fields.
// The numbers stay far inside 16 bits, where the two must agree.
TEST(ScanInt16, AgreesWithSscanfOnShortTexts) {
    const char alphabet[] = "10-+ /:x.";  // five digits at most: 11111
    const int letters = sizeof alphabet - 1;
    const char* formats[] = {"%d/%d/%4d", "%d:%d", "%d"};
    std::string text;
    for (int length = 0; length <= 5; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) combinations *= letters;
        for (int n = 0; n < combinations; ++n) {
            text.clear();
            for (int i = 0, rest = n; i < length; ++i, rest /= letters)
                text += alphabet[rest % letters];
            for (const char* format : formats) {
                int ref[3] = {11, 22, 33};
                int ref_count = std::sscanf(text.c_str(), format, &ref[0], &ref[1], &ref[2]);
                if (ref_count == EOF) ref_count = 0;
                std::int16_t got[3] = {11, 22, 33};
                int count = scan_int16(text.c_str(), format, {&got[0], &got[1], &got[2]});
                ASSERT_EQ(count, ref_count) << '"' << text << "\" by " << format;
                for (int f = 0; f < 3; ++f)
                    ASSERT_EQ(got[f], ref[f])
                        << '"' << text << "\" by " << format << " field " << f;
            }
        }
    }
}

using ReadAnswer = ConsoleSession;

TEST_F(ReadAnswer, LinesInPiecesOfTheBufferSizeAndTheEnd) {
    answers("abcdefgh\nlast");
    char buffer[5];
    const char* pieces[] = {"abcd", "efgh", "\n", "last"};
    for (const char* piece : pieces) {
        ASSERT_TRUE(read_answer(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, piece);
    }
    EXPECT_FALSE(read_answer(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(read_answer(buffer, sizeof buffer));  // and stays at the end
}

TEST_F(ReadAnswer, TableReachesItsFileBeforeTheRead) {
    answers("\n");
    std::fputs("row\n", streams.out);  // still in the stream's buffer
    char buffer[8];
    ASSERT_TRUE(read_answer(buffer, sizeof buffer));
    char on_disk[8] = {};
    EXPECT_EQ(pread(fileno(out_), on_disk, sizeof on_disk - 1, 0), 4);
    EXPECT_STREQ(on_disk, "row\n");
}

}  // namespace
}  // namespace vistrak::testing
