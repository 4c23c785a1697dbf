/*
 * Checks StrToInt and ParseCodes. StrToInt takes leading spaces, a sign, and hex marked by $, x, X
 * or 0x, and refuses anything else with a message quoting the text. ParseCodes reads a count of
 * three-character codes and stores each value's low byte in order, never past the destination's
 * end; a count of zero or less reads nothing. It throws at the first bad code and keeps the bytes
 * stored before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/parse_codes.h"
#include "platform/exception.h"

namespace xls {
namespace {

TEST(StrToInt, ReadsAsTheRunTimeConversionDoes) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"001", 1},  {"255", 255}, {"  7", 7},  {"-01", -1}, {"+12", 12},  {"$1F", 31},
        {"x1f", 31}, {"X0A", 10},  {"0x5", 5},  {"0X5", 5},  {"-$F", -15}, {"000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesWhatIsNotAnInteger) {
    for (const char* text : {"", " ", "   ", "1 ", "1a", "abc", "+", "-", "$", "0x", "1.5", "$G1", "x-1"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(ParseCodes, TurnsEachThreeCharacterCodeIntoItsLowByte) {
    std::array<uint8_t, 8> bytes{};
    bytes.fill(0xEE);
    // 256 keeps only its low byte 0, -01 becomes 0xFF, and bytes after the fourth stay 0xEE.
    EXPECT_TRUE(ParseCodes(4, "001000256-01", bytes));
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{1, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE}));

    bytes.fill(0xEE);
    EXPECT_TRUE(ParseCodes(0, "001", bytes));
    EXPECT_TRUE(ParseCodes(-3, "001", bytes));
    EXPECT_EQ(bytes[0], 0xEE);
}

TEST(ParseCodes, StopsAtTheFirstBadCodeWithTheEarlierBytesStored) {
    std::array<uint8_t, 6> bytes{};
    bytes.fill(0xEE);
    try {
        // The second code "1x2" fails, so only the first code's 1 is stored.
        ParseCodes(3, "0011x2003", bytes);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'1x2' is not a valid integer value");
    }
    EXPECT_EQ(bytes, (std::array<uint8_t, 6>{1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(ParseCodes, ACountBeyondTheTextFailsOnTheFirstMissingCode) {
    std::array<uint8_t, 2> bytes{};
    for (int32_t count : {3, 7, INT32_MAX}) {
        bytes.fill(0xEE);
        try {
            // With count 3, the short third code "1" parses but finds no room; larger counts fail
            // on the empty fourth code.
            ParseCodes(count, "0010011", bytes);  // the third code is cut short to "1"
            if (count > 3) ADD_FAILURE() << count;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "'' is not a valid integer value") << count;
        }
        // Bytes beyond the destination are never written, even for codes that parse.
        EXPECT_EQ(bytes, (std::array<uint8_t, 2>{1, 1}));
    }
}

}  // namespace
}  // namespace xls
