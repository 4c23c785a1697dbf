#pragma once
// The system's texts of result codes.
#include <string>

#include "platform/automation/ole_types.h"

namespace xls {

// The text of a known result code, or the empty text when the system has none. On
// Windows the system's text (in the user's language), else KnownResultText's.
std::string ResultText(HRESULT hr);
// Our own English texts of the result codes the automation calls meet; empty for others.
std::string KnownResultText(HRESULT hr);

}  // namespace xls
