#pragma once
// File helpers: names from host text, bounded reading, and saving that never destroys
// the previous file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xls {

// A single-byte host file name (current ANSI code page) as a UTF-8 file-system path.
std::string AnsiFileNameToPath(const std::string& ansiName);
// A UTF-16 file name as a UTF-8 file-system path.
std::string WideFileNameToPath(const std::u16string& name);

bool FileExists(const std::string& path);

// Reads a whole file; refuses files larger than maxSize bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize = uint64_t(1) << 31);

// Writes through a temporary file in the target's folder: write(tempPath) fills it, then
// it is renamed over path. On any failure the temporary file is removed and the target
// is left as it was; the failure is raised again.
void SaveFileSafely(const std::string& path, const std::function<void(const std::string& tempPath)>& write);

// Creates or truncates path and writes the bytes ("Cannot create file", "Stream write error").
void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size);

}  // namespace xls
