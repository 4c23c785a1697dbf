#pragma once
// The frame every export runs in: whatever the work raises is caught here, shown in a
// message box (the export's text in the current language followed by the error's
// message) and turned into the failure result. Nothing escapes to the host.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/codepage.h"

#include "host/exports.h"
#include "host/host_record.h"
#include "host/in_place_record.h"

namespace xls {

// The failure result: 0 for SheetAdd, 1 for every other export.
int32_t FailureResult(ExportId id);

// Shows the failure of the export that is being handled (call only inside a catch
// block); fileName fills the texts that name a file.
void ReportCurrentFailure(ExportId id, const std::u16string& fileName) noexcept;

// Runs work(), which returns the export's result; on any error reports it and returns
// the failure result.
template <class Work>
int32_t RunExport(ExportId id, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        ReportCurrentFailure(id, std::u16string());
        return FailureResult(id);
    }
}

// As above, for the exports whose texts name a file: fileName() gives it when a failure
// is reported; an error while getting it leaves the name empty.
template <class Work, class FileName>
int32_t RunExport(ExportId id, Work&& work, FileName&& fileName) noexcept {
    try {
        return work();
    } catch (...) {
        std::u16string name;
        try {
            name = fileName();
        } catch (...) {
        }
        ReportCurrentFailure(id, name);
        return FailureResult(id);
    }
}

// Runs work(record) on a copy of the host's record (HostRecord), in the frame above; an
// export that answers hands the fields it set back only when the work succeeded.
template <class Work>
int32_t RecordExport(ExportId id, void* record, int32_t sizeMinus1, bool answers, Work&& work) noexcept {
    return RunExport(id, [&] {
        HostRecord r(record, sizeMinus1, RecordSize(id));
        work(r);
        if (answers) r.WriteBack(record);
        return 0;
    });
}

// The exports whose record is a file name (0 lead, 2 NameLen, 6 Name[256]): a NameLen of
// 0 or less is refused without a message; otherwise work(name, wideName), with the name's
// bytes in the host's code page and the same name in UTF-16, gives the result, and the
// texts of a failure name the file.
template <class Work>
int32_t FileNameExport(ExportId id, void* record, int32_t sizeMinus1, Work&& work) noexcept {
    std::u16string wideName;
    return RunExport(
        id,
        [&] {
            HostRecord r(record, sizeMinus1, RecordSize(id));
            if (r.Int32(2) <= 0) return 1;
            const std::string name = r.TextIn(2, 6, 256);
            wideName = AnsiToWide(name);
            return work(name, std::as_const(wideName));
        },
        [&] { return wideName; });
}

// Runs work(record) on the host's record worked on where it lies (InPlaceRecord), in the
// frame above; an export that answers hands a short record's copy back only when the work
// succeeded, and its work sets its results only after every value is computed.
template <class Work>
int32_t InPlaceExport(ExportId id, void* record, int32_t sizeMinus1, bool answers, Work&& work) noexcept {
    return RunExport(id, [&] {
        InPlaceRecord r(record, sizeMinus1, RecordSize(id));
        work(r);
        if (answers) r.Commit();
        return 0;
    });
}

}  // namespace xls
