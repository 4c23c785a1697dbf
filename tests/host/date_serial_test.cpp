// Host dates and times to serial numbers and back, in both date systems.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/test_common.h"
#include "host/date_serial.h"
#include "platform/exception.h"
#include "platform/locale_settings.h"

namespace xls {
namespace {

using testcommon::MessageOf;

TEST(DateSerial, DatesAreDaysFrom1899_12_30OrFrom1904_01_01) {
    struct Case {
        HostDateTime date;
        double serial1900;
    };
    // Serial numbers as Python's proleptic Gregorian date arithmetic gives them.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0},           {{1900, 3, 1, 0, 0, 0}, 61},
        {{1904, 1, 1, 0, 0, 0}, 1462},          {{1970, 1, 1, 0, 0, 0}, 25569},
        {{2000, 2, 29, 0, 0, 0}, 36585},        {{2000, 2, 29, 12, 0, 0}, 36585.5},
        {{2024, 12, 31, 23, 59, 59}, 45657 + 86399.0 / 86400}, {{9999, 12, 31, 0, 0, 0}, 2958465},
        {{1, 1, 1, 0, 0, 0}, -693593},          {{1899, 12, 29, 6, 0, 0}, -0.75},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeHostDateTime(c.date, false), c.serial1900) << c.date.Year << "-" << c.date.Month;
        EXPECT_DOUBLE_EQ(EncodeHostDateTime(c.date, true), c.serial1900 - 1462) << c.date.Year;
        for (bool date1904 : {false, true}) {
            HostDateTime back = DecodeHostDateTime(EncodeHostDateTime(c.date, date1904), date1904);
            EXPECT_EQ(back.Year, c.date.Year);
            EXPECT_EQ(back.Month, c.date.Month);
            EXPECT_EQ(back.Day, c.date.Day);
            EXPECT_EQ(back.Hour, c.date.Hour);
            EXPECT_EQ(back.Minute, c.date.Minute);
            EXPECT_EQ(back.Second, c.date.Second);
        }
    }
    EXPECT_DOUBLE_EQ(EncodeHostTime(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeHostTime(0, 0, 1), 1.0 / 86400);
}

TEST(DateSerial, ReadingRoundsToTheMillisecondAndDropsIt) {
    HostDateTime t = DecodeHostDateTime(0.99999999, false);  // 86,399,999.1 ms
    EXPECT_EQ(t.Year, 1899);
    EXPECT_EQ(t.Day, 30);
    EXPECT_EQ(t.Hour, 23);
    EXPECT_EQ(t.Minute, 59);
    EXPECT_EQ(t.Second, 59);
    t = DecodeHostDateTime(0.999999999999, false);  // rounds up into the next day
    EXPECT_EQ(t.Day, 31);
    EXPECT_EQ(t.Hour, 0);
    // Serial 0 of a 1904 workbook is its base date.
    t = DecodeHostDateTime(0, true);
    EXPECT_EQ(t.Year, 1904);
    EXPECT_EQ(t.Month, 1);
    EXPECT_EQ(t.Day, 1);
}

TEST(DateSerial, InvalidFieldsAreRefusedWithTheLocaleSeparators) {
    EXPECT_EQ(MessageOf([] { EncodeHostDateTime({2001, 2, 29, 0, 0, 0}, false); }),
              "''2001/2/29 0:0:0.0'' is not a valid date and time");
    const HostDateTime bad[] = {{0, 1, 1, 0, 0, 0},    {10000, 1, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
                                {2000, 13, 1, 0, 0, 0}, {2000, 4, 31, 0, 0, 0}, {1900, 2, 29, 0, 0, 0},
                                {2000, 1, 0, 0, 0, 0},  {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0},
                                {2000, 1, 1, 0, 0, 60}};
    for (const HostDateTime& d : bad)
        EXPECT_NE(MessageOf([&] { EncodeHostDateTime(d, false); }).find("is not a valid date and time"),
                  std::string::npos)
            << d.Year << "-" << d.Month << "-" << d.Day;
    EXPECT_EQ(MessageOf([] { EncodeHostTime(25, 0, 0); }), "''1899/12/30 25:0:0.0'' is not a valid date and time");
    LocaleSettings german;
    german.DateSeparator = u'.';
    german.DecimalSeparator = u',';
    SetLocale(german);
    EXPECT_EQ(MessageOf([] { EncodeHostDateTime({2001, 2, 29, 7, 5, 3}, false); }),
              "''2001.2.29 7:5:3,0'' is not a valid date and time");
    ResetLocale();
}

TEST(DateSerial, ValuesThatAreNoDateAreRefused) {
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466, -693594};
    for (double v : bad) EXPECT_THROW(DecodeHostDateTime(v, false), Exception) << v;
    EXPECT_THROW(DecodeHostDateTime(2958466 - 1462, true), Exception);
    EXPECT_NO_THROW(DecodeHostDateTime(2958465.99999, false));
    EXPECT_NO_THROW(DecodeHostDateTime(-693593, false));
    EXPECT_EQ(MessageOf([] { DecodeHostDateTime(1e300, false); }),
              "Cell value 1e+300 is not a date and time between the years 1 and 9999");
}

}  // namespace
}  // namespace xls
