/*
 * Gives every code the text of KnownResultText, with no other source.
 */
#include "platform/automation/result_text.h"

namespace xls {

std::string ResultText(HRESULT hr) { return KnownResultText(hr); }

}  // namespace xls
