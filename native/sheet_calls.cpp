// Searching, sheets, defined names, and copying, inserting and deleting rows and cells.
#include "host/exports.h"
#include "native/workbook_call.h"

using namespace xls;

ORV2_API int32_t ORV2_CALL FindSheet(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FindSheet, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL FindColumn(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FindColumn, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL FindRow(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::FindRow, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL SheetAdd() noexcept { return WorkbookCallWithoutEngine(ExportId::SheetAdd); }

ORV2_API int32_t ORV2_CALL SheetDelete(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::SheetDelete, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL SheetCount(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::SheetCount, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL SheetRename(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::SheetRename, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL NamedRangeAdd(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::NamedRangeAdd, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL NamedCellPosition(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::NamedCellPosition, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CopyRow(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CopyRow, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL CopyCell(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::CopyCell, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL InsertRows(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::InsertRows, record, sizeMinus1);
}

ORV2_API int32_t ORV2_CALL DeleteRow(void* record, int32_t sizeMinus1) noexcept {
    return WorkbookCallWithoutEngine(ExportId::DeleteRow, record, sizeMinus1);
}
