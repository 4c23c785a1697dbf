#pragma once
// The host's parameter record as an export sees it, and the text rules of the records.
// Fields are decoded where they lie in the host's buffer, during the call; a field the
// host's record is too short for reads as zeros. Fields the export sets go to a copy of
// the record's head, which WriteBack alone writes to the host's buffer, and only the bytes
// the export set. Nothing is ever read or written beyond the smaller of the size the host
// passed and the layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/record_rules.h"
#include "platform/le_bytes.h"

namespace xls {

class HostRecord {
public:
    // A record of the layout's size whose first min(size passed, layout size) bytes are the
    // host's and the rest zero; a null record or a size of 0 or less has none of the host's.
    // The host passes its record's size minus 1.
    HostRecord(const void* host, int32_t sizeMinus1, size_t layoutSize);
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;

    // The size the host passed (sizeMinus1 + 1; 0 for a null record).
    int64_t PassedSize() const { return passed_; }

    // Fields are decoded inline: every export reads a few of them.
    uint8_t Byte(size_t offset) const { return *Field(offset, 1); }
    uint16_t Word(size_t offset) const { return GetU16(Field(offset, 2)); }
    int16_t Int16(size_t offset) const { return static_cast<int16_t>(Word(offset)); }
    int32_t Int32(size_t offset) const { return static_cast<int32_t>(GetU32(Field(offset, 4))); }
    double Double(size_t offset) const { return GetF64(Field(offset, 8)); }

    void SetByte(size_t offset, uint8_t value);
    void SetWord(size_t offset, uint16_t value);
    void SetInt32(size_t offset, int32_t value);
    void SetDouble(size_t offset, double value);

    // A text field by RecordTextIn: the array's characters up to its first NUL, cut to the
    // count at countOffset.
    std::string TextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const;
    // The array's characters up to its first NUL, at most maxChars of them (none for 0 or
    // less).
    std::string ArrayText(size_t arrayOffset, size_t arraySize, int64_t maxChars) const;
    // The same text converted to UTF-16 with the calling thread's ANSI code page.
    std::u16string WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const;

    // Text out by RecordTextOutLength: at most arraySize - 1 bytes of the text into the
    // array, then a NUL byte; the count gets the number of bytes written.
    void TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text);

    // Copies the bytes set since construction into the host's buffer, none beyond
    // min(size passed, layout size).
    void WriteBack(void* host) const;

private:
    void CheckField(size_t offset, size_t width) const { CheckRecordField(offset, width, layout_); }
    // The bytes of a field, checked against the layout: in the host's buffer where it
    // holds them and none was copied, else in the copy.
    const uint8_t* Field(size_t offset, size_t width) const {
        CheckField(offset, width);
        if (offset >= loaded_ && width <= hostBytes_ && offset <= hostBytes_ - width) return host_ + offset;
        return Loaded(offset + width) + offset;
    }
    // The first `end` bytes, copied in from the host (zero beyond what it passed) on first use.
    const uint8_t* Loaded(size_t end) const;
    // Room for the first `end` bytes: beyond the inline head, a buffer of the layout's size.
    void Reserve(size_t end) const;
    // Room for bytes [offset, offset + width) that are about to be set.
    uint8_t* ForWriting(size_t offset, size_t width);

    // The copy of the head of most records fits inline; a 32 KiB one gets a buffer of its
    // own only when a field beyond the head is copied.
    static constexpr size_t kInline = 512;
    const uint8_t* host_;
    int64_t passed_ = 0;
    size_t layout_;
    size_t hostBytes_ = 0;  // min(size passed, layout size)
    mutable size_t loaded_ = 0;
    size_t setBegin_ = SIZE_MAX, setEnd_ = 0;
    mutable std::array<uint8_t, kInline> inline_;
    mutable std::unique_ptr<uint8_t[]> large_;
    mutable uint8_t* bytes_;
};

}  // namespace xls
