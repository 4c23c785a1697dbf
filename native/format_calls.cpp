// Formatting one cell, and the page header and footer of a sheet.
#include "host/exports.h"
#include "native/workbook_call.h"

using namespace xls;

ORV2_API int32_t ORV2_CALL FontSizeName(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FontSizeName, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL FontColor(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FontColor, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL BackgroundColor(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::BackgroundColor, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL FontFormat(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FontFormat, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL Align(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::Align, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL Border(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::Border, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL Header(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::Header, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL Footer(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::Footer, record, sizeMinus1);
}
