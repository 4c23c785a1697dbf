#pragma once
// The one exception class of the system: an English message, raised by every failure.
#include <exception>
#include <string>

namespace xls {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failure told as a heading with its cause on the next line. Lines break with CR LF, as the
// host's message texts do: a carriage return alone shows as no break where a host writes the
// message out.
inline Exception WithCause(const std::string& heading, const Exception& cause) {
    return Exception(heading + "\r\n" + cause.Message());
}

// The class library's list-index error: "List index out of bounds (%d)".
[[noreturn]] void RaiseListIndexError(long long index);

// Raises when index is outside 0 .. count - 1.
inline void CheckListIndex(long long index, long long count) {
    if (index < 0 || index >= count) RaiseListIndexError(index);
}

}  // namespace xls
