#include <gtest/gtest.h>

#include <vector>

#include "host/host_record.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

TEST(HostRecord, CopiesAtMostTheLayoutAndNothingForNoRecord) {
    struct Case {
        int32_t sizeMinus1;
        bool null;
        size_t copied;
    };
    // Host buffer of 40 bytes holding 1, 2, 3, ...; layout of 16 bytes.
    const Case cases[] = {
        {39, false, 16}, {15, false, 16}, {9, false, 10}, {0, false, 1}, {-1, false, 0}, {-7, false, 0},
        {INT32_MIN, false, 0}, {15, true, 0},
    };
    std::vector<uint8_t> host(40);
    for (size_t i = 0; i < host.size(); ++i) host[i] = uint8_t(i + 1);
    for (const Case& c : cases) {
        HostRecord r(c.null ? nullptr : host.data(), c.sizeMinus1, 16);
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(r.Byte(i), i < c.copied ? host[i] : 0) << c.sizeMinus1 << " " << i;
    }
}

TEST(HostRecord, WritesBackNoMoreThanPassedOrLaidOut) {
    struct Case {
        int32_t sizeMinus1;
        size_t written;
    };
    // A size far beyond the host's 40 bytes still touches only the 16 of the layout.
    for (Case c : {Case{39, 16}, Case{15, 16}, Case{5, 6}, Case{-1, 0}, Case{INT32_MAX, 16}}) {
        std::vector<uint8_t> host(40, 0xEE);
        HostRecord r(host.data(), c.sizeMinus1, 16);
        for (size_t i = 0; i < 16; ++i) r.SetByte(i, uint8_t(0x10 + i));
        r.WriteBack(host.data());
        for (size_t i = 0; i < host.size(); ++i)
            EXPECT_EQ(host[i], i < c.written ? 0x10 + i : 0xEE) << c.sizeMinus1 << " " << i;
    }
    HostRecord none(nullptr, 15, 16);
    std::vector<uint8_t> host(16, 0xEE);
    none.WriteBack(host.data());
    EXPECT_EQ(host, std::vector<uint8_t>(16, 0xEE));
}

TEST(HostRecord, LargeRecordsWriteBackOnlyTheBytesSet) {
    // A 32 KiB text record: fields beyond the copied head are read where they are used,
    // and only the bytes set go back, never past the size passed.
    for (int32_t sizeMinus1 : {32784, 20000, 40}) {
        std::vector<uint8_t> host(40000, 0xEE);
        host[30000] = 'a';
        HostRecord r(host.data(), sizeMinus1, 32785);
        EXPECT_EQ(r.Byte(30000), sizeMinus1 >= 30000 ? 'a' : 0) << sizeMinus1;
        EXPECT_EQ(r.Byte(32784), sizeMinus1 >= 32784 ? 0xEE : 0) << sizeMinus1;
        r.TextOut(14, 18, 32767, "abc");
        r.SetByte(25000, 7);
        EXPECT_EQ(r.Byte(22), 0xEE);  // after the NUL, as passed
        r.WriteBack(host.data());
        for (size_t i = 0; i < host.size(); ++i) {
            uint8_t expected = 0xEE;
            if (i >= 14 && i < 18) expected = i == 14 ? 3 : 0;
            if (i >= 18 && i < 22) expected = uint8_t("abc"[i - 18]);
            if (i == 25000 && int64_t(i) <= sizeMinus1) expected = 7;
            if (i == 30000) expected = 'a';
            ASSERT_EQ(host[i], expected) << sizeMinus1 << " " << i;
        }
    }
    // A text whose array has no NUL within the count is cut to the count; past the head too.
    std::vector<uint8_t> host(32785, 'x');
    host[2] = 0x10, host[3] = 0x27, host[4] = 0, host[5] = 0;  // count 10000
    HostRecord r(host.data(), 32784, 32785);
    EXPECT_EQ(r.TextIn(2, 6, 32767), std::string(10000, 'x'));
    host[6 + 700] = 0;
    HostRecord cut(host.data(), 32784, 32785);
    EXPECT_EQ(cut.TextIn(2, 6, 32767), std::string(700, 'x'));
}

TEST(HostRecord, ReadsAndWritesLittleEndianFields) {
    const uint8_t bytes[] = {0, 0, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    HostRecord r(bytes, sizeof bytes - 1, sizeof bytes);
    EXPECT_EQ(r.Int32(2), 0x12345678);
    EXPECT_EQ(r.Int16(6), -2);
    EXPECT_EQ(r.Word(6), 0xFFFE);
    EXPECT_EQ(r.Double(8), 1.0);
    r.SetInt32(2, -2);
    EXPECT_EQ(r.Word(2), 0xFFFE);
    EXPECT_EQ(r.Word(4), 0xFFFF);
    r.SetDouble(8, -2.5);
    EXPECT_EQ(r.Double(8), -2.5);
    EXPECT_THROW(r.Int32(14), Exception);  // a field outside the layout is refused
}

TEST(HostRecord, TextInReadsTheCopyWhereTheExportSetBytes) {
    // A byte set in the array before the text is read is part of it, and the rest of the
    // array as the host passed it.
    std::vector<uint8_t> host = {0, 0, 8, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 'g', 'h'};
    for (int32_t sizeMinus1 : {13, 9}) {
        HostRecord r(host.data(), sizeMinus1, 14);
        r.SetByte(7, 'B');
        EXPECT_EQ(r.TextIn(2, 6, 8), sizeMinus1 == 13 ? "aBcde" : "aBcd") << sizeMinus1;
    }
}

TEST(HostRecord, WideTextInUsesTheCurrentAnsiCodePage) {
    const char host[] = "\0\0\x02\0\0\0\xE8\x9A";
    HostRecord r(host, 7, 8);
    EXPECT_EQ(r.WideTextIn(2, 6, 2), u"\u00E8\u0161");
    SetAnsiCodePage(1250);
    EXPECT_EQ(r.WideTextIn(2, 6, 2), u"\u010D\u0161");
    SetAnsiCodePage(1252);
}

}  // namespace
}  // namespace xls
