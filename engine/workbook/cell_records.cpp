#include "engine/workbook/cell_records.h"

#include <cmath>
#include <cstring>

#include "engine/biff/xls_stream.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/le_bytes.h"
#include "platform/exception.h"

namespace xls {

int TextCodePage(uint16_t codePageRecord) {
    int page = codePageRecord;
    if (page == 0x8000) page = 10000;  // Mac Roman
    if (page == 0x8001) page = 1252;   // Windows ANSI
    return IsKnownCodePage(page) ? page : 0;
}

bool TRKRun::Add(uint8_t* place, int row, int col, uint16_t xf, uint32_t rk) {
    if (count_ >= 256) throw Exception("RK Cache overflow");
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

size_t TRKRun::Flush() {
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
