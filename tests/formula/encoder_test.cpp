#include <gtest/gtest.h>

#include "engine/formula/encoder.h"
#include "engine/formula/ptg.h"
#include "formula/formula_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

// An encoder whose workbook has the sheets SHEET1 and SHEET2 (EXTERNSHEET 0 and 1),
// the defined names MYNAME (index 2) and TOTAL (index 0), and one external book.
struct FakeWorkbook {
    TEncodeFormula encoder;
    std::vector<std::u16string> asked;
    FakeWorkbook() {
        encoder.OnGetNameIndex = [](const std::u16string& name) {
            if (name == u"MYNAME") return 2;
            if (name == u"TOTAL") return 0;
            return -1;
        };
        encoder.OnGetExternSheet = [this](const std::u16string& path, const std::u16string& file,
                                          const std::u16string& sheet, const std::u16string& item,
                                          bool isSheet, int& externSheet, int& found) {
            asked.push_back(path + u"|" + file + u"|" + sheet + u"|" + item + (isSheet ? u"|S" : u"|N"));
            if (path.empty() && file.empty()) {
                if (sheet == u"SHEET1") externSheet = found = 0;
                if (sheet == u"SHEET2" || sheet == u"It's") externSheet = found = 1;
            } else if (isSheet && file == u"Book.xls") {
                externSheet = 5;
                found = 0;
            } else if (!isSheet && item == u"TOTAL") {
                externSheet = 6;
                found = 3;
            }
        };
    }
    // The token bytes, or "!" followed by the message.
    std::string Encode(const std::u16string& text, TOperandClass cls = 0, int size = 8224) {
        std::vector<uint8_t> buffer(size_t(size) + 16, 0xEE);
        try {
            int n = encoder.EncodeFormula(text, cls, buffer.data(), size);
            for (size_t i = size_t(size); i < buffer.size(); ++i)
                if (buffer[i] != 0xEE) return "wrote past the buffer";
            return test::ToHex(buffer.data(), size_t(n));
        } catch (const Exception& e) {
            return "!" + e.Message();
        }
    }
};

struct Case {
    const char16_t* text;
    TOperandClass cls;
    const char* expected;  // hex bytes, or "!" and the message after "Error in formula <text>\r\n"
};

void RunCases(const std::vector<Case>& cases) {
    FakeWorkbook wb;
    for (const Case& c : cases) {
        std::string want = c.expected;
        if (!want.empty() && want[0] == '!' && want != "!Error in formula" && want != "!Formula buffer overflow.")
            want = "!Error in formula " + WideToUtf8(c.text) + "\r\n" + want.substr(1);
        EXPECT_EQ(wb.Encode(c.text, c.cls), want) << WideToUtf8(c.text);
    }
}

TEST(Encoder, TokenBytesCommaLocale) {
    RunCases({
        {u"1+2*3", 0, "1E 01 00 1E 02 00 1E 03 00 05 03"},
        {u"(1+2)*3", 0, "1E 01 00 1E 02 00 03 15 1E 03 00 05"},
        {u"1 + 2", 0, "1E 01 00 1E 02 00 19 40 00 01 03"},
        {u"1+2 ", 0, "1E 01 00 1E 02 00 03"},
        {u"-A1", 0x20, "44 00 00 00 C0 13"},
        {u"SUM(A1:B2,C3)", 0, "25 00 00 01 00 00 C0 01 C0 24 02 00 02 C0 42 02 04 00"},
        {u"sum( a1 )", 0, "24 00 00 00 C0 42 01 04 00"},
        {u"SUM(1) ", 0, "1E 01 00 42 01 04 00"},
        {u"ROUND(1.5,0)", 0, "1F 00 00 00 00 00 00 F8 3F 1E 00 00 41 1B 00"},
        {u"IF(A1,,2)", 0, "44 00 00 00 C0 16 1E 02 00 42 03 01 00"},
        {u"IF(A1,1,)", 0, "44 00 00 00 C0 1E 01 00 16 42 03 01 00"},
        {u"PI()", 0, "41 13 00"},
        {u"65535", 0, "1E FF FF"},
        {u"65536", 0, "1F 00 00 00 00 00 00 F0 40"},
        {u"1E5", 0, "1F 00 00 00 00 00 6A F8 40"},
        // precedence and associativity
        {u"-2^2", 0, "1E 02 00 13 1E 02 00 07"},
        {u"2^3^2", 0, "1E 02 00 1E 03 00 07 1E 02 00 07"},
        {u"A1+B1>10", 0, "44 00 00 00 C0 44 00 00 01 C0 03 1E 0A 00 0D"},
        {u"1<2+3", 0, "1E 01 00 1E 02 00 1E 03 00 03 09"},
        {u"1-2-3", 0, "1E 01 00 1E 02 00 04 1E 03 00 04"},
        {u"8/4/2", 0, "1E 08 00 1E 04 00 06 1E 02 00 06"},
        {u"A1&2+3", 0, "44 00 00 00 C0 1E 02 00 1E 03 00 03 08"},
        {u"1=A1&3", 0, "1E 01 00 44 00 00 00 C0 1E 03 00 08 0B"},
        {u"0&1", 0, "1E 00 00 1E 01 00 08"},
        {u"A1*100&\"%\"", 0, "44 00 00 00 C0 1E 64 00 05 17 01 01 25 00 08"},
        {u"-1+2", 0, "1E 01 00 13 1E 02 00 03"},
        {u"1+-2", 0, "1E 01 00 1E 02 00 13 03"},
        {u"A1*-1", 0, "44 00 00 00 C0 1E 01 00 13 05"},
        {u"-50%", 0, "1E 32 00 13 14"},
        {u"2*50%^2", 0, "1E 02 00 1E 32 00 14 1E 02 00 07 05"},
        {u"--1", 0, "1E 01 00 13 13"},
        // strings keep their blanks and quotes
        {u"A1&\" \"&B1", 0, "44 00 00 00 C0 17 01 01 20 00 08 44 00 00 01 C0 08"},
        {u"\"  ab  \"", 0, "17 06 01 20 00 20 00 61 00 62 00 20 00 20 00"},
        {u"\"a\"\"b\"", 0, "17 03 01 61 00 22 00 62 00"},
        // error literals are constants
        {u"#DIV/0!", 0, "1C 07"},
        {u"IF(ISERROR(A1),#N/A,A1)", 0, "44 00 00 00 C0 41 03 00 1C 2A 24 00 00 00 C0 42 03 01 00"},
        {u"#NULL!&#VALUE!&#REF!&#NAME?&#NUM!", 0, "1C 00 1C 0F 08 1C 17 08 1C 1D 08 1C 24 08"},
        {u"TRUE", 0, "1D 01"},
        {u"false", 0, "1D 00"},
        {u"TRUE()", 0, "41 22 00"},
        // functions by the published list
        {u"MID(A1,1,2)", 0, "44 00 00 00 C0 1E 01 00 1E 02 00 41 1F 00"},
        {u"DATEDIF(A1,B1,\"d\")", 0, "44 00 00 00 C0 44 00 00 01 C0 17 01 01 64 00 41 5F 01"},
        {u"AND(A1,B1)", 0, "24 00 00 00 C0 24 00 00 01 C0 42 02 24 00"},
        {u"SUMPRODUCT(A1:A3)", 0, "65 00 00 02 00 00 C0 00 C0 42 01 E4 00"},
        // variable counts within each function's published range
        {u"VLOOKUP(1,A1:B5,2)", 0, "1E 01 00 25 00 00 04 00 00 C0 01 C0 1E 02 00 42 03 66 00"},
        {u"INDEX(A1:B5,1,2,1)", 0, "25 00 00 04 00 00 C0 01 C0 1E 01 00 1E 02 00 1E 01 00 42 04 1D 00"},
        {u"RATE(1,2,3,4,5,6)", 0, "1E 01 00 1E 02 00 1E 03 00 1E 04 00 1E 05 00 1E 06 00 42 06 3C 00"},
        {u"ROW()", 0, "42 00 08 00"},
        {u"SUM((A1,B1))", 0, "24 00 00 00 C0 24 00 00 01 C0 10 15 42 01 04 00"},
        {u"(SUM(1))", 0, "1E 01 00 42 01 04 00 15"},
        // references and names
        {u"$B$3+IV65536", 0, "44 02 00 01 00 44 FF FF FF C0 03"},
        {u"A$1:$B2", 0x20, "25 00 00 01 00 00 40 01 80"},
        {u"MyName", 0, "43 03 00 00 00"},
        {u"MyName", 0x20, "23 03 00 00 00"},
        {u"Sheet2!A1", 0, "5A 01 00 00 00 00 C0"},
        {u"Sheet2!A1:B2", 0, "3B 01 00 00 00 01 00 00 C0 01 C0"},
        {u"'It''s'!$A$1", 0x20, "3A 01 00 00 00 00 00"},
        {u"'C:\\dir\\[Book.xls]Data'!A1", 0, "5A 05 00 00 00 00 C0"},
        {u"'C:\\dir\\Book.xls'!Total", 0, "59 06 00 04 00 00 00"},
        // Another book as the decoder writes it: the path left out for a book in the same
        // folder, and a name of the book after its [file], with or without a path.
        {u"[Book.xls]Data!A1", 0, "5A 05 00 00 00 00 C0"},
        {u"'[Book.xls]My Data'!A1", 0, "5A 05 00 00 00 00 C0"},
        {u"[Book.xls]Total", 0, "59 06 00 04 00 00 00"},
        {u"C:\\dir\\[Book.xls]Total*2", 0, "59 06 00 04 00 00 00 1E 02 00 05"},
        {u"\\\\server\\share\\[Book.xls]Total", 0, "59 06 00 04 00 00 00"},
        {u"..\\dir\\[Book.xls]Total", 0, "59 06 00 04 00 00 00"},
        {u"SUM(A1)+A2", 0x20, "24 00 00 00 C0 42 01 04 00 44 01 00 00 C0 03"},
        // Inside an argument that takes an array, a call, its value arguments and the
        // operands after it are arrays too (the application writes tFuncA there); a call
        // elsewhere is of the value class.
        {u"SUMPRODUCT(ABS(A1:A2)*B1:B2)", 0,
         "65 00 00 01 00 00 C0 00 C0 61 18 00 65 00 00 01 00 01 C0 01 C0 05 42 01 E4 00"},
        {u"SUM(ABS(A1))", 0, "44 00 00 00 C0 41 18 00 42 01 04 00"},
        // A call whose result is a reference keeps the reference class in an argument that
        // takes one (IF's last two arguments take references); elsewhere it is a value.
        {u"SUM(IF(A1,B1:B3,C1))", 0,
         "44 00 00 00 C0 25 00 00 02 00 01 C0 01 C0 24 00 00 02 C0 22 03 01 00 42 01 04 00"},
        {u"IF(A1,B1:B3,C1)", 0, "44 00 00 00 C0 25 00 00 02 00 01 C0 01 C0 24 00 00 02 C0 42 03 01 00"},
        {u"SUM(INDEX(A1:B2,1,2))", 0, "25 00 00 01 00 00 C0 01 C0 1E 01 00 1E 02 00 22 03 1D 00 42 01 04 00"},
        {u"SUM(CHOOSE(1,A1,B1))", 0, "1E 01 00 24 00 00 00 C0 24 00 00 01 C0 22 03 64 00 42 01 04 00"},
        {u"ROUND(IF(A1,1,2),0)", 0, "44 00 00 00 C0 1E 01 00 1E 02 00 42 03 01 00 1E 00 00 41 1B 00"},
        {u"SUM(ABS(IF(A1,B1,C1)))", 0, "44 00 00 00 C0 24 00 00 01 C0 24 00 00 02 C0 42 03 01 00 41 18 00 42 01 04 00"},
        // Operators take values: their operands in a reference argument are of the value
        // class, of the array class inside an argument that takes an array.
        {u"SUM(A1:A5*B1:B5)", 0, "45 00 00 04 00 00 C0 00 C0 45 00 00 04 00 01 C0 01 C0 05 42 01 04 00"},
        {u"SUM((A1:A5),B1%)", 0, "25 00 00 04 00 00 C0 00 C0 15 44 00 00 01 C0 14 42 02 04 00"},
        {u"SUMPRODUCT(SUM(A1:A2*2))", 0, "65 00 00 01 00 00 C0 00 C0 1E 02 00 05 62 01 04 00 42 01 E4 00"},
        {u"SUM(A1:A2*2)", 0x60, "65 00 00 01 00 00 C0 00 C0 1E 02 00 05 62 01 04 00"},
    });
}

TEST(Encoder, TokenBytesSemicolonLocale) {
    test::LocaleGuard guard(u',', u';');
    RunCases({
        {u"SUM(1,5;2)", 0, "1F 00 00 00 00 00 00 F8 3F 1E 02 00 42 02 04 00"},
        {u"ROUND(A1;0)", 0, "44 00 00 00 C0 1E 00 00 41 1B 00"},
        {u"IF(A1;;2)", 0, "44 00 00 00 C0 16 1E 02 00 42 03 01 00"},
        {u"ROUND(1.5;0)", 0, "!Illegal number"},
        {u"SUM(1,2,3)", 0, "!Illegal number"},
    });
}

// An array constant is a ptgArray token (value class, array class in an argument that
// takes an array) whose values follow the tokens: columns and rows less one, then each
// value with its kind. Where the caller keeps no such data, it is refused.
TEST(Encoder, ArrayConstantsWriteTheirValuesAfterTheTokens) {
    FakeWorkbook wb;
    wb.encoder.AcceptArrays = true;
    EXPECT_EQ(wb.Encode(u"{1,-2;\"ab\",TRUE}"), "40 00 00 00 00 00 00 00");
    EXPECT_EQ(test::ToHex(wb.encoder.ArrayData().data(), wb.encoder.ArrayData().size()),
              "01 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 C0 02 02 00 01 61 00 62 00 "
              "04 01 00 00 00 00 00 00 00");
    EXPECT_EQ(wb.Encode(u"SUMPRODUCT({#N/A})"), "60 00 00 00 00 00 00 00 42 01 E4 00");
    // Where a reference is taken too (INDEX's first argument), as the application writes it.
    EXPECT_EQ(wb.Encode(u"INDEX({#N/A},1)"), "60 00 00 00 00 00 00 00 1E 01 00 42 02 1D 00");
    EXPECT_EQ(wb.Encode(u"ISNA({#N/A})"), "40 00 00 00 00 00 00 00 41 02 00");
    EXPECT_EQ(test::ToHex(wb.encoder.ArrayData().data(), wb.encoder.ArrayData().size()),
              "00 00 00 10 2A 00 00 00 00 00 00 00");
    for (const char16_t* bad : {u"{1,2", u"{1,2;3}", u"{A1}", u"{1,,2}", u"{{1}}", u"1}"})
        EXPECT_EQ(wb.Encode(bad).substr(0, 18), "!Error in formula ") << WideToUtf8(bad);
    wb.encoder.AcceptArrays = false;
    EXPECT_EQ(wb.Encode(u"SUM({1,2})"), "!Vector constants not supported.");
}

TEST(Encoder, RefusesMalformedFormulas) {
    RunCases({
        {u"1+", 0, "!Invalid symbol +"},
        {u"*2", 0, "!Invalid symbol *"},
        {u"A1+*2", 0, "!Invalid symbol *"},
        {u"SUM(A1", 0, "!Closing paranthese missing in function"},
        {u"SUM(A1,", 0, "!Closing paranthese missing in function"},
        {u"SUM(A1 B1)", 0, "!Invalid symbol B1"},
        {u"FOO(1)", 0, "!Invalid function name FOO"},
        {u"GET.CELL(1)", 0, "!Invalid function name GET.CELL"},
        {u"ROUND(1)", 0, "!Wrong number of arguments for function ROUND"},
        {u"MID(A1,1)", 0, "!Wrong number of arguments for function MID"},
        {u"IF(1,2,3,4)", 0, "!Wrong number of arguments for function IF"},
        {u"IF(1)", 0, "!Wrong number of arguments for function IF"},
        {u"VLOOKUP(1,A1:A5)", 0, "!Wrong number of arguments for function VLOOKUP"},
        {u"VLOOKUP(1,A1:B5,2,0,1)", 0, "!Wrong number of arguments for function VLOOKUP"},
        {u"MATCH(1,A1:A5,0,0)", 0, "!Wrong number of arguments for function MATCH"},
        {u"ROW(A1,A2)", 0, "!Wrong number of arguments for function ROW"},
        {u"1 2", 0, "!Invalid symbol 2"},
        {u"A1B", 0, "!Invalid symbol B"},
        {u"R1C1", 0, "!Invalid symbol C1"},
        {u"(1+2", 0, "!Missmatching parantheses"},
        {u"1+2)", 0, "!Missmatching parantheses"},
        {u"()", 0, "!Invalid symbol )"},
        {u"   ", 0, "!Empty formula"},
        {u"Sheet9!A1", 0, "!Unknown name SHEET9"},
        {u"Sheet1!Total", 0, "!Unknown name SHEET1"},
        {u"Nothing", 0, "!Unknown name NOTHING"},
        // columns past IV are refused as JA1 is, and rows past 65536
        {u"JA1", 0, "!Unknown name JA1"},
        {u"IW1", 0, "!Unknown name IW1"},
        {u"$IZ$9+1", 0, "!Invalid name "},
        {u"A65537", 0, "!Unknown name A65537"},
        {u"SUM(A1:IX3)", 0, "!Invalid symbol :IX3"},
        {u"SUM(A1:JA3)", 0, "!Invalid symbol :JA3"},
        {u"Sheet2!IW1", 0, "!Unknown name SHEET2"},
        {u"[Book1.xls]Sheet1!A1", 0, "!Unknown name Book1.xls"},
        {u"'[Book.xls]Sheet1:Sheet3'!A1", 0, "!Unknown name Book.xls"},
        {u"[Book.xls]Nothing", 0, "!Unknown name Book.xls"},
        {u"C:dir\\[Book.xls]Total", 0, "!Invalid symbol \\"},
        {u"\"abc", 0, "!Missing quote characther in string \"abc"},
        {u"1..5", 0, "!Illegal number"},
        {u"#NAME", 0, "!Invalid symbol #NAME"},
        {u"1E400", 0, "!Invalid constant 1E400"},
        {u"$x", 0, "!Invalid name "},
        {u"1!A1", 0, "!Illegal number"},
        {u"(1)!A1", 0, "!Invalid 3D name "},
        {u"'a/b'!A1", 0, "!Illegal character in string 'a/"},
        {u"[]A1", 0, "!Bad filename []"},
    });
}

TEST(Encoder, Limits) {
    FakeWorkbook wb;
    std::u16string s255(255, u'x'), s256(256, u'x');
    EXPECT_EQ(wb.Encode(u"\"" + s255 + u"\"").size(), (3 + 510) * 3 - 1);
    EXPECT_EQ(wb.Encode(u"\"" + s256 + u"\""),
              "!Error in formula \"" + std::string(256, 'x') + "\"\r\nStrings can have max 255 characthers");
    EXPECT_EQ(wb.Encode(std::u16string(63, u'-') + u"1").substr(0, 8), "1E 01 00");
    EXPECT_EQ(wb.Encode(std::u16string(64, u'-') + u"1"),
              "!Error in formula " + std::string(64, '-') + "1\r\nTo many unary operators");
    // Buffer: exactly full is accepted, one byte short overflows.
    EXPECT_EQ(wb.Encode(u"1+2", 0, 7), "1E 01 00 1E 02 00 03");
    EXPECT_EQ(wb.Encode(u"1+2", 0, 6), "!Formula buffer overflow.");
    // Nesting is bounded (no stack exhaustion from the host's text).
    std::u16string deep = std::u16string(300, u'(') + u"1" + std::u16string(300, u')');
    EXPECT_EQ(wb.Encode(deep).substr(0, 1), "!");
    std::u16string calls;
    for (int i = 0; i < 300; ++i) calls += u"ABS(";
    calls += u"1" + std::u16string(300, u')');
    EXPECT_EQ(wb.Encode(calls).substr(0, 1), "!");
}

// The count byte of a variable-count function keeps 7 bits: 127 arguments is the
// most a formula can give such a function in any file version.
TEST(Encoder, VariableCountFitsItsCountByte) {
    FakeWorkbook wb;
    auto sum = [](int n) {
        std::u16string f = u"SUM(1";
        for (int i = 1; i < n; ++i) f += u",1";
        return f + u")";
    };
    std::string ones;
    for (int i = 0; i < 127; ++i) ones += "1E 01 00 ";
    EXPECT_EQ(wb.Encode(sum(127)), ones + "42 7F 04 00");
    for (int n : {128, 130, 255, 256}) {
        EXPECT_EQ(wb.Encode(sum(n)), "!Error in formula " + WideToUtf8(sum(n)) +
                                         "\r\nWrong number of arguments for function SUM")
            << n;
    }
}

TEST(Encoder, CellFormulaFitsOneFormulaRecord) {
    FakeWorkbook wb;
    const int limit = MaxCellFormulaTokens(xvExcel97);
    EXPECT_EQ(limit, 8224 - 22);
    EXPECT_EQ(MaxCellFormulaTokens(xvExcel50), 2080 - 22);
    // "1" (3 bytes), k times "+1" (4 bytes each), r times "%" (1 byte each).
    auto formula = [](int bytes) {
        int k = (bytes - 3) / 4, r = (bytes - 3) % 4;
        std::u16string f = u"1";
        for (int i = 0; i < k; ++i) f += u"+1";
        return f + std::u16string(size_t(r), u'%');
    };
    std::vector<uint8_t> buffer(static_cast<size_t>(limit));
    EXPECT_EQ(wb.encoder.EncodeFormula(formula(limit), 0, buffer.data(), limit), limit);
    EXPECT_THROW(wb.encoder.EncodeFormula(formula(limit + 1), 0, buffer.data(), limit), Exception);
}

TEST(Encoder, ThreeDOperandsAskTheCallbacks) {
    FakeWorkbook wb;
    EXPECT_EQ(wb.Encode(u"Sheet2!B3+Sheet1!A1"), "5A 01 00 02 00 01 C0 5A 00 00 00 00 00 C0 03");
    EXPECT_EQ(wb.encoder.Last3DSheet, 0);
    ASSERT_EQ(wb.asked.size(), 2u);
    EXPECT_EQ(wb.asked[0], u"||SHEET2|B3|S");
    wb.Encode(u"1");
    EXPECT_EQ(wb.encoder.Last3DSheet, -1);
    wb.asked.clear();
    wb.Encode(u"'C:\\dir\\[Book.xls]Data'!A1:B2");
    ASSERT_EQ(wb.asked.size(), 1u);
    EXPECT_EQ(wb.asked[0], u"C:\\dir\\|Book.xls|Data|A1:B2|S");
    // Names of books and their sheets keep their case; a name of the book goes as written.
    wb.asked.clear();
    wb.Encode(u"'\\\\srv\\sh\\[Book.xls]My Data'!A1+[Book.xls]data!b2+c:\\Dir\\[Book.xls]Total");
    ASSERT_EQ(wb.asked.size(), 3u);
    EXPECT_EQ(wb.asked[0], u"\\\\srv\\sh\\|Book.xls|My Data|A1|S");
    EXPECT_EQ(wb.asked[1], u"|Book.xls|data|B2|S");
    EXPECT_EQ(wb.asked[2], u"c:\\Dir\\|Book.xls||TOTAL|N");
}

TEST(Encoder, TrueAndFalseWordsAreSettable) {
    FakeWorkbook wb;
    wb.encoder.SetTrueWord(u"istina");
    wb.encoder.SetFalseWord(u"laz");
    EXPECT_EQ(wb.Encode(u"Istina"), "1D 01");
    EXPECT_EQ(wb.Encode(u"LAZ"), "1D 00");
    EXPECT_EQ(wb.Encode(u"TRUE"), "!Error in formula TRUE\r\nUnknown name TRUE");
}

}  // namespace
}  // namespace xls
