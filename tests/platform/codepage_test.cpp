#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

struct CodePageGuard {
    int saved = AnsiCodePage();
    ~CodePageGuard() { SetAnsiCodePage(saved); }
};

TEST(CodePage, RoundTripsEveryByteOfBothCodePages) {
    for (int cp : {1252, 1250}) {
        std::string all;
        for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
        EXPECT_EQ(WideToAnsi(AnsiToWide(all, cp), cp), all) << cp;
    }
}

TEST(CodePage, LettersOutsideLatin1) {
    CodePageGuard guard;
    EXPECT_EQ(AnsiToWide("\x80", 1252), u"\u20AC");
    EXPECT_EQ(AnsiToWide("\x9A\xE8", 1250), u"\u0161\u010D");  // š č
    EXPECT_EQ(WideToAnsi(u"\u0161\u010D\u20AC", 1250), "\x9A\xE8\x80");
    EXPECT_EQ(WideToAnsi(u"\u010D", 1252), "?");  // no byte for č in 1252
    SetAnsiCodePage(1250);
    EXPECT_EQ(AnsiToWide("\xE8"), u"\u010D");
    EXPECT_THROW(SetAnsiCodePage(437), Exception);
}

TEST(CodePage, AsciiSpanStopsAtTheFirstNulOrByteWithItsHighBitSet) {
    EXPECT_EQ(AsciiSpan("", 0), 0u);
    for (size_t size : {1, 7, 8, 9, 15, 16, 17, 40}) {
        const std::string ascii(size, 'a');
        EXPECT_EQ(AsciiSpan(ascii.data(), size), size) << size;
        // Every place of the first stop, within and across the eight-byte words, with a
        // byte that stops too after it and the bytes beyond ASCII's ends around it.
        for (char stop : {'\0', '\x80', '\xFF'}) {
            for (size_t at = 0; at < size; ++at) {
                std::string text = ascii;
                text[at] = stop;
                if (at > 0) text[at - 1] = '\x7F';
                if (at + 1 < size) text[at + 1] = '\x01';
                if (at + 2 < size) text[size - 1] = stop == '\0' ? '\x80' : '\0';
                EXPECT_EQ(AsciiSpan(text.data(), size), at) << size << " " << at << " " << int(stop);
            }
        }
    }
}

TEST(CodePage, Latin1TextConvertsAsItsUtf16Would) {
    CodePageGuard guard;
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // 0 is the current code page; 437 is unknown and taken as 1252.
    for (int current : {1252, 1250}) {
        SetAnsiCodePage(current);
        for (int cp : {0, 1250, 1251, 1252, 1253, 1257, 1258, 10000, 437}) {
            std::string out(all.size(), '\xEE');
            Latin1ToAnsi(all, out.data(), cp);
            EXPECT_EQ(out, WideToAnsi(Latin1ToWide(all), cp)) << current << " " << cp;
        }
    }
    std::string out(2, '\xEE');
    Latin1ToAnsi("\xE9\xC5", out.data(), 1250);  // é is in code page 1250, Å is not
    EXPECT_EQ(out, "\xE9?");
    // Texts of every size around the eight-byte words, ASCII and with a letter beyond it
    // at every place: each converted, and nothing written past its end.
    for (size_t size = 0; size <= 25; ++size) {
        for (size_t at = 0; at <= size; ++at) {
            std::string text(size, 'a');
            for (size_t i = 0; i < size; ++i) text[i] = char('a' + i);
            std::string expected = text;
            if (at < size) {
                text[at] = '\xC5';
                expected[at] = '?';
            }
            std::string converted(size + 8, '\xEE');
            Latin1ToAnsi(text, converted.data(), 1250);
            EXPECT_EQ(converted, expected + std::string(8, '\xEE')) << size << " " << at;
        }
    }
}

TEST(CodePage, Utf8AndCase) {
    std::u16string text = u"Ab\u0161\u20AC\U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideUpper(u"ab\u0161\u00E9"), u"AB\u0160\u00C9");
    EXPECT_TRUE(WideSameText(u"Sheet\u010D", u"SHEET\u010C"));
    EXPECT_LT(WideCompareText(u"abc", u"ABD"), 0);
    EXPECT_EQ(Latin1ToWide("\xE9"), u"\u00E9");
}

TEST(Exception, ListIndexMessage) {
    try {
        CheckListIndex(3, 3);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
}

}  // namespace
}  // namespace xls
