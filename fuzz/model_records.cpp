// Feeds the workbook model's record readers: the first byte picks the reader and the file
// version, the rest is the record data (for SST: a stream of SST and CONTINUE records).
// Whatever is read is written back, and shared strings are released again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"
#include "engine/model/palette.h"
#include "engine/model/sst.h"
#include "platform/exception.h"

namespace {

class BytesChannel : public xls::TRecordChannel {
public:
    BytesChannel(const uint8_t* data, size_t size) : in_(data, data + size) {}
    int ReadHeader(uint16_t& id, uint16_t& length) override {
        uint8_t b[4];
        int n = Read(b, 4);
        if (n == 4) {
            id = uint16_t(b[0] | b[1] << 8);
            length = uint16_t(b[2] | b[3] << 8);
        }
        return n;
    }
    int Read(void* buffer, int count) override {
        size_t n = std::min(size_t(count), in_.size() - pos_);
        if (n > 0) std::memcpy(buffer, in_.data() + pos_, n);
        pos_ += n;
        return int(n);
    }
    void WriteRaw(const void* buffer, int count) override {
        auto* p = static_cast<const uint8_t*>(buffer);
        if (out_ + size_t(count) > written_.size()) written_.resize(out_ + size_t(count));
        if (count > 0) std::memcpy(written_.data() + out_, p, size_t(count));
        out_ += size_t(count);
    }
    int64_t Seek(int64_t offset, int origin) override {
        int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(out_) : int64_t(written_.size());
        out_ = size_t(base + offset);
        return int64_t(out_);
    }

private:
    std::vector<uint8_t> in_;
    size_t pos_ = 0;
    std::vector<uint8_t> written_;
    size_t out_ = 0;
};

const xls::TExcelVersion kVersions[] = {xls::xvExcel21, xls::xvExcel30, xls::xvExcel40,
                                        xls::xvExcel50, xls::xvExcel97};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t pick = data[0];
    xls::TExcelVersion version = kVersions[(pick >> 4) % 5];
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    try {
        xls::TXFonts fonts;
        xls::TCellFormats formats(&fonts);
        switch (pick & 0x0F) {
        case 0:
            fonts.ReadFONT(version, body, n);
            fonts.WriteFONTs(version);
            break;
        case 1:
            formats.NumberFormats().ReadFORMAT(version, (pick & 0x80) ? 0x001E : 0x041E, body, n);
            formats.NumberFormats().WriteFORMATs(version);
            break;
        case 2:
            formats.ReadXF(version, body, n);
            formats.WriteXFs(version);
            break;
        case 3:
            xls::ReadPaletteRecord(body, n);
            xls::WritePaletteRecord();
            xls::ResetPalette();
            break;
        default: {
            BytesChannel ch(body, n);
            uint16_t id = 0, length = 0;
            if (ch.ReadHeader(id, length) < 4) break;
            xls::TSST2 sst(&fonts);
            try {
                sst.Read(ch, length);
            } catch (const xls::Exception&) {
            }
            sst.Write(ch);
            for (int i = 0; i < sst.ReadCount(); ++i) {
                xls::TSSTEntry* e = sst.GetReadEntry(i);
                if (e) ++e->RefCount, sst.Release(e);
            }
            break;
        }
        }
    } catch (const xls::Exception&) {
    }
    xls::ResetPalette();
    return 0;
}
