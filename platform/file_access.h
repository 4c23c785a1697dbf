#pragma once
// What each system's file layer provides; the reading and writing calls of files.h that do
// not depend on the system (file_buffers.cpp) are built on it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

namespace xls {

// Opens the regular file at path, refuses one larger than maxSize, and reads up to its size
// into buffer(size); returns the count read.
size_t ReadWholeFile(const std::string& path, uint64_t maxSize, const std::function<uint8_t*(size_t)>& buffer);

// Creates or truncates the file at path and hands write a sink that writes each piece
// straight to it; a failed write or close raises "Stream write error.".
void WriteFileDirectly(const std::string& path, const std::function<void(const FileSink& sink)>& write);

}  // namespace xls
