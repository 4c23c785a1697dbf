#pragma once
// Cell records of a worksheet substream: the RK number packing, and the run of adjacent
// numbers of one row that is written as one MULRK record.
#include <cstdint>
#include <cstddef>
#include <vector>

#include "engine/biff/biff_records.h"

namespace xls {

class TXLSStream;

// The code page of the 8-bit text of a file older than BIFF8, from the value of its
// CODEPAGE record; 0 (the system code page) when it names no single-byte page we know.
int TextCodePage(uint16_t codePageRecord);

// The RK value of a number, tried as is and times 100, each as a float with 34 zero low
// bits or as a 30-bit integer. A form is taken only when decoding it gives back exactly
// the same number (bit for bit), so writing never changes a value.
bool EncodeRK(double value, uint32_t& rk);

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
    uint8_t* at_ = nullptr;
    int row_ = 0;
    int firstCol_ = -1;
    int lastCol_ = -1;
    int count_ = 0;
};

}  // namespace xls
