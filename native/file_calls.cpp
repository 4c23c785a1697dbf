// Creating, opening, saving and closing the workbook file.
#include "native/export_frame.h"
#include "native/exports.h"
#include "native/host_record.h"
#include "native/native_state.h"
#include "native/workbook_call.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "template/blank_workbook.h"

using namespace xls;

// Record: 0 lead, 2 NameLen, 6 Name[256].
// Writes the blank workbook to the named file; needs no open workbook and opens nothing.
ORV2_API int32_t ORV2_CALL FileNew(void* record, int32_t sizeMinus1) noexcept {
    std::string name;
    return RunExport(
        ExportId::FileNew,
        [&] {
            HostRecord r(record, sizeMinus1, RecordSize(ExportId::FileNew));
            if (r.Int32(2) <= 0) return 1;  // no name: refused without a message
            name = r.TextIn(2, 6, 256);
            // The host's name is in its ANSI code page; the file system takes UTF-8.
            WriteBlankWorkbook(AnsiFileNameToPath(name));
            return 0;
        },
        [&] { return AnsiToWide(name); });
}

// Record: 0 lead, 2 NameLen, 6 Name[256].
ORV2_API int32_t ORV2_CALL FileOpen(void* record, int32_t sizeMinus1) noexcept {
    std::u16string fileName;
    return RunExport(
        ExportId::FileOpen,
        [&] {
            HostRecord r(record, sizeMinus1, RecordSize(ExportId::FileOpen));
            if (r.Int32(2) <= 0) return 1;  // no name: refused without a message
            fileName = r.WideTextIn(2, 6, 256);
            throw Exception("Reading workbooks is not supported yet.");
            return 0;
        },
        [&] { return fileName; });
}

// The Croatian texts name the open workbook's file; with none open the name is empty.
ORV2_API int32_t ORV2_CALL FileSave() noexcept { return WorkbookCallWithoutEngine(ExportId::FileSave); }

ORV2_API int32_t ORV2_CALL FileClose() noexcept { return WorkbookCallWithoutEngine(ExportId::FileClose); }
