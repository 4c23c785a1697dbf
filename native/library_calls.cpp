// The calls that need no workbook: the library's version and the message language.
#include "native/export_frame.h"
#include "native/exports.h"
#include "native/host_record.h"
#include "native/native_state.h"

using namespace xls;

// Record: 0 lead (kept), 2 Major, 6 Minor, 10 Release, 14 Build; the file version 3.1.3.0.
ORV2_API int32_t ORV2_CALL Version(void* record, int32_t sizeMinus1) noexcept {
    return RunExport(ExportId::Version, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(ExportId::Version));
        r.SetInt32(2, 3);
        r.SetInt32(6, 1);
        r.SetInt32(10, 3);
        r.SetInt32(14, 0);
        r.WriteBack(record);
        return 0;
    });
}

// Record: 0 lead, 2 Language (0 Croatian, 1 English; anything else means Croatian).
ORV2_API int32_t ORV2_CALL LanguageSet(void* record, int32_t sizeMinus1) noexcept {
    return RunExport(ExportId::LanguageSet, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(ExportId::LanguageSet));
        int32_t language = r.Int32(2);
        State().Language = language == 0 || language == 1 ? language : 0;
        return 0;
    });
}
