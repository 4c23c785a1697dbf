#pragma once
// What the shared string table needs of the record stream: read record headers and data,
// write raw bytes, seek. The record stream of a read or write is handed in through this.
#include <cstdint>

namespace xls {

class TRecordChannel {
public:
    virtual ~TRecordChannel() = default;
    // Reads a 4-byte record header; returns the bytes read (below 4 at the end).
    virtual int ReadHeader(uint16_t& id, uint16_t& length) = 0;
    // Reads record data; returns the bytes read (short at the end of the stream).
    virtual int Read(void* buffer, int count) = 0;
    // Writes bytes as they are: no counting, no splitting.
    virtual void WriteRaw(const void* buffer, int count) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    int64_t GetPosition() { return Seek(0, 1); }
    void WriteByte(uint8_t v) { WriteRaw(&v, 1); }
    void WriteWord(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        WriteRaw(b, 2);
    }
    void WriteDWord(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        WriteRaw(b, 4);
    }
    void WriteHeader(uint16_t id, uint16_t length) {
        WriteWord(id);
        WriteWord(length);
    }
};

}  // namespace xls
