#pragma once
// The system's modal message box, which the message dialogs (dialogs.h) show while no sink
// is installed. On Windows it is the ANSI message box with one OK button and the icon of the
// dialog's type; elsewhere caption and text go to standard error as UTF-8 and it returns at
// once, never waiting for input.
#include <string>

#include "platform/dialogs.h"

namespace xls {

void ShowSystemMessage(const std::u16string& caption, const std::u16string& text, TMsgDlgType type);

}  // namespace xls
