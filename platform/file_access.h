#pragma once
// What each system's file layer provides besides FileReader; the reading and writing calls
// of files.h that do not depend on the system (file_buffers.cpp) are built on them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

namespace xls {

// Creates or truncates the file at path and hands write a sink that writes each piece
// straight to it; a failed write or close raises "Stream write error.".
void WriteFileDirectly(const std::string& path, const std::function<void(const FileSink& sink)>& write);

}  // namespace xls
