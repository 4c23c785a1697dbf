#pragma once
// Dates and times of the host's records as the serial numbers that cells hold: whole
// days counted from the workbook's base date plus the fraction of the day. The 1900
// date system counts from 1899-12-30 (day 0), the 1904 system from 1904-01-01, 1462
// days later. Serial numbers are linear both ways, before the base date too.
#include <cstdint>

namespace xls {

inline constexpr int32_t kDate1904Offset = 1462;

struct HostDateTime {
    int32_t Year = 0;
    int32_t Month = 0;
    int32_t Day = 0;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
};

// The serial number of a date and time in the workbook's date system. Valid are year
// 1 to 9999, month 1 to 12, day 1 to the month's length, hour 0 to 23, minute and second
// 0 to 59; anything else raises "''%s'' is not a valid date and time" with the fields
// joined by the locale's separators.
double EncodeHostDateTime(const HostDateTime& value, bool date1904);

// The serial number of a time of day alone (the fraction of a day, the same in both
// date systems); invalid fields raise as above, with the date 1899-12-30.
double EncodeHostTime(int32_t hour, int32_t minute, int32_t second);

// The date and time of a serial number of the workbook's date system, rounded to the
// millisecond, whose part is then dropped. A value that is not a finite number or lies
// outside 0001-01-01 to 9999-12-31 raises instead of giving a wrong date.
HostDateTime DecodeHostDateTime(double serial, bool date1904);

// The date and time of an automation date value (days from 1899-12-30, the fraction the
// time of day): rounded to the millisecond, whose part is then dropped. A negative value
// counts its whole days back from day 0 and its fraction forward from that day's
// midnight (-1.25 is 1899-12-29 06:00). A date before 0001-01-01 gives year, month and day
// 0; a value that is not a finite number, lies after 9999-12-31 or so far before the
// year 1 that it has no milliseconds any more raises.
HostDateTime DecodeOleDateTime(double value);

}  // namespace xls
