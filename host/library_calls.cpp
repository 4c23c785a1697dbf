// The calls that both libraries make alike and that need no workbook: the library's
// version, the message language and the blank workbook file.
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "host/language.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "template/blank_workbook.h"

using namespace xls;

// Record: 0 lead (kept), 2 Major, 6 Minor, 10 Release, 14 Build; the file version 3.1.3.0.
ORV2_API int32_t ORV2_CALL Version(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::Version, record, sizeMinus1, true, [](HostRecord& r) {
        r.SetInt32(2, 3);
        r.SetInt32(6, 1);
        r.SetInt32(10, 3);
        r.SetInt32(14, 0);
    });
}

// Record: 0 lead, 2 Language (0 Croatian, 1 English; anything else means Croatian).
ORV2_API int32_t ORV2_CALL LanguageSet(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::LanguageSet, record, sizeMinus1, false, [](HostRecord& r) {
        int32_t language = r.Int32(2);
        Language() = language == 0 || language == 1 ? language : 0;
    });
}

// Record: 0 lead, 2 NameLen, 6 Name[256].
// Writes the blank workbook to the named file; needs no open workbook and opens nothing.
ORV2_API int32_t ORV2_CALL FileNew(void* record, int32_t sizeMinus1) noexcept {
    return FileNameExport(ExportId::FileNew, record, sizeMinus1, [](const std::string& name, const std::u16string&) {
        // The host's name is in its ANSI code page; the file system takes UTF-8.
        WriteBlankWorkbook(AnsiFileNameToPath(name));
        return 0;
    });
}
