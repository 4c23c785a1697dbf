#pragma once
// Cell records of a worksheet substream: their ids, the RK number packing, and the run of
// adjacent numbers of one row that is written as one MULRK record.
#include <cstdint>
#include <cstddef>
#include <vector>

namespace xls {

class TXLSStream;

// Cell record ids.
constexpr uint16_t BIFFRECID_BLANK_BIFF2 = 0x0001;
constexpr uint16_t BIFFRECID_INTEGER_BIFF2 = 0x0002;
constexpr uint16_t BIFFRECID_NUMBER_BIFF2 = 0x0003;
constexpr uint16_t BIFFRECID_LABEL_BIFF2 = 0x0004;
constexpr uint16_t BIFFRECID_BOOLERR_BIFF2 = 0x0005;
constexpr uint16_t BIFFRECID_FORMULA = 0x0006;
constexpr uint16_t BIFFRECID_FORMULA_BIFF3 = 0x0206;
constexpr uint16_t BIFFRECID_FORMULA_BIFF4 = 0x0406;
constexpr uint16_t BIFFRECID_STRING_BIFF2 = 0x0007;
constexpr uint16_t BIFFRECID_STRING = 0x0207;
constexpr uint16_t BIFFRECID_RK_BIFF2 = 0x007E;
constexpr uint16_t BIFFRECID_RK = 0x027E;
constexpr uint16_t BIFFRECID_MULRK = 0x00BD;
constexpr uint16_t BIFFRECID_MULBLANK = 0x00BE;
constexpr uint16_t BIFFRECID_RSTRING = 0x00D6;
constexpr uint16_t BIFFRECID_LABELSST = 0x00FD;
constexpr uint16_t BIFFRECID_BLANK = 0x0201;
constexpr uint16_t BIFFRECID_NUMBER = 0x0203;
constexpr uint16_t BIFFRECID_LABEL = 0x0204;
constexpr uint16_t BIFFRECID_BOOLERR = 0x0205;
constexpr uint16_t BIFFRECID_SHRFMLA = 0x00BC;
constexpr uint16_t BIFFRECID_SHRFMLA_OLD = 0x04BC;
constexpr uint16_t BIFFRECID_ARRAY_BIFF2 = 0x0021;
constexpr uint16_t BIFFRECID_ARRAY = 0x0221;
constexpr uint16_t BIFFRECID_TABLE_BIFF2 = 0x0036;
constexpr uint16_t BIFFRECID_TABLE = 0x0236;
constexpr uint16_t BIFFRECID_ROW_BIFF2 = 0x0008;
constexpr uint16_t BIFFRECID_ROW = 0x0208;

// The code page of the 8-bit text of a file older than BIFF8, from the value of its
// CODEPAGE record; 0 (the system code page) when it names no single-byte page we know.
int TextCodePage(uint16_t codePageRecord);

// The RK value of a number, tried as is and times 100, each as a float with 34 zero low
// bits or as a 30-bit integer. A form is taken only when decoding it gives back exactly
// the same number (bit for bit), so writing never changes a value.
bool EncodeRK(double value, uint32_t& rk);

// Adjacent RK numbers of one row, written as RK (one) or MULRK (more).
class TRKRun {
public:
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    // Takes the number when the run is empty or the column follows its last column.
    // "RK Cache overflow" past 256 entries (a row has only 256 columns).
    bool Add(int row, int col, uint16_t xf, uint32_t rk);
    // Appends the run's record (nothing when empty) to the bytes and empties the run.
    void Flush(std::vector<uint8_t>& out);

private:
    int row_ = 0;
    int firstCol_ = -1;
    int lastCol_ = -1;
    int count_ = 0;
    uint8_t pairs_[256 * 6];
};

}  // namespace xls
