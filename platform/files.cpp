#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_access.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {
namespace {

[[noreturn]] void RaiseOpenError(const std::string& path, const char* reason) {
    throw Exception(Format("Cannot open file \"%s\". %s", path.c_str(), reason));
}

[[noreturn]] void RaiseCreateError(const std::string& path, const char* reason) {
    throw Exception(Format("Cannot create file \"%s\". %s", path.c_str(), reason));
}

[[noreturn]] void RaiseWriteError(int error) {
    throw Exception(Format("Stream write error. %s", std::strerror(error)));
}

// Closes its descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // Returns the error of close, 0 when it closed cleanly.
    int Close() {
        int error = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) error = errno;
        fd_ = -1;
        return error;
    }

private:
    int fd_;
};

// Writes all bytes at offset (or at the position when offset is negative); returns 0 or
// the error.
int WriteAll(int fd, const uint8_t* data, size_t size, off_t offset = -1) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = offset < 0 ? ::write(fd, data + done, size - done)
                               : ::pwrite(fd, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save of path writes: symbolic links are followed, so that the link stays and
// the file it names gets the content. A name that does not exist (yet) is the answer too.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {  // the system's own limit on nested links
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[4096];
        ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n < 0) RaiseCreateError(path, std::strerror(errno));
        if (size_t(n) == sizeof target) RaiseCreateError(path, std::strerror(ENAMETOOLONG));
        std::string link(target, size_t(n));
        current = link[0] == '/' ? link : FolderOf(current) + "/" + link;
    }
    RaiseCreateError(path, std::strerror(ELOOP));
}

// Creates a new file of a free name in folder, exclusively (never through an existing name
// or link). The system applies the process's umask and the folder's default ACL to mode.
int CreateTemporaryFile(const std::string& folder, mode_t mode, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        seed = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^ (uint64_t(::getpid()) << 40);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.xls-save-";
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the written temporary file durable before it takes the target's place.
void SyncFile(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) RaiseWriteError(errno);
}

// Gives the new file the owner, group and mode of the file it replaces. Only a privileged
// process may hand a file to another owner; the group is kept where the caller belongs to
// it. The mode is set last, as a change of owner clears the set-id bits.
void KeepOwnerAndMode(const std::string& temp, const struct stat& old) {
    if (::chown(temp.c_str(), old.st_uid, old.st_gid) != 0) (void)::chown(temp.c_str(), uid_t(-1), old.st_gid);
    if (::chmod(temp.c_str(), old.st_mode & 07777) != 0) RaiseWriteError(errno);
}

// Overwrites the open target in place with the complete temporary file, for a file whose
// other hard links must keep showing it. The space is reserved first: a full disk refuses
// the save while the old bytes are still whole. A failure after the first byte was written
// keeps the temporary file and names it, as it then holds the only complete copy.
void CopyInPlace(const std::string& temp, int target, bool& keepTemp) {
    std::vector<uint8_t> bytes = ReadFileBytes(temp, UINT64_MAX);
    if (!bytes.empty() && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        RaiseWriteError(errno);
    int error = WriteAll(target, bytes.data(), bytes.size(), 0);
    if (!error && ::ftruncate(target, off_t(bytes.size())) != 0) error = errno;
    if (!error && ::fsync(target) != 0) error = errno;
    if (error) {
        keepTemp = true;
        throw Exception(Format("Stream write error. %s. The saved file is kept as \"%s\"", std::strerror(error),
                               temp.c_str()));
    }
}

}  // namespace

std::string AnsiFileNameToPath(const std::string& ansiName) { return WideToUtf8(AnsiToWide(ansiName)); }

std::string WideFileNameToPath(const std::u16string& name) { return WideToUtf8(name); }

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ShortPathName(const std::u16string& path) {
    if (path.empty() || path.size() > 255 || !FileExists(WideFileNameToPath(path))) return {};
    return WideToAnsi(path);
}

int OpenRegularFile(const std::string& path) {
    // A pipe, device or socket is refused before it is opened; the open itself does not wait
    // either (a pipe with no writer would block it forever), and what it opened is checked
    // again, as the name may have changed in between.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RaiseOpenError(path, "Not a regular file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) RaiseOpenError(path, std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseOpenError(path, "Not a regular file");
    }
    return fd;
}

FileReader::FileReader(const std::string& path, uint64_t maxSize) : handle_(OpenRegularFile(path)) {
    struct stat st {};
    const bool known = ::fstat(int(handle_), &st) == 0;
    const int error = errno;
    if (!known || static_cast<uint64_t>(st.st_size) > maxSize) {
        ::close(int(handle_));
        if (known) throw Exception(Format("File \"%s\" is too large", path.c_str()));
        RaiseOpenError(path, std::strerror(error));
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

FileReader::~FileReader() { ::close(int(handle_)); }

size_t FileReader::ReadAt(uint64_t offset, void* out, size_t count) const {
    if (offset >= size_) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(int(handle_), to + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void WriteFileDirectly(const std::string& path, const std::function<void(const FileSink& sink)>& write) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) RaiseCreateError(path, std::strerror(errno));
    write([&](const uint8_t* data, size_t size) {
        if (int error = WriteAll(fd.Get(), data, size)) RaiseWriteError(error);
    });
    if (int error = fd.Close()) RaiseWriteError(error);
}

void SaveFileSafely(const std::string& path, const std::function<void(const std::string& tempPath)>& write) {
    const std::string target = FollowLinks(path);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) RaiseCreateError(path, std::strerror(errno));
    Descriptor original;
    if (exists) {
        if (!S_ISREG(old.st_mode)) RaiseCreateError(path, "Not a regular file");
        // The caller must be allowed to write the file itself, not only its folder: a save
        // never replaces a read-only file.
        original.Reset(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (original.Get() < 0) RaiseCreateError(path, std::strerror(errno));
    }

    std::string temp;
    // A new file gets the mode that creating it directly would give; a replacing one is
    // private until it has the old file's owner and mode.
    Descriptor created(CreateTemporaryFile(FolderOf(target), exists ? 0600 : 0666, temp));
    if (created.Get() < 0) RaiseCreateError(path, std::strerror(errno));
    created.Close();
    bool keepTemp = false;
    try {
        write(temp);
        if (exists && old.st_nlink > 1) {
            CopyInPlace(temp, original.Get(), keepTemp);
            ::unlink(temp.c_str());
            return;
        }
        if (exists) KeepOwnerAndMode(temp, old);
        SyncFile(temp);
        if (::rename(temp.c_str(), target.c_str()) != 0) RaiseCreateError(path, std::strerror(errno));
    } catch (...) {
        if (!keepTemp) ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace xls
