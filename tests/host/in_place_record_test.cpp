/*
 * Checks InPlaceRecord, a record the host passes as a pointer and a size minus one, against a
 * fixed layout size. When the passed size covers the layout, reads and writes go straight to the
 * host bytes; when it is shorter or the pointer is null, the record works on a zeroed copy holding
 * the passed bytes, and only Commit sends those passed bytes back. Every field access is checked
 * against the layout, never against the passed size. The text tests tie AsciiTextIn to TextIn and
 * show Latin1TextOut converting through the current ANSI code page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "host/in_place_record.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

TEST(InPlaceRecord, AWholeRecordIsReadAndWrittenWhereItLies) {
    // A size beyond the host's 40 bytes still touches only the 16 of the layout.
    for (int32_t sizeMinus1 : {39, 15, INT32_MAX}) {
        std::vector<uint8_t> host(40);
        for (size_t i = 0; i < host.size(); ++i) host[i] = uint8_t(i + 1);
        InPlaceRecord r(host.data(), sizeMinus1, 16);
        // The size is widened before adding 1, so INT32_MAX gives 2147483648 and does not
        // overflow.
        EXPECT_EQ(r.PassedSize(), int64_t(sizeMinus1) + 1);
        // Host bytes 3, 4, 5, 6 lie at offsets 2..5 and are read little-endian.
        EXPECT_EQ(r.Int32(2), 0x06050403);
        r.SetDouble(8, -2.5);
        EXPECT_EQ(r.Double(8), -2.5);
        // -2.5 is 0xC004000000000000 as a double, so stored little-endian at offsets 8..15 its top
        // byte 0xC0 lands at offset 15.
        EXPECT_EQ(host[15], 0xC0);  // at once, with no commit
        EXPECT_EQ(host[16], 17);
        EXPECT_THROW(r.Int32(14), Exception);  // a field outside the layout is refused
        EXPECT_THROW(r.SetByte(16, 0), Exception);
        r.Commit();
        // Commit leaves every byte past the layout as it was, even when the passed size claims far
        // more.
        for (size_t i = 16; i < host.size(); ++i) EXPECT_EQ(host[i], i + 1) << sizeMinus1 << " " << i;
    }
}

TEST(InPlaceRecord, AShortRecordIsACopyThatGoesBackOnCommit) {
    struct Case {
        int32_t sizeMinus1;
        bool null;
        size_t passed;
    };
    // A size minus one of -1 or INT32_MIN passes nothing, as does a null pointer whatever the
    // size; 9 passes 10 of the 16 layout bytes.
    const Case cases[] = {{9, false, 10}, {0, false, 1}, {-1, false, 0}, {INT32_MIN, false, 0}, {15, true, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> host(20);
        for (size_t i = 0; i < host.size(); ++i) host[i] = uint8_t(i + 1);
        const std::vector<uint8_t> before = host;
        InPlaceRecord r(c.null ? nullptr : host.data(), c.sizeMinus1, 16);
        // The copy holds the passed bytes and zero after them.
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(r.Byte(i), i < c.passed ? host[i] : 0) << c.sizeMinus1 << " " << i;
        for (size_t i = 0; i < 16; ++i) r.SetByte(i, uint8_t(0x40 + i));
        EXPECT_EQ(host, before);  // nothing reaches the host before the commit
        r.Commit();
        // Only the passed bytes take the new values; with 10 passed, host bytes 10..19 keep
        // 11..20.
        for (size_t i = 0; i < host.size(); ++i)
            EXPECT_EQ(host[i], i < c.passed ? 0x40 + i : i + 1) << c.sizeMinus1 << " " << i;
    }
}

// AsciiTextIn returns true and sets its output to exactly TextIn's text when every byte is below
// 0x80; otherwise it returns false and leaves the output untouched.
TEST(InPlaceRecord, AsciiTextInIsTextInWhenThatIsAllAscii) {
    // Texts of every length in a 24-byte array, with a NUL, a byte beyond ASCII or both at
    // every place, under counts that cut them anywhere and records that pass part of them.
    using namespace std::string_literals;
    // Each entry is laid over the text at every position: a byte of 0x80 or above, a NUL, or both
    // in either order.
    const std::string stopsAt[] = {""s, "\x80"s, "\0"s, "\xE8\0"s, "\0\xE8"s, "a\xC0"s};
    for (int32_t sizeMinus1 : {29, 17, 5}) {
        for (size_t length = 0; length <= 24; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                for (const std::string& stops : stopsAt) {
                    std::vector<uint8_t> host(30, 0);
                    for (size_t i = 0; i < length; ++i) host[6 + i] = uint8_t('a' + i);
                    for (size_t i = 0; i < stops.size() && at + i < length; ++i) host[6 + at + i] = uint8_t(stops[i]);
                    for (int32_t count : {-1, 0, 3, 8, int32_t(length), 100}) {
                        // The count is stored little-endian at offset 2, so -1 becomes FF FF FF
                        // FF.
                        for (int i = 0; i < 4; ++i) host[2 + i] = uint8_t(uint32_t(count) >> (8 * i));
                        InPlaceRecord r(host.data(), sizeMinus1, 30);
                        const std::string_view text = r.TextIn(2, 6, 24);
                        const bool textIsAscii =
                            std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
                        std::string_view ascii = "unset";
                        EXPECT_EQ(r.AsciiTextIn(2, 6, 24, ascii), textIsAscii)
                            << sizeMinus1 << " " << length << " " << at << " " << count;
                        EXPECT_EQ(ascii, textIsAscii ? text : "unset")
                            << sizeMinus1 << " " << length << " " << at << " " << count;
                    }
                }
            }
        }
    }
}

TEST(InPlaceRecord, Latin1TextOutIsCutToTheArrayAndConvertsToTheCodePage) {
    const int saved = AnsiCodePage();
    struct Case {
        std::string text;
        int codePage;
        std::string out;  // the array's bytes after the call
    };
    // Under 1252 the byte 0x80 turns into '?'; under 1250 the second byte does as well. Nine bytes
    // are cut to seven plus the NUL of the 8-byte array.
    const Case cases[] = {
        {"\xE9\xC5\x80", 1252, std::string("\xE9\xC5?\0xxxx", 8)},
        {"\xE9\xC5\x80", 1250, std::string("\xE9??\0xxxx", 8)},
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", 1250, std::string("\xE9\xE9\xE9\xE9\xE9\xE9\xE9\0", 8)},
    };
    for (const Case& c : cases) {
        SetAnsiCodePage(c.codePage);
        std::vector<uint8_t> host(16, 'x');
        InPlaceRecord r(host.data(), 13, 14);
        r.Latin1TextOut(2, 6, 8, c.text);
        // The count written is the text's length capped at 7, the array's 8 bytes less the NUL.
        EXPECT_EQ(r.Int32(2), int32_t(std::min<size_t>(c.text.size(), 7))) << c.text;
        EXPECT_EQ(std::string(host.begin() + 6, host.begin() + 14), c.out) << c.text;
        // Byte 14, just past the 14-byte layout, is never touched.
        EXPECT_EQ(host[14], 'x');
    }
    // The code page is shared state, so the one saved at the start is put back for later tests.
    SetAnsiCodePage(saved);
}

}  // namespace
}  // namespace xls
