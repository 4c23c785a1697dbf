#pragma once
// Stand-in for the modal message dialogs: a sink that never blocks and never reads input.
#include <functional>
#include <string>

namespace xls {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Receives every dialog: its caption and its text.
using MessageSink = std::function<void(const std::u16string& caption, const std::u16string& text)>;

// Installs a sink and returns the previous one; an empty sink restores the default,
// which writes caption and text as UTF-8 to standard error.
MessageSink SetMessageSink(MessageSink sink);

// Shows a dialog with a single OK button; returns at once with mrOk (1).
int MessageDlg(const std::u16string& text, TMsgDlgType type);
// Shows an information dialog with the application's title as caption.
void ShowMessage(const std::u16string& text);

}  // namespace xls
