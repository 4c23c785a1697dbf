#include "platform/message_box.h"

#include <cstdio>

#include "platform/codepage.h"

namespace xls {

void ShowSystemMessage(const std::u16string& caption, const std::u16string& text, TMsgDlgType) {
    std::string line = WideToUtf8(caption) + ": " + WideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace xls
