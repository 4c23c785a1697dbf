// Whole-file reads and piecewise writes, on top of the system's file layer.
#include <vector>

#include "platform/file_access.h"
#include "platform/format.h"

namespace xls {

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    FileReader file(path, maxSize);
    std::vector<uint8_t> data(static_cast<size_t>(file.Size()));
    data.resize(file.ReadAt(0, data.data(), data.size()));
    return data;
}

std::string SaveLeftoverPrefix(const std::string& target) {
    // Named after the file by a hash of its name, which always fits in a file name.
    uint64_t hash = 14695981039346656037u;
    for (size_t i = target.find_last_of('/') + 1; i < target.size(); ++i)
        hash = (hash ^ uint8_t(target[i])) * 1099511628211u;
    return Format(".xls-save-%08x%08x-", unsigned(hash >> 32), unsigned(hash & 0xFFFFFFFFu));
}

std::string RecoveryCopyName(const std::string& target) { return target + ".recovery"; }

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size) {
    WriteFileDirectly(path, [&](const FileSink& sink) { sink(data, size); });
}

void WriteFileInPieces(const std::string& path, const std::function<void(const FileSink& sink)>& write) {
    WriteFileDirectly(path, [&](const FileSink& direct) {
        // Small pieces are gathered so that the system is called once a megabyte at most;
        // a piece of 64 KiB or more (a block of a stream) goes to the file as it is.
        constexpr size_t kGathered = size_t(1) << 20, kDirect = size_t(1) << 16;
        std::vector<uint8_t> buffer;
        buffer.reserve(kGathered);
        auto flush = [&] {
            if (!buffer.empty()) direct(buffer.data(), buffer.size());
            buffer.clear();
        };
        write([&](const uint8_t* data, size_t size) {
            if (size >= kDirect || buffer.size() + size > kGathered) flush();
            if (size >= kDirect) direct(data, size);
            else buffer.insert(buffer.end(), data, data + size);
        });
        flush();
    });
}

}  // namespace xls
