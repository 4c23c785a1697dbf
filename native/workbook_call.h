#pragma once
// What a workbook call does until the engine can carry it out: it copies its record and
// fails through the frame because no workbook can be open.
#include <cstdint>

#include "native/export_frame.h"
#include "native/host_record.h"
#include "native/native_state.h"

namespace xls {

inline int32_t WorkbookCallWithoutEngine(ExportId id, void* record, int32_t sizeMinus1) noexcept {
    return RunExport(id, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(id));
        OpenForm();
        return 0;
    });
}

inline int32_t WorkbookCallWithoutEngine(ExportId id) noexcept {
    return RunExport(id, [&] {
        OpenForm();
        return 0;
    });
}

}  // namespace xls
