// A file written at any offset, on Windows.
#include "platform/file_writer.h"

#include <windows.h>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/win/system_error_win.h"

namespace xls {
namespace {

[[noreturn]] void RaiseWriteError() { throw Exception(Format("Stream write error. %s", LastErrorText().c_str())); }

HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

FileWriter::FileWriter(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw Exception(Format("Cannot create file \"%s\". %s", WideToUtf8(AnsiToWide(path)).c_str(),
                               LastErrorText().c_str()));
    handle_ = reinterpret_cast<intptr_t>(file);
}

FileWriter::~FileWriter() {
    if (handle_ != -1) CloseHandle(Handle(handle_));
}

void FileWriter::WriteAt(uint64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        OVERLAPPED where = At(offset + done);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(Handle(handle_), p + done, chunk, &n, &where) || n == 0) RaiseWriteError();
        done += n;
    }
}

size_t FileWriter::ReadAt(uint64_t offset, void* out, size_t count) const {
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        OVERLAPPED where = At(offset + done);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(Handle(handle_), to + done, chunk, &n, &where) || n == 0) break;
        done += n;
    }
    return done;
}

void FileWriter::Truncate(uint64_t size) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle_))) RaiseWriteError();
}

void FileWriter::Close() {
    const intptr_t h = handle_;
    handle_ = -1;
    if (h != -1 && !CloseHandle(Handle(h))) RaiseWriteError();
}

}  // namespace xls
