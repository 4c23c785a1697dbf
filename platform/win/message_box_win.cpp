#include "platform/message_box.h"

#include <windows.h>

#include "platform/codepage.h"

namespace xls {

void ShowSystemMessage(const std::u16string& caption, const std::u16string& text, TMsgDlgType type) {
    UINT icon = 0;
    switch (type) {
        case TMsgDlgType::mtWarning: icon = MB_ICONWARNING; break;
        case TMsgDlgType::mtError: icon = MB_ICONERROR; break;
        case TMsgDlgType::mtInformation: icon = MB_ICONINFORMATION; break;
        case TMsgDlgType::mtConfirmation: icon = MB_ICONQUESTION; break;
        default: break;
    }
    // Single-byte text in the calling thread's ANSI code page, as the host's own text is.
    // The box has no owner window: it is modal to every window of the calling thread.
    MessageBoxA(nullptr, WideToAnsi(text).c_str(), WideToAnsi(caption).c_str(), MB_OK | MB_TASKMODAL | icon);
}

}  // namespace xls
