#include <gtest/gtest.h>

#include "engine/formula/decoder.h"
#include "formula/formula_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

// Sheets "Sheet1", "Sheet 2", "It's", "Sheet2" (EXTERNSHEET and sheet index alike),
// deleted sheet 9; names 1 "Total", 3 "MyName"; external name (6, 4) "EOMONTH".
std::u16string FakeText(int kind, int index, int nameIndex, int col, int row) {
    static const char16_t* sheets[] = {u"Sheet1", u"Sheet 2", u"It's", u"Sheet2", u"2019", u"Ünits"};
    switch (kind) {
        case 0:
        case 1:
            return nameIndex == 1 ? u"Total" : nameIndex == 3 ? u"MyName" : u"EOMONTH";
        case 2:
            if (nameIndex >= 0) return u"EOMONTH";
            if (index == 9) return u"#REF!";
            if (index >= 0 && index < 6) return std::u16string(sheets[index]) + u"!";
            return u"[Other.xls]Data!";
        case 3:
            return index >= 0 && index < 6 ? sheets[index] : u"?";
        default:
            return AsciiToWide("ext " + std::to_string(index) + " " + std::to_string(col) + " " + std::to_string(row));
    }
}

std::string Decode(TExcelVersion v, const std::string& hex, bool callback = true, int baseCol = -1,
                   int baseRow = -1, const std::string& extra = "") {
    std::vector<uint8_t> bytes = test::HexBytes(hex);
    const int length = int(bytes.size());
    std::vector<uint8_t> more = test::HexBytes(extra);
    bytes.insert(bytes.end(), more.begin(), more.end());
    try {
        TDecodeCallback cb = callback ? TDecodeCallback(FakeText) : TDecodeCallback();
        return WideToUtf8(DecodeFormula(v, bytes.data(), length, 0, baseCol, baseRow, cb, int(bytes.size())));
    } catch (const Exception& e) {
        return "!" + e.Message();
    }
}

struct Case {
    const char* hex;
    const char* text;
};

void RunCases(TExcelVersion v, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Decode(v, c.hex), c.text) << c.hex;
}

TEST(Decoder, Biff8Tokens) {
    RunCases(xvExcel97, {
        {"1E 01 00 1E 02 00 1E 03 00 05 03", "1+2*3"},
        {"1E 01 00 1E 02 00 03 15 1E 03 00 05", "(1+2)*3"},
        {"1E 40 9C", "40000"},
        {"25 00 00 01 00 00 C0 01 C0 24 02 00 02 C0 42 02 04 00", "SUM(A1:B2,C3)"},
        {"25 00 00 02 00 00 C0 00 C0 19 10 00 00", "SUM(A1:A3)"},
        {"44 00 00 00 C0 19 02 08 00 1E 01 00 19 08 04 00 1E 02 00 19 08 03 00 42 03 01 00", "IF(A1,1,2)"},
        {"1E 01 00 19 04 01 00 00 00 00 00 1E 0A 00 19 08 00 00 42 02 64 00", "CHOOSE(1,10)"},
        {"44 00 00 00 C0 1E 01 00 1E 02 00 41 1F 00", "MID(A1,1,2)"},
        {"44 00 00 00 C0 44 00 00 01 C0 17 01 00 64 41 5F 01", "DATEDIF(A1,B1,\"d\")"},
        {"44 00 00 00 C0 41 05 01", "ERROR.TYPE(A1)"},
        {"17 03 01 61 00 22 00 62 00", "\"a\"\"b\""},
        {"17 02 00 E9 41", "\"\xC3\xA9" "A\""},
        {"1C 07 1D 01 08 1D 00 08", "#DIV/0!&TRUE&FALSE"},
        {"1F 00 00 00 00 00 00 F8 3F 1E 02 00 13 07", "1.5^-2"},
        {"1E 32 00 14 12", "+50%"},
        {"44 02 00 01 00 44 FF FF FF C0 11", "$B$3:IV65536"},
        {"24 00 00 00 C0 24 00 00 01 C0 10", "A1,B1"},
        {"44 00 00 00 C0 16 1E 02 00 42 03 01 00", "IF(A1,,2)"},
        {"2A 00 00 00 00 2B 00 00 00 00 00 00 00 00 03", "#REF!+#REF!"},
        {"43 03 00 00 00 23 01 00 00 00 03", "MyName+Total"},
        {"5A 01 00 00 00 00 C0", "'Sheet 2'!A1"},
        {"3A 02 00 01 00 01 00", "'It''s'!$B$2"},
        {"5A 03 00 00 00 00 C0", "Sheet2!A1"},
        {"5A 04 00 00 00 00 C0", "'2019'!A1"},
        {"3B 00 00 00 00 01 00 00 C0 01 C0", "Sheet1!A1:B2"},
        {"3C 00 00 00 00 00 00", "Sheet1!#REF!"},
        {"5A 09 00 00 00 00 C0", "#REF!A1"},
        {"5A 07 00 00 00 00 C0", "'[Other.xls]Data'!A1"},
        {"59 06 00 04 00 00 00 1E 01 00 42 02 FF 00", "EOMONTH(1)"},
        {"1E 01 00 41 90 01", "?<400>?(1)"},
        {"18 06 01 00 02 00", "ext 0 1 2"},
        {"18 40", "Unknown eptg[40]"},
        {"01 00 00 02 00", "[EXP C1]"},
        {"03", "<Val missing>"},
        {"13", "<Val missing>"},
        {"0F", "Unknown ptg[0F]"},
        {"1E 01 00 1E 02 00 0F", "Unknown ptg[0F]"},
        {"41 35 00", "Unknown ptg[41]"},  // GOTO: a macro-sheet function
        {"", "[ERROR]"},
        {"00 1E 01 00", "[ERROR]"},
    });
    EXPECT_EQ(Decode(xvExcel97, "43 03 00 00 00", false), "[EXTERNNAME]");
    EXPECT_EQ(Decode(xvExcel97, "5A 01 00 00 00 00 C0", false), "[ExternSheet]A1");
    EXPECT_EQ(Decode(xvExcel97, "59 06 00 04 00 00 00", false), "[EXTERNNAME X]");
}

TEST(Decoder, LongStringAndTokenAfterIt) {
    std::string hex = "17 C8 01";
    for (int i = 0; i < 200; ++i) hex += " 78 00";
    hex += " 1E 01 00 08";
    EXPECT_EQ(Decode(xvExcel97, hex), "\"" + std::string(200, 'x') + "\"&1");
}

TEST(Decoder, RelativeTokensAgainstTheBaseCell) {
    // Row offset -1, column offset +2, both relative, against C5.
    EXPECT_EQ(Decode(xvExcel97, "4C FF FF 02 C0", true, 2, 4), "E4");
    EXPECT_EQ(Decode(xvExcel97, "4C 01 00 FE 40", true, 2, 4), "A$2");
    EXPECT_EQ(Decode(xvExcel97, "4D FF FF 00 00 00 C0 01 00", true, 2, 4), "C4:$B$1");
    EXPECT_EQ(Decode(xvExcel50, "4C FF FF 02", true, 2, 4), "E4");
    EXPECT_EQ(Decode(xvExcel50, "4C 02 00 01", true, 2, 4), "$B$3");
}

TEST(Decoder, Biff5Tokens) {
    RunCases(xvExcel50, {
        {"17 03 61 62 63", "\"abc\""},
        {"17 03 61 22 63", "\"a\"\"c\""},
        {"44 00 C0 00 44 02 00 01 03", "A1+$B$3"},
        {"25 00 C0 01 C0 00 01", "A1:B2"},
        {"1E 01 00 41 0F 00", "SIN(1)"},
        {"1E 01 00 1E 02 00 42 02 04 00", "SUM(1,2)"},
        {"3A FF FF 00 00 00 00 00 00 00 00 01 00 01 00 00 C0 00", "'Sheet 2'!A1"},
        {"3B FF FF 00 00 00 00 00 00 00 00 00 00 03 00 00 C0 01 C0 00 01", "Sheet1:Sheet2!A1:B2"},
        {"3B FF FF 00 00 00 00 00 00 00 00 00 00 01 00 00 C0 01 C0 00 01", "'Sheet1:Sheet 2'!A1:B2"},
        {"3A FF FF 00 00 00 00 00 00 00 00 FF FF FF FF 00 C0 00", "[DELETED]!A1"},
        {"3C FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 00", "Sheet1!#REF!"},
        {"23 03 00 00 00 00 00 00 00 00 00 00 00 00 00", "MyName"},
        {"39 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00", "Total"},
        {"18", "Unknown ptg[18]"},
    });
}

TEST(Decoder, Biff2ToBiff4Tokens) {
    RunCases(xvExcel21, {
        {"1E 01 00 41 0F", "SIN(1)"},
        {"1E 01 00 1E 02 00 42 02 04", "SUM(1,2)"},
        {"25 00 C0 02 C0 00 00 19 10 00", "SUM(A1:A3)"},
        // BIFF2 names and sheets of other files have shorter fields than BIFF3's.
        {"23 00 00 00 00 00 00 00 1E 01 00 03", "EOMONTH+1"},
        {"1A 00 00 00 00 00 00 00 23 00 00 00 00 00 00 00 1B 00 00 00 1E 01 00 03", "[EXTERNNAME]+1"},
        {"17 02 68 69", "\"hi\""},
        // CHOOSE's count and jump table, and a memory token's length: a byte each, or a word.
        {"44 00 C0 00 19 04 03 04 0A 10 16 1E 0A 00 19 08 0E 1E 14 00 19 08 08 1E 1E 00 19 08 02 42 04 64",
         "CHOOSE(A1,10,20,30)"},
        {"44 00 C0 00 19 04 03 00 08 00 0E 00 14 00 1A 00 1E 0A 00 19 08 0E 1E 14 00 19 08 08 1E 1E 00 19 08 02 42 04 64",
         "CHOOSE(A1,10,20,30)"},
        {"29 09 24 00 C0 00 24 01 C0 00 11 42 01 04", "SUM(A1:A2)"},
        {"29 09 00 24 00 C0 00 24 01 C0 00 11 42 01 04", "SUM(A1:A2)"},
    });
    EXPECT_EQ(Decode(xvExcel21, "23 00 00 00 00 00 00 00 1E 01 00 03", false), "[NAME]+1");
    // Names of plain files are read through the callback.
    EXPECT_EQ(Decode(xvExcel30, "23 00 00 00 00 00 00 00 00 00 00 1E 01 00 03", false), "[NAME]+1");
    RunCases(xvExcel30, {{"1E 01 00 41 0F", "SIN(1)"},
                         {"44 00 C0 00 19 10 00 00", "SUM(A1)"},
                         {"23 00 00 00 00 00 00 00 00 00 00 1E 01 00 03", "EOMONTH+1"},
                         {"1A 00 00 00 00 00 00 00 00 00 00 23 00 00 00 00 00 00 00 00 00 00 1B 00 00 00 00",
                          "[EXTERNNAME]"}});
    RunCases(xvExcel40, {{"1E 01 00 41 0F 00", "SIN(1)"}, {"1E 01 00 42 01 04 00", "SUM(1)"}});
}

TEST(Decoder, ArrayConstantsFromTheDataAfterTheTokens) {
    // 2 columns x 2 rows: 1, "a"; TRUE, #DIV/0!.
    std::string extra = "01 01 00 01 00 00 00 00 00 00 F0 3F 02 01 00 00 61 04 01 00 00 00 00 00 00 00 10 07 00 00 00 00 00 00 00";
    EXPECT_EQ(Decode(xvExcel97, "60 00 00 00 00 00 00 00", true, -1, -1, extra), "{1,\"a\";TRUE,#DIV/0!}");
    {
        test::LocaleGuard guard(u',', u';');
        EXPECT_EQ(Decode(xvExcel97, "60 00 00 00 00 00 00 00", true, -1, -1, extra), "{1;\"a\"|TRUE;#DIV/0!}");
    }
    EXPECT_EQ(Decode(xvExcel97, "60 00 00 00 00 00 00 00", true, -1, -1, "00 00 00 07"), "Bad element ID#7 in array");
    EXPECT_EQ(Decode(xvExcel97, "60 00 00 00 00 00 00 00"), "!Formula tokens are damaged");
    EXPECT_EQ(Decode(xvExcel97, "60 00 00 00 00 00 00 00", true, -1, -1, "01 01 00 01 00"),
              "!Formula tokens are damaged");
}

TEST(Decoder, OlderArrayConstantsCountColumnsAndRowsThemselves) {
    // ERROR.TYPE({1,2,3}) of a BIFF5 file: 3 columns, 1 row.
    const std::string three = "03 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 08 40";
    EXPECT_EQ(Decode(xvExcel50, "40 02 00 00 00 00 00 00 41 05 01", true, -1, -1, three), "ERROR.TYPE({1,2,3})");
    // 2 columns, 2 rows, with BIFF5 strings (a count byte and 8-bit characters).
    const std::string square = "02 02 00 02 01 61 01 00 00 00 00 00 00 F0 3F 04 01 00 00 00 00 00 00 00 10 07 00 00 00 00 00 00 00";
    EXPECT_EQ(Decode(xvExcel50, "60 00 00 00 00 00 00 00", true, -1, -1, square), "{\"a\",1;TRUE,#DIV/0!}");
    EXPECT_EQ(Decode(xvExcel40, "60 00 00 00 00 00 00 00", true, -1, -1, square), "{\"a\",1;TRUE,#DIV/0!}");
    // One value short of the counts.
    EXPECT_EQ(Decode(xvExcel50, "60 00 00 00 00 00 00 00", true, -1, -1, square.substr(0, square.size() - 27)),
              "!Formula tokens are damaged");
}

TEST(Decoder, SemicolonLocale) {
    test::LocaleGuard guard(u',', u';');
    RunCases(xvExcel97, {
        {"25 00 00 01 00 00 C0 01 C0 24 02 00 02 C0 42 02 04 00", "SUM(A1:B2;C3)"},
        {"1F 00 00 00 00 00 00 F8 3F", "1,5"},
        {"24 00 00 00 C0 24 00 00 01 C0 10", "A1;B1"},
    });
}

TEST(Decoder, DamagedStreamsFailCleanly) {
    for (const char* hex : {"1E 01", "1F 00 00", "17 05 01 61 00", "17 05", "24 00 00 00", "3B 00 00", "19 04 05 00",
                            "42 02", "5A 01 00 00", "18", "18 0A 00"})
        EXPECT_EQ(Decode(xvExcel97, hex), "!Formula tokens are damaged") << hex;
    EXPECT_EQ(Decode(xvExcel97, "41 1B 00"), "!Function arguments missing");
    EXPECT_EQ(Decode(xvExcel97, "1E 01 00 42 02 04 00"), "!Function arguments missing");
    EXPECT_EQ(Decode(xvExcel97, "15"), "!Formula tokens are damaged");
    EXPECT_EQ(Decode(xvExcel50, "3A FF FF 00 00"), "!Formula tokens are damaged");
}

TEST(Decoder, NumberTexts) {
    struct { double v; const char* text; } cases[] = {
        {1.5, "1.5"}, {40000.25, "40000.25"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"},
        {0.00001, "0.00001"}, {0.000001, "1E-6"}, {1e14, "100000000000000"}, {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"}, {1.0 / 3, "0.333333333333333"}, {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
    };
    for (auto& c : cases) EXPECT_EQ(WideToUtf8(FormatFormulaNumber(c.v)), c.text) << c.v;
}

TEST(Decoder, QuotesSheetNamesThatNeedIt) {
    EXPECT_EQ(QuoteSheetName(u"Sheet1"), u"Sheet1");
    EXPECT_EQ(QuoteSheetName(u"My Sheet"), u"'My Sheet'");
    EXPECT_EQ(QuoteSheetName(u"It's"), u"'It''s'");
    EXPECT_EQ(QuoteSheetName(u"2019"), u"'2019'");
    EXPECT_EQ(QuoteSheetName(u"a-b"), u"'a-b'");
    EXPECT_EQ(QuoteSheetName(u""), u"''");
}

}  // namespace
}  // namespace xls
