#include "platform/file_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {
namespace {

[[noreturn]] void RaiseWriteError(int error) {
    throw Exception(Format("Stream write error. %s", std::strerror(error)));
}

}  // namespace

FileWriter::FileWriter(const std::string& path)
    : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (handle_ < 0)
        throw Exception(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
}

FileWriter::~FileWriter() {
    if (handle_ >= 0) ::close(int(handle_));
}

void FileWriter::WriteAt(uint64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(int(handle_), p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseWriteError(errno);
        if (n == 0) RaiseWriteError(EIO);
        done += size_t(n);
    }
}

size_t FileWriter::ReadAt(uint64_t offset, void* out, size_t count) const {
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(int(handle_), to + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

void FileWriter::Truncate(uint64_t size) {
    if (::ftruncate(int(handle_), off_t(size)) != 0) RaiseWriteError(errno);
}

void FileWriter::Close() {
    const int fd = int(handle_);
    handle_ = -1;
    if (fd >= 0 && ::close(fd) != 0) RaiseWriteError(errno);
}

}  // namespace xls
