// Opening, saving and closing the workbook file.
#include <memory>

#include "engine/workbook/tabrix.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"

using namespace xls;

// Record: 0 lead, 2 NameLen, 6 Name[256].
// A workbook that is open is closed unsaved first. The new workbook becomes the open one
// only once its file was read: a failed open leaves none open, so that no later call
// works on a partly read workbook and FileSave cannot write one over the file.
ORV2_API int32_t ORV2_CALL FileOpen(void* record, int32_t sizeMinus1) noexcept {
    return FileNameExport(ExportId::FileOpen, record, sizeMinus1, [](const std::string&, const std::u16string& fileName) {
        State().Form1.reset();
        auto form = std::make_unique<TForm1>();
        form->XLSdll->Filename = fileName;
        form->XLSdll->Read();
        State().Form1 = std::move(form);
        return 0;
    });
}

namespace {

// The open workbook's file name for the texts that carry it; empty with none open.
std::u16string OpenFileName() {
    const auto& form = State().Form1;
    return form && form->XLSdll ? form->XLSdll->Filename : std::u16string();
}

}  // namespace

// Writes the workbook back to the file it was read from.
ORV2_API int32_t ORV2_CALL FileSave() noexcept {
    return RunExport(
        ExportId::FileSave,
        [] {
            OpenWorkbook().Write();
            return 0;
        },
        OpenFileName);
}

// Frees the workbook without saving it.
ORV2_API int32_t ORV2_CALL FileClose() noexcept {
    return RunExport(
        ExportId::FileClose,
        [] {
            TForm1& form = OpenForm();
            TCloseAction action = caNone;
            form.FormClose(action);
            form.XLSdll.reset();
            State().Form1.reset();
            return 0;
        },
        OpenFileName);
}
