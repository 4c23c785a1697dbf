#pragma once
// The machine's clock in its own time zone, as the spreadsheet application's NOW reads it.

namespace xls {

struct TLocalTime {
    int Year = 0, Month = 0, Day = 0;  // month 1-12, day 1-31
    double Seconds = 0;                // since the day's midnight, with the milliseconds
};

TLocalTime LocalNow();

}  // namespace xls
