#include "platform/dialogs.h"

#include "platform/message_box.h"

namespace xls {
namespace {

// Empty: the system's message box.
MessageSink g_sink;

const char16_t* Caption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return u"Warning";
        case TMsgDlgType::mtError: return u"Error";
        case TMsgDlgType::mtInformation: return u"Information";
        case TMsgDlgType::mtConfirmation: return u"Confirm";
        default: return u"";
    }
}

void Show(const std::u16string& caption, const std::u16string& text, TMsgDlgType type) {
    if (g_sink)
        g_sink(caption, text);
    else
        ShowSystemMessage(caption, text, type);
}

}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

int MessageDlg(const std::u16string& text, TMsgDlgType type) {
    Show(Caption(type), text, type);
    return 1;  // mrOk
}

void ShowMessage(const std::u16string& text) { Show(u"Message", text, TMsgDlgType::mtCustom); }

}  // namespace xls
