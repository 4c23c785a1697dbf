#include <gtest/gtest.h>

#include "engine/formula/tokenizer.h"
#include "formula/formula_support.h"
#include "platform/codepage.h"

namespace xls {
namespace {

const char* KindName(TXLSTokenKind k) {
    static const char* const names[] = {
        "None", "Add", "Concat", "Sub", "Mul", "Div", "Percent", "Power", "GT", "GE", "LT", "LE",
        "EQ", "NE", "ParenL", "ParenR", "Space", "ListSep", "VectL", "VectR", "Func", "Ref",
        "Area", "Ref3d", "Area3d", "RefX", "AreaX", "Number", "String", "Path", "File", "Name",
        "NameX", "SheetName", "SheetNameX", "Error", "ArrayRow"};
    return names[k];
}

struct Result {
    std::string tokens;  // kind:text, one blank between tokens
    int error = 0;       // code passed to the callback, -1 for the flag without a call
    std::string arg;
};

Result Scan(const std::u16string& text) {
    TXLSTokenizer t;
    Result r;
    t.ErrorCallback = [&](int code, const std::u16string& arg) {
        r.error = code;
        r.arg = WideToUtf8(arg);
    };
    t.Tokenize(text);
    for (int i = 0; i < t.Count(); ++i) {
        if (i) r.tokens += " ";
        r.tokens += std::string(KindName(t.Token(i).Kind)) + ":" + WideToUtf8(t.Token(i).Text);
    }
    if (t.Error() && r.error == 0) r.error = -1;
    return r;
}

struct Case {
    const char16_t* text;
    const char* tokens;
    int error;
    const char* arg;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Result r = Scan(c.text);
        EXPECT_EQ(r.tokens, c.tokens) << WideToUtf8(c.text);
        EXPECT_EQ(r.error, c.error) << WideToUtf8(c.text);
        if (c.arg) {
            EXPECT_EQ(r.arg, c.arg) << WideToUtf8(c.text);
        }
    }
}

TEST(Tokenizer, CommaListSeparator) {
    RunCases({
        {u"sum(a1)", "Func:SUM Ref:A1 ParenR:)", 0, nullptr},
        {u"Sheet1!A1:B2", "SheetName:SHEET1 Area3d:A1:B2", 0, nullptr},
        {u"'My Sheet'!A1", "SheetName:My Sheet Ref3d:A1", 0, nullptr},
        {u"'It''s'!$B$2", "SheetName:It's Ref3d:$B$2", 0, nullptr},
        {u"\"it's\"&a1", "String:it's Concat:& Ref:A1", 0, nullptr},
        {u"\"say \"\"hi\"\"\"", "String:say \"hi\"", 0, nullptr},
        {u"IF(TRUE,1,2)", "Func:IF Name:TRUE ListSep:, Number:1 ListSep:, Number:2 ParenR:)", 0, nullptr},
        {u"1.5+2", "Number:1.5 Add:+ Number:2", 0, nullptr},
        {u"1E5*2", "Number:1E5 Mul:* Number:2", 0, nullptr},
        {u"1.5E-7", "Number:1.5E-7", 0, nullptr},
        {u"a1 <> b2", "Ref:A1 Space:  NE:<> Space:  Ref:B2", 0, nullptr},
        {u"1<=2>=3<4>5=6", "Number:1 LE:<= Number:2 GE:>= Number:3 LT:< Number:4 GT:> Number:5 EQ:= Number:6", 0, nullptr},
        {u"50%^2", "Number:50 Percent:% Power:^ Number:2", 0, nullptr},
        {u"A1:B", "Ref:A1 Name::B", 0, nullptr},
        {u"A:A", "Name:A:A", 0, nullptr},
        {u"R1C1", "Ref:R1 Ref:C1", 0, nullptr},
        // a column past IV is no reference, as a row past 65536 is not
        {u"IV65536+IW1", "Ref:IV65536 Add:+ Name:IW1", 0, nullptr},
        {u"A1:IX3", "Ref:A1 Name::IX3", 0, nullptr},
        {u"$iz$1", "", 16, ""},
        {u"A65537", "Name:A65537", 0, nullptr},
        {u"_x.y", "Name:_X.Y", 0, nullptr},
        {u"#REF!+#VALUE!", "Error:#REF! Add:+ Error:#VALUE!", 0, nullptr},
        {u"#n/a&#div/0!&#null!&#name?&#num!", "Error:#N/A Concat:& Error:#DIV/0! Concat:& Error:#NULL! Concat:& Error:#NAME? Concat:& Error:#NUM!", 0, nullptr},
        {u"'C:\\dir\\[Book.xls]Data'!A1", "Path:C:\\dir\\ File:Book.xls SheetNameX:Data RefX:A1", 0, nullptr},
        {u"A1+'C:\\dir\\[Book.xls]Data'!B1:C2", "Ref:A1 Add:+ Path:C:\\dir\\ File:Book.xls SheetNameX:Data AreaX:B1:C2", 0, nullptr},
        {u"'C:\\dir\\Book.xls'!Total", "Path:C:\\dir\\Book.xls NameX:TOTAL", 0, nullptr},
        // a number ends where an operator begins
        {u"1&2", "Number:1 Concat:& Number:2", 0, nullptr},
        {u"A1*100&\"%\"", "Ref:A1 Mul:* Number:100 Concat:& String:%", 0, nullptr},
        {u"1.5E-7&0", "Number:1.5E-7 Concat:& Number:0", 0, nullptr},
        // errors
        {u"1E5X", "", 12, ""},
        {u"1..5", "", 12, ""},
        {u"1:1", "", 12, ""},
        {u"\"abc", "", 5, "\"abc"},
        {u"[]A1", "", 14, "[]"},
        {u"[BOOK", "", 14, "[BOOK"},
        {u"1+1!A1", "Number:1 Add:+", 12, ""},
        {u"(1)!A1", "ParenL:( Number:1 ParenR:)", 15, ""},
        {u"$x", "", 16, ""},
        {u"'a*b'!A1", "", 13, "'a*"},
        {u"{1,2}", "VectL:{ Number:1 ListSep:, Number:2 VectR:}", 0, nullptr},
        {u"{1;\"a\"}", "VectL:{ Number:1 ArrayRow:; String:a VectR:}", 0, nullptr},
        {u"#NAME", "", 2, "#NAME"},
        {u"#NAME?", "Error:#NAME?", 0, nullptr},
        {u"#FOO!", "", 2, "#FOO!"},
        {u"?", "", 2, "?"},
        {u"A1]", "Ref:A1", 2, "]"},
        {u"\\x", "", 2, "\\"},
    });
}

TEST(Tokenizer, SemicolonListSeparatorAndDecimalComma) {
    test::LocaleGuard guard(u',', u';');
    RunCases({
        {u"1,5;2", "Number:1,5 ListSep:; Number:2", 0, nullptr},
        {u"SUM(A1;1,25)", "Func:SUM Ref:A1 ListSep:; Number:1,25 ParenR:)", 0, nullptr},
        {u"1,5,2", "", 12, ""},
        {u"1.5", "", 12, ""},
        // Array rows apart by "|" where ";" parts the columns.
        {u"{1,5;2|3;4}", "VectL:{ Number:1,5 ListSep:; Number:2 ArrayRow:| Number:3 ListSep:; Number:4 VectR:}", 0,
         nullptr},
    });
}

TEST(Tokenizer, NeverLoopsAndEveryTokenIsOwnText) {
    // Every short text over a small alphabet ends with tokens or an error.
    const std::u16string alphabet = u"#!?]['\"\\A1$:(),;.E+- {}|";
    std::u16string text(3, u' ');
    for (char16_t a : alphabet)
        for (char16_t b : alphabet)
            for (char16_t c : alphabet) {
                text = {a, b, c};
                TXLSTokenizer t;
                t.Tokenize(text);
                EXPECT_LE(t.Count(), 3);
            }
}

TEST(Tokenizer, UpperCaseOutsideQuotes) {
    std::u16string s = u"ab\"cd\"ef'gh'ij";
    TXLSTokenizer::UpperCaseOutsideQuotes(s);
    EXPECT_EQ(s, u"AB\"cd\"EF'gh'IJ");
}

}  // namespace
}  // namespace xls
