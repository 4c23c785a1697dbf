#include "host/export_frame.h"

#include <exception>
#include <new>

#include "host/messages.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

namespace xls {
namespace {

// The message of the exception being handled. Our messages are UTF-8.
std::u16string CurrentErrorMessage() {
    try {
        throw;
    } catch (const Exception& e) {
        return Utf8ToWide(e.Message());
    } catch (const std::bad_alloc&) {
        return u"Out of memory";
    } catch (const std::exception& e) {
        return Utf8ToWide(e.what());
    } catch (...) {
        return u"Unknown error";
    }
}

}  // namespace

int32_t FailureResult(ExportId id) { return id == ExportId::SheetAdd ? 0 : 1; }

void ReportCurrentFailure(ExportId id, const std::u16string& fileName) noexcept {
    try {
        std::u16string message = CurrentErrorMessage();
        // A failing language change cannot trust the language: it shows both texts.
        if (id == ExportId::LanguageSet) {
            MessageDlg(ExportText(id, kCroatian, fileName) + message, TMsgDlgType::mtError);
            MessageDlg(ExportText(id, kEnglish, fileName) + message, TMsgDlgType::mtError);
        } else {
            MessageDlg(ExportText(id, Language(), fileName) + message, TMsgDlgType::mtError);
        }
    } catch (...) {
        // Even a failing message box must not reach the host.
    }
}

}  // namespace xls
