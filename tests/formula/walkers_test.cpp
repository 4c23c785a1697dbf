#include <gtest/gtest.h>

#include "engine/formula/token_walkers.h"
#include "formula/formula_support.h"
#include "platform/exception.h"

namespace xls {
namespace {

// Runs a walker on the bytes; the new bytes, or "!" and the message.
template <typename F>
std::string Walked(const std::string& hex, F walker) {
    std::vector<uint8_t> bytes = test::HexBytes(hex);
    try {
        walker(bytes.data(), int(bytes.size()));
        return test::ToHex(bytes);
    } catch (const Exception& e) {
        return "!" + e.Message();
    }
}

std::string Copy(const std::string& hex, int dc, int dr, bool keepRows = false, bool moveAbs = false,
                 bool biff8 = true) {
    return Walked(hex, [&](uint8_t* p, int n) {
        AdjustCell(biff8 ? xvExcel97 : xvExcel50, p, n, dc, dr, keepRows, moveAbs);
    });
}
std::string Rows(const std::string& hex, int threshold, int offset, TExcelVersion version = xvExcel97) {
    return Walked(hex, [&](uint8_t* p, int n) { AdjustRowCol(version, p, n, 255, threshold, 0, offset); });
}
std::string Shared(const std::string& hex, int row, int col, bool biff8 = true) {
    return Walked(hex, [&](uint8_t* p, int n) { ConvertSharedFormula(biff8 ? xvExcel97 : xvExcel50, p, n, row, col); });
}

TEST(Walkers, CopyMovesReferences) {
    struct { std::string hex; int dc, dr; bool keep, abs, biff8; std::string want; } cases[] = {
        {"44 00 00 00 C0", 1, 2, false, false, true, "44 02 00 01 C0"},     // A1 -> B3
        {"44 00 00 00 00", 1, 2, false, false, true, "44 00 00 00 00"},     // $A$1 stays
        {"44 00 00 00 00", 1, 2, false, true, true, "44 02 00 01 00"},      // ... unless moved: $B$3
        {"44 00 00 00 40", 1, 2, false, false, true, "44 00 00 01 40"},     // B$1: only the column
        {"44 00 00 00 C0", 1, 2, true, false, true, "44 00 00 01 C0"},      // keep rows: B1
        {"44 00 00 00 C0", 0, -1, false, false, true, "4A 00 00 00 C0"},    // off the sheet
        {"24 FF FF FF C0", 0, 1, false, false, true, "2A FF FF FF C0"},     // IV65536 down
        {"25 00 00 01 00 00 C0 01 C0", 254, 0, false, false, true, "25 00 00 01 00 FE C0 FF C0"},
        {"25 00 00 01 00 00 C0 01 C0", 255, 0, false, false, true, "2B 00 00 01 00 00 C0 01 C0"},
        {"65 00 00 01 00 00 80 01 40", 1, 1, false, false, true, "65 01 00 01 00 00 80 02 40"},  // A1 with $A, B$2
        {"5A 03 00 00 00 00 C0 3B 03 00 00 00 01 00 00 00 01 00", 1, 1, false, false, true,
         "5A 03 00 01 00 01 C0 3B 03 00 00 00 01 00 00 00 01 00"},
        {"01 00 00 02 00 44 00 00 00 C0", 1, 1, false, false, true, "01 00 00 02 00 44 01 00 01 C0"},
        {"59 01 00 02 00 00 00 44 00 00 00 C0", 0, 1, false, false, true, "59 01 00 02 00 00 00 44 01 00 00 C0"},
        {"19 04 01 00 00 00 00 00 44 00 00 00 C0", 0, 1, false, false, true, "19 04 01 00 00 00 00 00 44 01 00 00 C0"},
        {"17 02 01 44 00 44 00 44 00 00 00 C0", 0, 1, false, false, true, "17 02 01 44 00 44 00 44 01 00 00 C0"},
        // BIFF5: flags in the row word, column byte, 14-bit rows.
        {"44 00 C0 00", 1, 2, false, false, false, "44 02 C0 01"},
        {"44 FF FF 00", 0, 1, false, false, false, "4A FF FF 00"},
        {"3A FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 00", 1, 1, false, false, false,
         "3A FF FF 00 00 00 00 00 00 00 00 00 00 00 00 01 C0 01"},
    };
    for (auto& c : cases) EXPECT_EQ(Copy(c.hex, c.dc, c.dr, c.keep, c.abs, c.biff8), c.want) << c.hex;
}

TEST(Walkers, RowsInsertedAndDeleted) {
    // Three rows inserted at row index 4.
    EXPECT_EQ(Rows("44 04 00 00 C0", 4, 3), "44 07 00 00 C0");                 // A5 -> A8
    EXPECT_EQ(Rows("44 04 00 00 00", 4, 3), "44 07 00 00 00");                 // $A$5 -> $A$8
    EXPECT_EQ(Rows("44 03 00 00 C0", 4, 3), "44 03 00 00 C0");                 // A4 stays
    EXPECT_EQ(Rows("5A 01 00 08 00 00 C0", 4, 3), "5A 01 00 08 00 00 C0");     // Sheet2!A9 stays
    EXPECT_EQ(Rows("25 02 00 05 00 00 C0 00 C0", 4, 3), "25 02 00 08 00 00 C0 00 C0");  // A3:A6 grows
    EXPECT_EQ(Rows("44 FE FF 00 C0", 4, 3), "4A FE FF 00 C0");                 // pushed off the sheet
    // One row inserted at row index 2 in SUM(A1)+B7.
    EXPECT_EQ(Rows("24 00 00 00 C0 42 01 04 00 44 06 00 01 C0 03", 2, 1),
              "24 00 00 00 C0 42 01 04 00 44 07 00 01 C0 03");
    // Row indexes 4 and 5 deleted.
    EXPECT_EQ(Rows("25 00 00 09 00 00 C0 00 C0", 4, -2), "25 00 00 07 00 00 C0 00 C0");  // A1:A10 -> A1:A8
    EXPECT_EQ(Rows("44 04 00 00 C0", 4, -2), "4A 04 00 00 C0");                          // A5 -> #REF!
    EXPECT_EQ(Rows("44 08 00 00 C0", 4, -2), "44 06 00 00 C0");                          // A9 -> A7
    EXPECT_EQ(Rows("25 04 00 09 00 00 C0 00 C0", 4, -2), "25 04 00 07 00 00 C0 00 C0");  // A5:A10 -> A5:A8
    EXPECT_EQ(Rows("25 05 00 09 00 00 C0 00 C0", 4, -2), "25 04 00 07 00 00 C0 00 C0");  // A6:A10 -> A5:A8
    EXPECT_EQ(Rows("25 00 00 04 00 00 C0 00 C0", 4, -2), "25 00 00 03 00 00 C0 00 C0");  // A1:A5 -> A1:A4
    EXPECT_EQ(Rows("25 04 00 05 00 00 C0 00 C0", 4, -2), "2B 04 00 05 00 00 C0 00 C0");  // A5:A6 -> #REF!
    EXPECT_EQ(Rows("25 00 00 03 00 00 00 00 00", 4, -2), "25 00 00 03 00 00 00 00 00");  // $A$1:$A$4 stays
}

// Ranges that reach the last row keep reaching it, cut at it rather than made #REF!, and
// whole columns stay whole, as the spreadsheet application keeps them.
TEST(Walkers, RangesToTheLastRowFollowRowsAsTheApplicationKeepsThem) {
    struct { const char* hex; int threshold, offset; const char* want; } cases[] = {
        {"25 00 00 FF FF 03 C0 03 C0", 2, 2, "25 00 00 FF FF 03 C0 03 C0"},   // D1:D65536 stays whole
        {"25 00 00 FF FF 03 C0 03 C0", 0, 2, "25 00 00 FF FF 03 C0 03 C0"},   // ... inserted above it too
        {"25 02 00 FF FF 03 C0 03 C0", 2, 2, "25 04 00 FF FF 03 C0 03 C0"},   // D3:D65536 -> D5:D65536
        {"25 02 00 FF FF 03 C0 03 C0", 5, 2, "25 02 00 FF FF 03 C0 03 C0"},   // inserted inside: stays
        {"25 02 00 FE FF 03 C0 03 C0", 2, 2, "25 04 00 FF FF 03 C0 03 C0"},   // D3:D65535 cut at the end
        {"25 FE FF FF FF 03 C0 03 C0", 2, 2, "2B FE FF FF FF 03 C0 03 C0"},   // pushed off whole: #REF!
        {"25 00 00 FF FF 02 00 02 00", 0, -1, "25 00 00 FF FF 02 00 02 00"},  // $C$1:$C$65536 stays whole
        {"25 02 00 FF FF 03 C0 03 C0", 0, -1, "25 01 00 FF FF 03 C0 03 C0"},  // D3:D65536 -> D2:D65536
        {"25 02 00 FF FF 03 C0 03 C0", 2, -3, "25 02 00 FF FF 03 C0 03 C0"},  // its first rows deleted
        {"25 02 00 FF FF 03 C0 03 C0", 2, -65534, "2B 02 00 FF FF 03 C0 03 C0"},  // all its rows deleted
        {"44 FF FF 03 C0", 0, -1, "44 FE FF 03 C0"},                          // D65536 is a cell: it moves
    };
    for (auto& c : cases) EXPECT_EQ(Rows(c.hex, c.threshold, c.offset), c.want) << c.hex << " " << c.offset;
}

// The token layouts of the plain files: one-byte function ids in BIFF2 and BIFF3, one
// byte of attribute data in BIFF2 (CHOOSE's jump table and a memory token's length a byte
// or a word), names of 8 (BIFF2) and 11 bytes (BIFF3, BIFF4), the
// references of another file's sheet between ptgSheet and ptgEndSheet, and a grid of 16384
// rows, whose last row an area keeps as BIFF8 areas keep row 65536.
TEST(Walkers, RowsOfThePlainFilesTokens) {
    struct { TExcelVersion v; const char* hex; int threshold, offset; const char* want; } cases[] = {
        // SUM(A1:A6)+A6 with two rows inserted at row index 1.
        {xvExcel21, "25 00 C0 05 C0 00 00 22 01 04 44 05 C0 00 03", 1, 2, "25 00 C0 07 C0 00 00 22 01 04 44 07 C0 00 03"},
        {xvExcel30, "25 00 C0 05 C0 00 00 22 01 04 44 05 C0 00 03", 1, 2, "25 00 C0 07 C0 00 00 22 01 04 44 07 C0 00 03"},
        {xvExcel40, "25 00 C0 05 C0 00 00 22 01 04 00 44 05 C0 00 03", 1, 2,
         "25 00 C0 07 C0 00 00 22 01 04 00 44 07 C0 00 03"},
        // ROUND(A5,2)+A7 with one row inserted at row index 5.
        {xvExcel21, "44 04 C0 00 1E 02 00 21 1B 44 06 C0 00 03", 5, 1, "44 04 C0 00 1E 02 00 21 1B 44 07 C0 00 03"},
        {xvExcel30, "44 04 C0 00 1E 02 00 21 1B 44 06 C0 00 03", 5, 1, "44 04 C0 00 1E 02 00 21 1B 44 07 C0 00 03"},
        {xvExcel40, "44 04 C0 00 1E 02 00 21 1B 00 44 06 C0 00 03", 5, 1,
         "44 04 C0 00 1E 02 00 21 1B 00 44 07 C0 00 03"},
        // SUM(A2:A4) as an attribute, then +A5, with the first row deleted.
        {xvExcel21, "25 01 C0 03 C0 00 00 19 10 00 44 04 C0 00 03", 0, -1, "25 00 C0 02 C0 00 00 19 10 00 44 03 C0 00 03"},
        {xvExcel30, "25 01 C0 03 C0 00 00 19 10 00 00 44 04 C0 00 03", 0, -1,
         "25 00 C0 02 C0 00 00 19 10 00 00 44 03 C0 00 03"},
        // CHOOSE(1,A5) with one row inserted: BIFF2's jump table of bytes, or of words.
        {xvExcel21, "1E 01 00 19 04 01 02 09 44 04 C0 00 19 08 02 42 02 64", 0, 1,
         "1E 01 00 19 04 01 02 09 44 05 C0 00 19 08 02 42 02 64"},
        {xvExcel21, "1E 01 00 19 04 01 00 04 00 0B 00 44 04 C0 00 19 08 02 42 02 64", 0, 1,
         "1E 01 00 19 04 01 00 04 00 0B 00 44 05 C0 00 19 08 02 42 02 64"},
        // SUM(A5) under a memory token whose length is a byte, or a word.
        {xvExcel21, "29 04 44 04 C0 00 42 01 04", 0, 1, "29 04 44 05 C0 00 42 01 04"},
        {xvExcel21, "29 04 00 44 04 C0 00 42 01 04", 0, 1, "29 04 00 44 05 C0 00 42 01 04"},
        // A name, then +A5.
        {xvExcel21, "23 01 00 00 00 00 00 00 44 04 C0 00 03", 0, 1, "23 01 00 00 00 00 00 00 44 05 C0 00 03"},
        {xvExcel40, "43 01 00 00 00 00 00 00 00 00 00 44 04 C0 00 03", 0, 1,
         "43 01 00 00 00 00 00 00 00 00 00 44 05 C0 00 03"},
        // [other.xls]Sheet!A5+A5: only the sheet's own reference moves.
        {xvExcel40, "1A 00 00 00 00 01 00 00 00 00 00 44 04 C0 00 1B 00 00 00 00 44 04 C0 00 03", 0, 1,
         "1A 00 00 00 00 01 00 00 00 00 00 44 04 C0 00 1B 00 00 00 00 44 05 C0 00 03"},
        {xvExcel21, "1A 00 00 00 00 01 00 00 44 04 C0 00 1B 00 00 00 44 04 C0 00 03", 0, 1,
         "1A 00 00 00 00 01 00 00 44 04 C0 00 1B 00 00 00 44 05 C0 00 03"},
        // The grid's last row, 16384.
        {xvExcel40, "25 00 C0 FF FF 00 00", 0, 2, "25 00 C0 FF FF 00 00"},   // A1:A16384 stays whole
        {xvExcel30, "25 00 C0 FF FF 00 00", 3, -2, "25 00 C0 FF FF 00 00"},  // ... rows deleted too
        {xvExcel40, "25 02 C0 FF FF 03 03", 0, -1, "25 01 C0 FF FF 03 03"},  // D3:D16384 -> D2:D16384
        {xvExcel50, "25 02 C0 FF FF 03 03", 0, -1, "25 01 C0 FF FF 03 03"},
        {xvExcel21, "25 02 C0 FF FF 03 03", 2, 2, "25 04 C0 FF FF 03 03"},   // D3:D16384 -> D5:D16384
        {xvExcel40, "25 02 C0 FE FF 03 03", 2, 2, "25 04 C0 FF FF 03 03"},   // D3:D16383 cut at the end
        {xvExcel40, "25 FE FF FF FF 03 03", 2, 2, "2B FE FF FF FF 03 03"},   // pushed off whole: #REF!
        {xvExcel40, "44 FF FF 00", 0, 1, "4A FF FF 00"},                     // A16384 pushed off
        // No 3-D tokens before BIFF5, no ptgSheet after BIFF4.
        {xvExcel40, "3A FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 00", 0, 1, "!Unknown ptg[3A] in AdjustRowCol"},
        {xvExcel50, "1A 00 00 00 00 01 00 00 00 00 00", 0, 1, "!Unknown ptg[1A] in AdjustRowCol"},
        {xvExcel21, "44 04 C0", 0, 1, "!Formula tokens are damaged"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Rows(c.hex, c.threshold, c.offset, c.v), c.want) << int(c.v) << ": " << c.hex << " " << c.offset;
    // Copying moves BIFF2 references past a one-byte function id.
    EXPECT_EQ(Walked("21 1B 44 04 C0 00", [](uint8_t* p, int n) { AdjustCell(xvExcel21, p, n, 1, 2, false, false); }),
              "21 1B 44 06 C0 01");
}

TEST(Walkers, SharedFormulaTokensBecomeCellTokens) {
    EXPECT_EQ(Shared("4C 01 00 00 C0", 9, 2), "44 0A 00 02 C0");                 // C11
    EXPECT_EQ(Shared("2C FF FF FF C0", 9, 2), "24 08 00 01 C0");                 // one up, one left
    EXPECT_EQ(Shared("4D 00 00 05 00 00 80 03 00", 9, 2), "45 09 00 05 00 00 80 03 00");  // $A10:$D$6
    EXPECT_EQ(Shared("4C 01 C0 00", 9, 2, false), "44 0A C0 02");                // BIFF5
    EXPECT_EQ(Shared("4C FF FF FF", 9, 2, false), "44 08 C0 01");
    EXPECT_EQ(Shared("4C 01 00 00 C0 3E", 9, 2), "!Unknown ptg[3E] in Shared Formula");
}

TEST(Walkers, ExtraSizeOfArrayConstants) {
    auto size = [](const std::string& tokens, const std::string& data) -> std::string {
        std::vector<uint8_t> t = test::HexBytes(tokens), d = test::HexBytes(data);
        int length = int(t.size());
        t.insert(t.end(), d.begin(), d.end());
        try {
            return std::to_string(FormulaExtraSize(t.data(), length, int(t.size())));
        } catch (const Exception& e) {
            return "!" + e.Message();
        }
    };
    std::string fourNumbers = "01 01 00";
    for (int i = 0; i < 4; ++i) fourNumbers += " 01 00 00 00 00 00 00 F0 3F";
    EXPECT_EQ(size("60 00 00 00 00 00 00 00", fourNumbers), "39");
    EXPECT_EQ(size("60 00 00 00 00 00 00 00", "00 00 00 02 02 00 01 61 00 62 00 FF"), "11");
    EXPECT_EQ(size("60 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 03",
                   "00 00 00 02 01 00 00 61 00 00 00 01 00 00 00 00 00 00 F0 3F"), "20");
    EXPECT_EQ(size("26 00 00 00 00 00 00 60 00 00 00 00 00 00 00",
                   "01 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00"), "22");
    EXPECT_EQ(size("5A 01 00 00 00 00 C0", ""), "0");
    EXPECT_EQ(size("60 00 00 00 00 00 00 00", fourNumbers.substr(0, 30)), "!Formula tokens are damaged");
    EXPECT_EQ(size("3F", ""), "!Unknown ptg[3F] in Shared Formula");
}

TEST(Walkers, DamagedAndUnknownTokensFailCleanly) {
    for (const char* hex : {"44 00 00", "25 00 00 01 00 00", "17 05 01 41 00", "19 04 05 00 00 00", "01 00", "1F 00"})
        EXPECT_EQ(Copy(hex, 1, 1), "!Formula tokens are damaged") << hex;
    EXPECT_EQ(Copy("44 00 00 00 C0 18 01", 1, 1), "!Unknown ptg[18] in AdjustCell");
    EXPECT_EQ(Rows("44 00 00 00 C0 00", 0, 1), "!Unknown ptg[00] in AdjustRowCol");
    EXPECT_EQ(Rows("1A 00", 0, 1), "!Unknown ptg[1A] in AdjustRowCol");
}

}  // namespace
}  // namespace xls
