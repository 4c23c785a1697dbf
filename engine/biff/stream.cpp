#include "engine/biff/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

size_t TMemoryStream::Read(void* buffer, size_t count) {
    if (position_ >= data_.size()) return 0;
    size_t n = std::min(count, data_.size() - position_);
    if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

const uint8_t* TMemoryStream::InPlace(size_t& available, int64_t& at) {
    available = 0;
    if (position_ >= data_.size()) return nullptr;
    available = data_.size() - position_;
    at = int64_t(position_);
    return data_.data() + position_;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return;
    WriteAt(data_, position_, buffer, count);
    position_ += count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<int64_t>(position_) : Size();
    int64_t target = base + offset;
    if (target < 0) throw Exception("Stream seek error");
    position_ = static_cast<size_t>(target);
    return target;
}

void TMemoryStream::SetBytes(std::vector<uint8_t> bytes) {
    data_ = std::move(bytes);
    position_ = 0;
}

}  // namespace xls
