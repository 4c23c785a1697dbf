#pragma once
// The blank workbook that FileNew writes: a compound file holding a BIFF8 "Workbook"
// stream with one empty sheet "Sheet1", the CompObj and Ole streams and the two
// summary-information property sets. It depends on nothing: no host, locale or date.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xls {

inline constexpr size_t kBlankWorkbookSize = 62976;

// The whole file.
std::vector<uint8_t> BlankWorkbookTemplate();

// Creates the file, or replaces an existing one, with the blank workbook, as every save
// does (SaveFileSafely): "Cannot create file "%s". %s" or "Stream write error. %s" on
// failure, and an existing file is left as it was.
void WriteBlankWorkbook(const std::string& path);

}  // namespace xls
