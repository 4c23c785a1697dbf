// Whole-file reads and piecewise writes, on top of the system's file layer.
#include <vector>

#include "platform/file_access.h"

namespace xls {

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    FileReader file(path, maxSize);
    std::vector<uint8_t> data(static_cast<size_t>(file.Size()));
    data.resize(file.ReadAt(0, data.data(), data.size()));
    return data;
}

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size) {
    WriteFileDirectly(path, [&](const FileSink& sink) { sink(data, size); });
}

void WriteFileInPieces(const std::string& path, const std::function<void(const FileSink& sink)>& write) {
    WriteFileDirectly(path, [&](const FileSink& direct) {
        // Small pieces are gathered so that the system is called once a megabyte.
        std::vector<uint8_t> buffer;
        buffer.reserve(size_t(1) << 20);
        write([&](const uint8_t* data, size_t size) {
            if (buffer.size() + size > buffer.capacity()) {
                direct(buffer.data(), buffer.size());
                buffer.clear();
            }
            if (size >= buffer.capacity()) direct(data, size);
            else buffer.insert(buffer.end(), data, data + size);
        });
        direct(buffer.data(), buffer.size());
    });
}

}  // namespace xls
