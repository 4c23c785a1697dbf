#pragma once
// What a workbook call that is not carried out yet does: it copies its record and fails
// through the frame, with the no-workbook message when none is open.
#include <cstdint>

#include "host/export_frame.h"
#include "host/host_record.h"
#include "native/native_state.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

inline int32_t WorkbookCallWithoutEngine(ExportId id, void* record, int32_t sizeMinus1) noexcept {
    return RunExport(id, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(id));
        OpenForm();
        throw Exception(Format("%s is not supported by this build", ExportName(id)));
        return 0;
    });
}

inline int32_t WorkbookCallWithoutEngine(ExportId id) noexcept {
    return RunExport(id, [&] {
        OpenForm();
        throw Exception(Format("%s is not supported by this build", ExportName(id)));
        return 0;
    });
}

}  // namespace xls
