#include "host/exports.h"

namespace xls {
namespace {

struct ExportInfo {
    const char* name;
    int recordSize;
};

constexpr ExportInfo kExports[] = {
#define ORV2_INFO_RECORD(name, ordinal, size) {#name, size},
#define ORV2_INFO_PLAIN(name, ordinal) {#name, 0},
    ORV2_EXPORT_LIST(ORV2_INFO_RECORD, ORV2_INFO_PLAIN)
    ORV2_EXCEL_EXPORT_LIST(ORV2_INFO_RECORD, ORV2_INFO_PLAIN)
#undef ORV2_INFO_RECORD
#undef ORV2_INFO_PLAIN
};
static_assert(sizeof kExports / sizeof kExports[0] == kExcelExportCount);

}  // namespace

int RecordSize(ExportId id) { return kExports[static_cast<int>(id)].recordSize; }

const char* ExportName(ExportId id) { return kExports[static_cast<int>(id)].name; }

}  // namespace xls
