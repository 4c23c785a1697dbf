#pragma once
// Declarations of every export, made from the export list, so that a definition with
// another signature does not compile.
#include <cstdint>

#include "host/excel_export_list.h"
#include "host/export_list.h"
#include "host/export_binding.h"

#define ORV2_DECLARE_RECORD_EXPORT(name, ordinal, size) \
    ORV2_API int32_t ORV2_CALL name(void* record, int32_t sizeMinus1) noexcept;
#define ORV2_DECLARE_PLAIN_EXPORT(name, ordinal) ORV2_API int32_t ORV2_CALL name() noexcept;
ORV2_EXPORT_LIST(ORV2_DECLARE_RECORD_EXPORT, ORV2_DECLARE_PLAIN_EXPORT)
ORV2_EXCEL_EXPORT_LIST(ORV2_DECLARE_RECORD_EXPORT, ORV2_DECLARE_PLAIN_EXPORT)
#undef ORV2_DECLARE_RECORD_EXPORT
#undef ORV2_DECLARE_PLAIN_EXPORT

namespace xls {

// One identifier per export, in ordinal order: the shared exports, then those of
// ORV2EXCEL alone.
enum class ExportId {
#define ORV2_ID_RECORD(name, ordinal, size) name,
#define ORV2_ID_PLAIN(name, ordinal) name,
    ORV2_EXPORT_LIST(ORV2_ID_RECORD, ORV2_ID_PLAIN)
    ORV2_EXCEL_EXPORT_LIST(ORV2_ID_RECORD, ORV2_ID_PLAIN)
#undef ORV2_ID_RECORD
#undef ORV2_ID_PLAIN
};

// The exports of ORV2XLS, which ORV2EXCEL has too (ids 0 to 44), and all of ORV2EXCEL's.
inline constexpr int kExportCount = 45;
inline constexpr int kExcelExportCount = 46;

// The layout size of the export's parameter record (0 for the exports without one); known
// when the code is compiled, so that an export's field checks cost nothing.
constexpr int RecordSize(ExportId id) {
    constexpr int kSizes[] = {
#define ORV2_SIZE_RECORD(name, ordinal, size) size,
#define ORV2_SIZE_PLAIN(name, ordinal) 0,
        ORV2_EXPORT_LIST(ORV2_SIZE_RECORD, ORV2_SIZE_PLAIN)
        ORV2_EXCEL_EXPORT_LIST(ORV2_SIZE_RECORD, ORV2_SIZE_PLAIN)
#undef ORV2_SIZE_RECORD
#undef ORV2_SIZE_PLAIN
    };
    static_assert(sizeof kSizes / sizeof kSizes[0] == kExcelExportCount);
    return kSizes[static_cast<int>(id)];
}
// The export's name as the host binds it.
const char* ExportName(ExportId id);

}  // namespace xls
