#pragma once
// Formula text as the host writes it, made what the engine's encoder reads.
#include <string>

namespace xls::excel {

// "Sheet1!B1:Sheet1!B65536" (an area whose two corners both name the same sheet) becomes
// "Sheet1!B1:B65536", one 3-D area; quoted names ('My Sheet'!) likewise. Text inside
// string literals and areas of two different sheets stay as they are.
std::u16string JoinSheetAreas(const std::u16string& formula);

}  // namespace xls::excel
