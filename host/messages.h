#pragma once
// The fixed texts of the error message boxes, in Croatian and English. Each text is
// shown followed directly by the error's own message.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/exports.h"
#include "host/language.h"

namespace xls {

// The export's text in the language; fileName fills the texts that name a file
// (FileNew, FileOpen, and the Croatian FileSave and FileClose texts).
std::u16string ExportText(ExportId id, int32_t language, std::u16string_view fileName);

}  // namespace xls
