#pragma once
// The date and time fields of the cell records: 14 Day, 15 Month, 16 Year (16-bit); the
// time fields from an offset: Second, Minute, Hour, after a spare byte that is read as
// nothing and written as 0.
#include <cstddef>

#include "host/date_serial.h"
#include "host/host_record.h"

namespace xls {

// The date of the fields at 14 (the time 0).
HostDateTime DateIn(const HostRecord& r);
void DateOut(HostRecord& r, const HostDateTime& v);
// The time of v into the fields from `at`, the spare byte before them set to 0.
void TimeOut(HostRecord& r, size_t at, const HostDateTime& v);

}  // namespace xls
