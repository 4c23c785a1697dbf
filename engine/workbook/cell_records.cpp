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

void TRKRun::RefuseRKOverflow() { throw Exception("RK Cache overflow"); }

}  // namespace xls
