#pragma once
// A workbook read from and saved to a file named in UTF-8, as every test folder does it.
#include <string>

#include "engine/workbook/tabrix.h"

namespace xls::testcommon {

// Reads the file into book; the reader's Exception passes on.
void OpenBook(TTabrix2& book, const std::string& path);
// Saves book to the file; the writer's Exception passes on. Returns the path.
std::string SaveBook(TTabrix2& book, const std::string& path);
// The same, for tests that expect a failure or pass over a file: "" when it worked, else the
// Exception's message ("(empty message)" for one without text).
std::string ReadBookFile(TTabrix2& book, const std::string& path);
std::string WriteBookFile(TTabrix2& book, const std::string& path);

}  // namespace xls::testcommon
