#include "host/host_record.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace xls {

HostRecord::HostRecord(const void* host, int32_t sizeMinus1, size_t layoutSize)
    : host_(static_cast<const uint8_t*>(host)), layout_(layoutSize) {
    bytes_ = inline_.data();
    int64_t size = int64_t(sizeMinus1) + 1;
    if (host != nullptr && size > 0) {
        passed_ = size;
        hostBytes_ = size_t(std::min<uint64_t>(uint64_t(size), layoutSize));
    }
}

void HostRecord::Reserve(size_t end) const {
    if (end <= kInline || large_) return;
    large_.reset(new uint8_t[layout_]);
    std::memcpy(large_.get(), inline_.data(), loaded_);
    bytes_ = large_.get();
}

const uint8_t* HostRecord::Loaded(size_t end) const {
    if (end > loaded_) {
        Reserve(end);
        size_t copyEnd = std::min(end, hostBytes_);
        if (copyEnd > loaded_) std::memcpy(bytes_ + loaded_, host_ + loaded_, copyEnd - loaded_);
        size_t from = std::max(loaded_, copyEnd);
        if (end > from) std::memset(bytes_ + from, 0, end - from);
        loaded_ = end;
    }
    return bytes_;
}

uint8_t* HostRecord::ForWriting(size_t offset, size_t width) {
    CheckField(offset, width);
    // The bytes before the field keep what the host passed; the field itself need not be read.
    Loaded(offset);
    Reserve(offset + width);
    loaded_ = std::max(loaded_, offset + width);
    setBegin_ = std::min(setBegin_, offset);
    setEnd_ = std::max(setEnd_, offset + width);
    return bytes_ + offset;
}

void HostRecord::SetByte(size_t offset, uint8_t value) { *ForWriting(offset, 1) = value; }

void HostRecord::SetWord(size_t offset, uint16_t value) { SetU16(ForWriting(offset, 2), value); }
void HostRecord::SetInt32(size_t offset, int32_t value) { SetU32(ForWriting(offset, 4), static_cast<uint32_t>(value)); }
void HostRecord::SetDouble(size_t offset, double value) { SetF64(ForWriting(offset, 8), value); }

std::string HostRecord::TextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return ArrayText(arrayOffset, arraySize, Int32(countOffset));
}

std::string HostRecord::ArrayText(size_t arrayOffset, size_t arraySize, int64_t maxChars) const {
    CheckField(arrayOffset, arraySize);
    if (maxChars <= 0) return {};
    // An array none of which was copied is read in the host's buffer, as much of it as the
    // host passed; one the copy reaches is read in the copy.
    if (arrayOffset >= loaded_) {
        if (hostBytes_ <= arrayOffset) return {};
        return std::string(RecordTextIn(host_ + arrayOffset, std::min(hostBytes_ - arrayOffset, arraySize), maxChars));
    }
    return std::string(RecordTextIn(Loaded(arrayOffset + arraySize) + arrayOffset, arraySize, maxChars));
}

std::u16string HostRecord::WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
    return AnsiToWide(TextIn(countOffset, arrayOffset, arraySize));
}

void HostRecord::TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text) {
    CheckField(countOffset, 4);
    CheckField(arrayOffset, arraySize);
    const size_t n = RecordTextOutLength(text.size(), arraySize);
    uint8_t* array = ForWriting(arrayOffset, n + 1);
    std::memcpy(array, text.data(), n);
    array[n] = 0;
    SetInt32(countOffset, static_cast<int32_t>(n));
}

void HostRecord::WriteBack(void* host) const {
    if (host == nullptr || passed_ <= 0) return;
    size_t end = std::min(setEnd_, hostBytes_);
    if (setBegin_ < end) std::memcpy(static_cast<uint8_t*>(host) + setBegin_, bytes_ + setBegin_, end - setBegin_);
}

}  // namespace xls
