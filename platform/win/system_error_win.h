// The system's message for an error code, on Windows.
#pragma once

#include <string>

namespace xls {

// The system's text for the code as UTF-8, without the line break at its end; empty where
// the system has none.
std::string SystemErrorText(unsigned long code);

// The system's text for GetLastError(), or "System error N" where it has none.
std::string LastErrorText();

}  // namespace xls
