#pragma once
// The date and time fields of the cell records: 14 Day, 15 Month, 16 Year (16-bit); the
// time fields from an offset: Second, Minute, Hour, after a spare byte that is read as
// nothing and written as 0. For a HostRecord or an InPlaceRecord.
#include <cstddef>
#include <cstdint>

#include "host/date_serial.h"

namespace xls {

// The date of the fields at 14 (the time 0).
template <class Record>
HostDateTime DateIn(const Record& r) {
    return {r.Word(16), r.Byte(15), r.Byte(14), 0, 0, 0};
}

template <class Record>
void DateOut(Record& r, const HostDateTime& v) {
    r.SetByte(14, uint8_t(v.Day));
    r.SetByte(15, uint8_t(v.Month));
    r.SetWord(16, uint16_t(v.Year));
}

// The time of v into the fields from `at`, the spare byte before them set to 0.
template <class Record>
void TimeOut(Record& r, size_t at, const HostDateTime& v) {
    r.SetByte(at - 1, 0);
    r.SetByte(at, uint8_t(v.Second));
    r.SetByte(at + 1, uint8_t(v.Minute));
    r.SetByte(at + 2, uint8_t(v.Hour));
}

}  // namespace xls
