// Writing and reading cell values.
#include "native/exports.h"
#include "native/workbook_call.h"

using namespace xls;

ORV2_API int32_t ORV2_CALL CellWriteString256(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteString256, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteString32k(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteString32k, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteFormula32k(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteFormula32k, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteDateTime(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteDateTime, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteDate(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteDate, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteTime(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteTime, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteInteger(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteInteger, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteDouble(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteDouble, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellWriteBoolean(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellWriteBoolean, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadString256(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadString256, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadString32k(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadString32k, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadFormula32k(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadFormula32k, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadDateTime(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadDateTime, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadDate(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadDate, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadTime(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadTime, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadInteger(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadInteger, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadDouble(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadDouble, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CellReadBoolean(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CellReadBoolean, record, sizeMinus1);
}
