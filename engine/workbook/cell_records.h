#pragma once
// Cell records of a worksheet substream: the RK number packing, and the run of adjacent
// numbers of one row that is written as one MULRK record.
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/biff/biff_records.h"
#include "engine/biff/xls_utils.h"
#include "platform/le_bytes.h"

namespace xls {

class TXLSStream;

// The code page of the 8-bit text of a file older than BIFF8, from the value of its
// CODEPAGE record; 0 (the system code page) when it names no single-byte page we know.
int TextCodePage(uint16_t codePageRecord);

namespace rk_detail {

inline uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A whole number that the 30 bits of an RK integer hold (a NaN fails the range). Such a
// number has at most 30 significant bits, so the low 23 of its 52 fraction bits are zero:
// most other numbers fail on those alone.
inline bool IsRKInteger(double y, uint64_t bits) {
    return (bits & 0x7FFFFFull) == 0 && y >= -536870912.0 && y <= 536870911.0 && y == double(int32_t(y));
}

}  // namespace rk_detail

// The RK value of a number, tried as is and times 100, each as a float with 34 zero low
// bits or as a 30-bit integer. A form is taken only when decoding it gives back exactly
// the same number (bit for bit), so writing never changes a value.
inline bool EncodeRK(double value, uint32_t& rk) {
    using namespace rk_detail;
    constexpr uint64_t kLow34 = 0x3FFFFFFFFull;
    // As it is: a float with 34 zero low bits decodes to the same bits; a whole number
    // decodes to the same number, and its one sign that could be lost (-0) took the float.
    const uint64_t b = Bits(value);
    if ((b & kLow34) == 0) {
        rk = uint32_t(b >> 32);
        return true;
    }
    if (IsRKInteger(value, b)) {
        rk = uint32_t(int32_t(value) * 4) | 2u;
        return true;
    }
    // Times 100: taken only where dividing by 100 gives back the number bit for bit.
    const double y = value * 100;
    const uint64_t c = Bits(y);
    if ((c & kLow34) == 0 && Bits(DecodeRK(uint32_t(c >> 32) | 1u)) == b) {
        rk = uint32_t(c >> 32) | 1u;
        return true;
    }
    if (IsRKInteger(y, c) && Bits(DecodeRK(uint32_t(int32_t(y) * 4) | 3u)) == b) {
        rk = uint32_t(int32_t(y) * 4) | 3u;
        return true;
    }
    return false;
}

// Adjacent RK numbers of one row, written as RK (one) or MULRK (more). The record is
// built where it stands in the output: the first Add names the place of its first byte,
// which must have room for kMaxBytes, and each number goes there as it comes.
class TRKRun {
public:
    static constexpr size_t kMaxBytes = 4 + 4 + 6 * 256 + 2;
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    // Takes the number when the run is empty (its record then starting at place) or the
    // column follows its last column. "RK Cache overflow" past 256 entries (a row has
    // only 256 columns).
    bool Add(uint8_t* place, int row, int col, uint16_t xf, uint32_t rk);
    // Completes the run's record (header, and MULRK's last column) and empties the run;
    // returns the record's size, 0 when the run was empty.
    size_t Flush();

private:
    [[noreturn]] static void RefuseRKOverflow();
    uint8_t* at_ = nullptr;
    int row_ = 0;
    int firstCol_ = -1;
    int lastCol_ = -1;
    int count_ = 0;
};

inline bool TRKRun::Add(uint8_t* place, int row, int col, uint16_t xf, uint32_t rk) {
    if (count_ >= 256) RefuseRKOverflow();
    if (count_ == 0) {
        at_ = place;
        row_ = row;
        firstCol_ = col;
    } else if (row != row_ || col != lastCol_ + 1) {
        return false;
    }
    uint8_t* p = at_ + 8 + 6 * count_;
    SetU16(p, xf);
    SetU32(p + 2, rk);
    lastCol_ = col;
    ++count_;
    return true;
}

inline size_t TRKRun::Flush() {
    if (count_ == 0) return 0;
    const bool single = count_ == 1;
    const size_t data = single ? 10 : 6 + 6 * size_t(count_);
    SetU16(at_, single ? BIFFRECID_RK : BIFFRECID_MULRK);
    SetU16(at_ + 2, uint16_t(data));
    SetU16(at_ + 4, uint16_t(row_));
    SetU16(at_ + 6, uint16_t(firstCol_));
    if (!single) SetU16(at_ + 4 + data - 2, uint16_t(lastCol_));
    count_ = 0;
    firstCol_ = lastCol_ = -1;
    return 4 + data;
}

}  // namespace xls
