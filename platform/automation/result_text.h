#pragma once
// The system's texts of result codes.
#include <string>

#include "platform/automation/ole_types.h"

namespace xls {

// The text of a known result code, or the empty text when the system has none.
std::string ResultText(HRESULT hr);

}  // namespace xls
