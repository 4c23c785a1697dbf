// The OLE side streams of the blank workbook.
#include "template/blank_parts.h"
#include "template/byte_writer.h"

namespace xls::blank {
namespace {

// Property types.
constexpr uint32_t VT_I2 = 2;
constexpr uint32_t VT_LPSTR = 0x1E;
constexpr uint32_t VT_FILETIME = 0x40;
constexpr uint32_t VT_CF = 0x47;
constexpr uint16_t kUtf8CodePage = 0xFDE9;

void ExcelClsid(ByteWriter& w) { w.Guid(0x00020810, 0x0000, 0x0000, 0xC000000000000046); }

// The header of a property-set stream, for the given number of sets.
void PropertySetHeader(ByteWriter& w, uint32_t sets) {
    w.U16(0xFFFE);      // byte order
    w.U16(0);           // format version
    w.U32(0x00020001);  // system identifier
    w.Fill(0, 16);      // CLSID
    w.U32(sets);
}

// A set holding only the code-page property.
void CodePageOnlySet(ByteWriter& w) {
    w.U32(24);  // size
    w.U32(1);   // properties
    w.U32(1);   // code page, at offset 16
    w.U32(16);
    w.U32(VT_I2);
    w.U16(kUtf8CodePage);
    w.U16(0);
}

// The thumbnail: a white 118 x 160 device-independent bitmap, 24 bits per pixel.
std::vector<uint8_t> Thumbnail() {
    constexpr uint32_t width = 118, height = 160;
    constexpr uint32_t rowBytes = (width * 3 + 3) / 4 * 4;  // rows padded to 4 bytes
    ByteWriter w;
    w.U32(40);  // BITMAPINFOHEADER size
    w.U32(width);
    w.U32(height);
    w.U16(1);   // planes
    w.U16(24);  // bits per pixel
    w.U32(0);   // BI_RGB
    w.U32(rowBytes * height);
    w.Fill(0, 16);  // resolution and palette fields
    for (uint32_t row = 0; row < height; ++row) {
        w.Fill(0xFF, width * 3);
        w.Fill(0, rowBytes - width * 3);
    }
    w.Fill(0, 512);
    return w.Take();
}

}  // namespace

std::vector<uint8_t> CompObjStream() {
    ByteWriter w;
    w.U16(0x0001);
    w.U16(0xFFFE);
    w.U32(0x00000A03);
    w.U32(0xFFFFFFFF);
    ExcelClsid(w);
    const char userType[] = "Microsoft Excel 97-Tabelle";
    w.U32(sizeof userType);
    w.Ascii(std::string_view(userType, sizeof userType));
    const char format[] = "Biff8";
    w.U32(sizeof format);
    w.Ascii(std::string_view(format, sizeof format));
    w.U32(0);  // no third string
    return w.Take();
}

std::vector<uint8_t> OleStream() {
    ByteWriter w;
    w.U32(0x02000001);
    w.Fill(0, 16);
    return w.Take();
}

std::vector<uint8_t> DocumentSummaryInformationStream() {
    ByteWriter w;
    PropertySetHeader(w, 2);
    w.Guid(0xD5CDD502, 0x2E9C, 0x101B, 0x939708002B2CF9AE);
    w.U32(68);
    w.Guid(0xD5CDD505, 0x2E9C, 0x101B, 0x939708002B2CF9AE);
    w.U32(92);
    CodePageOnlySet(w);
    CodePageOnlySet(w);
    return w.Take();
}

std::vector<uint8_t> SummaryInformationStream() {
    std::vector<uint8_t> thumbnail = Thumbnail();
    ByteWriter set;
    const uint32_t ids[] = {1, 9, 10, 11, 12, 13, 17};
    const uint32_t count = sizeof ids / sizeof ids[0];
    const uint32_t valuesStart = 8 + 8 * count;
    // Each value's offset from the set's start: code page 8 bytes, revision 12, times 12.
    const uint32_t offsets[] = {valuesStart,      valuesStart + 8,  valuesStart + 20, valuesStart + 32,
                                valuesStart + 44, valuesStart + 56, valuesStart + 68};
    const uint32_t setSize = offsets[6] + 16 + uint32_t(thumbnail.size());
    set.U32(setSize);
    set.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        set.U32(ids[i]);
        set.U32(offsets[i]);
    }
    set.U32(VT_I2);  // 1: code page
    set.U16(kUtf8CodePage);
    set.U16(0);
    set.U32(VT_LPSTR);  // 9: revision number "0"
    set.U32(2);
    set.Ascii(std::string_view("0\0", 2));
    set.U16(0);
    for (int time = 0; time < 4; ++time) {  // 10 to 13: editing time, printed, created, saved
        set.U32(VT_FILETIME);
        set.U64(0);
    }
    set.U32(VT_CF);  // 17: thumbnail, a Windows clipboard format
    set.U32(8 + uint32_t(thumbnail.size()));
    set.U32(0xFFFFFFFF);
    set.U32(8);  // CF_DIB
    set.Bytes(thumbnail);

    ByteWriter w;
    PropertySetHeader(w, 1);
    w.Guid(0xF29F85E0, 0x4FF9, 0x1068, 0xAB9108002B27B3D9);
    w.U32(48);
    w.Bytes(set.Data());
    return w.Take();
}

}  // namespace xls::blank
