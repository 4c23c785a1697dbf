#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

std::string AnsiFileNameToPath(const std::string& ansiName) { return WideToUtf8(AnsiToWide(ansiName)); }

std::string WideFileNameToPath(const std::u16string& name) { return WideToUtf8(name); }

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Exception(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Exception(Format("Cannot open file \"%s\". Not a regular file", path.c_str()));
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        ::close(fd);
        throw Exception(Format("File \"%s\" is too large", path.c_str()));
    }
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(done);
    return data;
}

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Exception(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) throw Exception("Stream write error");
}

void SaveFileSafely(const std::string& path, const std::function<void(const std::string& tempPath)>& write) {
    std::string folder = ".";
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string pattern = folder + "/.xls-save-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw Exception(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
    ::close(fd);
    std::string temp(name.data());
    try {
        write(temp);
        struct stat st;
        // Keep the permissions of the file being replaced.
        ::chmod(temp.c_str(), ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw Exception(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace xls
