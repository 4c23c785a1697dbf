#pragma once
// The export's own copy of the host's parameter record, and the text rules of the
// records. The host's buffer is touched only by the constructor (reading) and by
// WriteBack (writing), and never beyond the smaller of the size it passed and the layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class HostRecord {
public:
    // Starts zero-filled with the layout's size and copies in min(size passed, layout size)
    // bytes; a null record or a size of 0 or less copies nothing. The host passes its
    // record's size minus 1.
    HostRecord(const void* host, int32_t sizeMinus1, size_t layoutSize);

    // The size the host passed (sizeMinus1 + 1; 0 for a null record).
    int64_t PassedSize() const { return passed_; }
    size_t LayoutSize() const { return bytes_.size(); }

    uint8_t Byte(size_t offset) const;
    uint16_t Word(size_t offset) const;
    int16_t Int16(size_t offset) const { return static_cast<int16_t>(Word(offset)); }
    int32_t Int32(size_t offset) const;
    double Double(size_t offset) const;

    void SetByte(size_t offset, uint8_t value);
    void SetWord(size_t offset, uint16_t value);
    void SetInt32(size_t offset, int32_t value);
    void SetDouble(size_t offset, double value);

    // A text field: the array's characters up to its first NUL (all of them when there is
    // none), cut to the count at countOffset when that is smaller; a count of 0 or less
    // gives the empty text.
    std::string TextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const;
    // The array's characters up to its first NUL, at most maxChars of them (none for 0 or
    // less).
    std::string ArrayText(size_t arrayOffset, size_t arraySize, int64_t maxChars) const;
    // The same text converted to UTF-16 with the calling thread's ANSI code page.
    std::u16string WideTextIn(size_t countOffset, size_t arrayOffset, size_t arraySize) const;

    // Text out: at most arraySize - 1 bytes of the text into the array, then a NUL byte;
    // the count gets the number of bytes written. The array's bytes after the NUL stay
    // as they are.
    void TextOut(size_t countOffset, size_t arrayOffset, size_t arraySize, std::string_view text);

    // Copies the record into the host's buffer: min(size passed, layout size) bytes.
    void WriteBack(void* host) const;

private:
    void CheckField(size_t offset, size_t width) const;

    std::vector<uint8_t> bytes_;
    int64_t passed_ = 0;
};

}  // namespace xls
