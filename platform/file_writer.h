#pragma once
// A file written at any offset: a saved file whose parts are placed as they are ready,
// rather than gathered in memory and written in order.
#include <cstddef>
#include <cstdint>
#include <string>

namespace xls {

class FileWriter {
public:
    // Creates or truncates the file at path for reading and writing ("Cannot create file").
    explicit FileWriter(const std::string& path);
    // Closes the file without reporting a failure: call Close to hear of one.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Writes all bytes at offset; raises "Stream write error" with the system's reason.
    void WriteAt(uint64_t offset, const void* data, size_t size);
    // Reads up to count bytes at offset; fewer where the file ends.
    size_t ReadAt(uint64_t offset, void* out, size_t count) const;
    // Sets the file's size: cuts it, or lengthens it with zeros.
    void Truncate(uint64_t size);
    // Closes the file, raising a failure of the system's close.
    void Close();

private:
    intptr_t handle_;  // the system's descriptor or handle; -1 when closed
};

}  // namespace xls
