#pragma once
// The fixed texts of the error message boxes, in Croatian and English. Each text is
// shown followed directly by the error's own message.
#include <cstdint>
#include <string>
#include <string_view>

#include "native/exports.h"

namespace xls {

// The message language: 0 Croatian, 1 English.
inline constexpr int32_t kCroatian = 0;
inline constexpr int32_t kEnglish = 1;

// The export's text in the language; fileName fills the texts that name a file
// (FileNew, FileOpen, and the Croatian FileSave and FileClose texts).
std::u16string ExportText(ExportId id, int32_t language, std::u16string_view fileName);

}  // namespace xls
