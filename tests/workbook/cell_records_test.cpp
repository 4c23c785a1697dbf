#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/workbook/cell_records.h"
#include "engine/biff/stream.h"
#include "engine/biff/xls_stream.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

TEST(EncodeRK, KnownValues) {
    struct Case {
        double value;
        uint32_t rk;
    } cases[] = {
        {1.0, 0x3FF00000}, {2.0, 0x40000000}, {3.0, 0x40080000}, {0.5, 0x3FE00000},
        {-1.0, 0xBFF00000}, {1.23, 0x405EC001}, {1000001.0, 0x003D0906}, {12345.67, 0x004B5A1F},
        {0.0, 0x00000000},
    };
    for (const Case& c : cases) {
        uint32_t rk = 0;
        ASSERT_TRUE(EncodeRK(c.value, rk)) << c.value;
        EXPECT_EQ(rk, c.rk) << c.value;
        EXPECT_EQ(Bits(DecodeRK(rk)), Bits(c.value)) << c.value;
    }
}

// A form is used only when it decodes to the very same number; the rest become NUMBER.
TEST(EncodeRK, RefusesWhatWouldNotComeBackExactly) {
    const double refused[] = {
        1.0e10,                      // too large for 30 bits, too many mantissa bits
        58459.200000000004,          // x 100 is integral, but / 100 gives 58459.2
        -14413.039999999999,
        std::nextafter(1.23, 2.0),   // one ulp above 1.23
        0.1 + 0.2,
    };
    for (double v : refused) {
        uint32_t rk = 0;
        EXPECT_FALSE(EncodeRK(v, rk)) << v;
    }
    // Whatever is taken decodes back bit for bit, the sign of zero included.
    for (double v : {-0.0, 536870911.0, -536870912.0, 0.01, 123456.78, 1e-300, 65535.0}) {
        uint32_t rk = 0;
        if (EncodeRK(v, rk)) {
            EXPECT_EQ(Bits(DecodeRK(rk)), Bits(v)) << v;
        }
    }
}

// The run's record, built in place in the buffer.
std::vector<uint8_t> Flushed(TRKRun& run, const uint8_t* place) {
    const size_t n = run.Flush();
    return std::vector<uint8_t>(place, place + n);
}

TEST(RKRun, AdjacentNumbersMakeOneMULRK) {
    TRKRun run;
    uint8_t place[TRKRun::kMaxBytes];
    uint32_t rk;
    for (int col = 0; col < 3; ++col) {
        ASSERT_TRUE(EncodeRK(col + 1.0, rk));
        ASSERT_TRUE(run.Add(col == 0 ? place : nullptr, 4, col, 15, rk));
    }
    std::vector<uint8_t> b = Flushed(run, place);
    ASSERT_EQ(b.size(), 4u + 24u);
    EXPECT_EQ(b[0] | b[1] << 8, 0x00BD);
    EXPECT_EQ(b[2] | b[3] << 8, 24);
    EXPECT_EQ(b[4], 4);    // row
    EXPECT_EQ(b[6], 0);    // first column
    EXPECT_EQ(b[26], 2);   // last column
    EXPECT_EQ(b[8], 15);   // XF of the first pair
    EXPECT_EQ(b[12], 0xF0);
    EXPECT_EQ(b[13], 0x3F);
    EXPECT_TRUE(run.Empty());
}

TEST(RKRun, SingleNumberIsRKAndGapsEndTheRun) {
    TRKRun run;
    uint8_t place[TRKRun::kMaxBytes];
    ASSERT_TRUE(run.Add(place, 0, 3, 21, 0x3FF00000));
    EXPECT_FALSE(run.Add(nullptr, 0, 5, 21, 0x3FF00000));  // column 4 is missing
    EXPECT_FALSE(run.Add(nullptr, 1, 4, 21, 0x3FF00000));  // another row
    std::vector<uint8_t> b = Flushed(run, place);
    ASSERT_EQ(b.size(), 14u);
    EXPECT_EQ(b[0] | b[1] << 8, 0x027E);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[6], 3);
    EXPECT_TRUE(Flushed(run, place).empty());
}

TEST(RKRun, OverflowIsRefused) {
    TRKRun run;
    uint8_t place[TRKRun::kMaxBytes];
    for (int col = 0; col < 256; ++col) ASSERT_TRUE(run.Add(place, 0, col, 15, 2));
    EXPECT_THROW(
        {
            try {
                run.Add(place, 0, 256, 15, 2);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "RK Cache overflow");
                throw;
            }
        },
        Exception);
}

// 8-bit text of older files is in the code page their CODEPAGE record names.
TEST(TextCodePage, NamesTheSinglePageOfTheRecord) {
    EXPECT_EQ(TextCodePage(1253), 1253);
    EXPECT_EQ(TextCodePage(1251), 1251);
    EXPECT_EQ(TextCodePage(0x8000), 10000);  // Mac Roman
    EXPECT_EQ(TextCodePage(0x8001), 1252);
    EXPECT_EQ(TextCodePage(1200), 0);         // UTF-16: no 8-bit page
    EXPECT_EQ(TextCodePage(15642), 0);
    EXPECT_EQ(AnsiToWide("\xC1\xE8", TextCodePage(1253)), u"\u0391\u03B8");
    EXPECT_EQ(AnsiToWide("\xC0\xFF", TextCodePage(1251)), u"\u0410\u044F");
    EXPECT_EQ(WideToAnsi(u"\u0391\u03B8", 1253), "\xC1\xE8");
    EXPECT_EQ(AnsiToWide("\x80", TextCodePage(0x8000)), u"\u00C4");
}

}  // namespace
}  // namespace xls
