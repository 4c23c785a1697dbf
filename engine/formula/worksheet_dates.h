#pragma once
// Date serials of the 1900 system (with its leap day 1900-02-29, serial 60) and of the
// 1904 system, and values shown in number formats.
#include <string>

namespace xls::wsf {

// The serial of a date (month and day may run over, as DATE takes them); false outside
// the years the system holds.
bool SerialOfDate(double year, double month, double day, bool date1904, double& serial);
// The date of a serial's whole days; false for a negative serial.
bool DateOfSerial(double serial, bool date1904, int& year, int& month, int& day);
// 0 Sunday .. 6 Saturday.
int WeekdayOfSerial(double serial, bool date1904);
// A number shown in a number format ("0.00", "#,##0", "0%", "yyyy-mm-dd", "h:mm AM/PM",
// text in quotes); false for a format it can not show.
bool FormatNumberText(double x, const std::u16string& format, bool date1904, std::u16string& out);

}  // namespace xls::wsf
