#include "platform/dialogs.h"

#include <cstdio>

#include "platform/codepage.h"

namespace xls {
namespace {

void DefaultSink(const std::u16string& caption, const std::u16string& text) {
    std::string line = WideToUtf8(caption) + ": " + WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

MessageSink g_sink = DefaultSink;

const char16_t* Caption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return u"Warning";
        case TMsgDlgType::mtError: return u"Error";
        case TMsgDlgType::mtInformation: return u"Information";
        case TMsgDlgType::mtConfirmation: return u"Confirm";
        default: return u"";
    }
}

}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink previous = g_sink;
    g_sink = sink ? std::move(sink) : MessageSink(DefaultSink);
    return previous;
}

int MessageDlg(const std::u16string& text, TMsgDlgType type) {
    g_sink(Caption(type), text);
    return 1;  // mrOk
}

void ShowMessage(const std::u16string& text) { g_sink(u"Message", text); }

}  // namespace xls
