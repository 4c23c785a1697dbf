/*
 * Non-template HostRecord overloads of the header's date and time routines, using the same
 * offsets.
 */
#include "host/record_dates.h"

namespace xls {

HostDateTime DateIn(const HostRecord& r) { return {r.Word(16), r.Byte(15), r.Byte(14), 0, 0, 0}; }

void DateOut(HostRecord& r, const HostDateTime& v) {
    r.SetByte(14, uint8_t(v.Day));
    r.SetByte(15, uint8_t(v.Month));
    r.SetWord(16, uint16_t(v.Year));
}

void TimeOut(HostRecord& r, size_t at, const HostDateTime& v) {
    // The spare byte before the seconds is always written as 0.
    r.SetByte(at - 1, 0);
    r.SetByte(at, uint8_t(v.Second));
    r.SetByte(at + 1, uint8_t(v.Minute));
    r.SetByte(at + 2, uint8_t(v.Hour));
}

}  // namespace xls
