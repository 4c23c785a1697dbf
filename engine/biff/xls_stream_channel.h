#pragma once
// The record stream as the channel through which the shared string table reads and
// writes its records.
#include "engine/biff/xls_stream.h"
#include "engine/biff/record_channel.h"

namespace xls {

class TXLSStreamChannel : public TRecordChannel {
public:
    explicit TXLSStreamChannel(TXLSStream& stream) : stream_(stream) {}
    int ReadHeader(uint16_t& id, uint16_t& length) override {
        TRecordHeader h;
        int n = int(stream_.ReadHeader(h));
        id = h.Id;
        length = h.Length;
        return n;
    }
    int Read(void* buffer, int count) override { return count > 0 ? int(stream_.Read(buffer, size_t(count))) : 0; }
    void WriteRaw(const void* buffer, int count) override {
        if (count > 0) stream_.WriteRaw(buffer, size_t(count));
    }
    int64_t Seek(int64_t offset, int origin) override { return stream_.Seek(offset, origin); }

private:
    TXLSStream& stream_;
};

}  // namespace xls
