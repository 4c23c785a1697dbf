#include "host/exports.h"

namespace xls {
namespace {

constexpr const char* kExportNames[] = {
#define ORV2_NAME_RECORD(name, ordinal, size) #name,
#define ORV2_NAME_PLAIN(name, ordinal) #name,
    ORV2_EXPORT_LIST(ORV2_NAME_RECORD, ORV2_NAME_PLAIN)
    ORV2_EXCEL_EXPORT_LIST(ORV2_NAME_RECORD, ORV2_NAME_PLAIN)
#undef ORV2_NAME_RECORD
#undef ORV2_NAME_PLAIN
};
static_assert(sizeof kExportNames / sizeof kExportNames[0] == kExcelExportCount);

}  // namespace

const char* ExportName(ExportId id) { return kExportNames[static_cast<int>(id)]; }

}  // namespace xls
