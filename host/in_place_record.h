#pragma once
// The host's parameter record worked on where it lies, for the exports called once a cell.
// When the host passed the whole layout, fields are read from its buffer and results
// written straight into it, so an export that answers sets its fields only after every
// value is computed: what it hands back on a failure is then nothing. A record shorter
// than the layout (or none) is worked on in a copy of the layout's size, zero beyond what
// the host passed, whose bytes go back to the host by Commit. Nothing is ever read or
// written beyond the smaller of the size the host passed and the layout.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/record_rules.h"
#include "platform/codepage.h"
#include "platform/le_bytes.h"

namespace xls {

class InPlaceRecord {
public:
    // The host passes its record's size minus 1.
    InPlaceRecord(void* host, int32_t sizeMinus1, size_t layoutSize) : layout_(layoutSize) {
        const int64_t size = int64_t(sizeMinus1) + 1;
        if (host != nullptr && size > 0) passed_ = size;
        if (passed_ >= int64_t(layoutSize)) {
            bytes_ = static_cast<uint8_t*>(host);
        } else {
            copy_.reset(CopyOf(host, passed_, layoutSize));
            bytes_ = copy_.get();
            host_ = host;
        }
    }
    InPlaceRecord(const InPlaceRecord&) = delete;
    InPlaceRecord& operator=(const InPlaceRecord&) = delete;

    // The size the host passed (sizeMinus1 + 1; 0 for a null record).
    int64_t PassedSize() const { return passed_; }

    uint8_t Byte(size_t offset) const { return *Field(offset, 1); }
    uint16_t Word(size_t offset) const { return GetU16(Field(offset, 2)); }
    int16_t Int16(size_t offset) const { return static_cast<int16_t>(Word(offset)); }
    int32_t Int32(size_t offset) const { return static_cast<int32_t>(GetU32(Field(offset, 4))); }
    double Double(size_t offset) const { return GetF64(Field(offset, 8)); }

    void SetByte(size_t offset, uint8_t value) { *Field(offset, 1) = value; }
    void SetWord(size_t offset, uint16_t value) { SetU16(Field(offset, 2), value); }
    void SetInt32(size_t offset, int32_t value) { SetU32(Field(offset, 4), static_cast<uint32_t>(value)); }
    void SetDouble(size_t offset, double value) { SetF64(Field(offset, 8), value); }

    // A text field by RecordTextIn, as HostRecord::TextIn reads it, without a copy.
    std::string_view TextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const {
        return ArrayText(arrayOffset, arraySize, Int32(countOffset));
    }
    // The array's characters up to its first NUL, at most maxChars of them (none for 0 or
    // less), as HostRecord::ArrayText reads them.
    std::string_view ArrayText(size_t arrayOffset, size_t arraySize, int64_t maxChars) const {
        return RecordTextIn(Field(arrayOffset, arraySize), arraySize, maxChars);
    }
    // The same text when it is all ASCII (RecordAsciiTextIn); false otherwise.
    bool AsciiTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view& text) const {
        return RecordAsciiTextIn(Field(arrayOffset, arraySize), arraySize, Int32(countOffset), text);
    }
    // The same text converted to UTF-16 with the calling thread's ANSI code page.
    std::u16string WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const;
    // Text out as HostRecord::TextOut writes it.
    void TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text);
    // The same for Latin-1 text (each byte its own code point), which reaches the host in
    // its code page, byte for byte as WideToAnsi gives it.
    // Inline, as the cell calls hand out one such text a call.
    void Latin1TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view latin1) {
        size_t n = latin1.size();
        char* array = TextRoom(countOffset, arrayOffset, arraySize, n);
        Latin1ToAnsi(latin1.substr(0, n), array);
    }

    // Hands a copy's bytes back to the host; nothing to do for a record worked on in place.
    void Commit() const {
        if (copy_) CopyBack(host_, copy_.get(), passed_);
    }

private:
    uint8_t* Field(size_t offset, size_t width) const {
        CheckRecordField(offset, width, layout_);
        return bytes_ + offset;
    }
    // Room for a text out of `length` bytes, cut to arraySize - 1: the count and the NUL
    // are set, the bytes go to the place returned.
    char* TextRoom(size_t countOffset, size_t arrayOffset, size_t arraySize, size_t& length) {
        uint8_t* count = Field(countOffset, 4);
        char* array = reinterpret_cast<char*>(Field(arrayOffset, arraySize));
        length = RecordTextOutLength(length, arraySize);
        array[length] = 0;
        SetU32(count, uint32_t(length));
        return array;
    }
    // The copy is made and handed back by functions that take no record, so that a record
    // the export keeps to itself stays in registers with its layout's size known.
    // CopyOf: a layout's worth of bytes, the `passed` bytes of the host's record, zero beyond.
    static uint8_t* CopyOf(const void* host, int64_t passed, size_t layoutSize);
    static void CopyBack(void* host, const uint8_t* copy, int64_t passed);

    size_t layout_;
    int64_t passed_ = 0;
    uint8_t* bytes_ = nullptr;
    void* host_ = nullptr;  // the host's buffer, for a copy
    std::unique_ptr<uint8_t[]> copy_;
};

}  // namespace xls
