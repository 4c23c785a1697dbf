#include "platform/automation/result_text.h"

#include "platform/win/system_error_win.h"

namespace xls {

// The system's message table first; where it has no text for a code (wine has none for
// several automation codes), ours.
std::string ResultText(HRESULT hr) {
    const std::string text = SystemErrorText(static_cast<unsigned long>(hr));
    return text.empty() ? KnownResultText(hr) : text;
}

}  // namespace xls
