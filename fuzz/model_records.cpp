// Feeds the workbook model's record readers: the first byte picks the reader and the file
// version, the rest is the record data (for SST: a stream of SST and CONTINUE records).
// Whatever is read is written back, and shared strings are released again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/biff/stream.h"
#include "engine/biff/xls_stream_channel.h"
#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"
#include "engine/model/palette.h"
#include "engine/model/sst.h"
#include "platform/exception.h"

namespace {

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
            // Through the record stream, as the workbook reader and writer use it.
            xls::TMemoryStream in(std::vector<uint8_t>(body, body + n)), out;
            xls::TXLSStream reader, writer;
            reader.OpenRecords(in, xls::xvExcel97);
            writer.OpenRecords(out, xls::xvExcel97);
            xls::TXLSStreamChannel ch(reader), written(writer);
            uint16_t id = 0, length = 0;
            if (ch.ReadHeader(id, length) < 4) break;
            xls::TSST2 sst(&fonts);
            try {
                sst.Read(ch, length);
            } catch (const xls::Exception&) {
            }
            sst.Write(written);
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
