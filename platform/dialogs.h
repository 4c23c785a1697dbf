#pragma once
// The modal message dialogs. They show the system's message box (message_box.h) unless a
// sink is installed: tests install one that captures what would be shown.
#include <functional>
#include <string>

namespace xls {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Receives every dialog: its caption and its text.
using MessageSink = std::function<void(const std::u16string& caption, const std::u16string& text)>;

// Installs a sink and returns the previous one; an empty sink restores the system's
// message box.
MessageSink SetMessageSink(MessageSink sink);

// Shows a dialog with a single OK button and returns mrOk (1) when it is closed.
int MessageDlg(const std::u16string& text, TMsgDlgType type);
// Shows an information dialog with the application's title as caption.
void ShowMessage(const std::u16string& text);

}  // namespace xls
