// The BIFF8 workbook stream of the blank workbook, as a list of records.
#include <string_view>

#include "template/blank_parts.h"
#include "template/byte_writer.h"

namespace xls::blank {
namespace {

struct Record {
    uint16_t id;
    std::vector<uint8_t> body;
};

// A record body built field by field.
template <class Fill>
Record Make(uint16_t id, Fill fill) {
    ByteWriter w;
    fill(w);
    return {id, w.Take()};
}

Record Word(uint16_t id, uint16_t value) {
    return Make(id, [&](ByteWriter& w) { w.U16(value); });
}

Record Empty(uint16_t id) { return {id, {}}; }

Record Bof(uint16_t type) {
    return Make(0x0809, [&](ByteWriter& w) {
        w.U16(0x0600);  // BIFF8
        w.U16(type);
        w.U16(3515);  // build
        w.U16(1996);  // year
        w.U32(0);     // history flags
        w.U32(6);     // lowest version
    });
}

Record Font(uint8_t family) {
    return Make(0x0031, [&](ByteWriter& w) {
        w.U16(200);  // height in twips
        w.U16(0);    // options
        w.U16(0x7FFF);
        w.U16(400);  // weight
        w.U16(0);    // escapement
        w.U8(0);     // underline
        w.U8(family);
        w.U8(238);  // charset
        w.U8(0);
        w.U8(5);
        w.U8(1);  // UTF-16 characters
        w.Utf16(u"Arial");
    });
}

Record Xf(uint16_t font, uint16_t format, uint16_t type, uint8_t usedAttributes) {
    return Make(0x00E0, [&](ByteWriter& w) {
        w.U16(font);
        w.U16(format);
        w.U16(type);
        w.U8(0x20);  // general horizontal, bottom vertical
        w.U8(0);     // rotation
        w.U8(0);     // indent
        w.U8(usedAttributes);
        w.U32(0);  // borders
        w.U32(0);
        w.U16(0x20C0);  // pattern colours 64 and 65
    });
}

Record BuiltInStyle(uint16_t xf, uint8_t id) {
    return Make(0x0293, [&](ByteWriter& w) {
        w.U16(uint16_t(0x8000 | xf));
        w.U8(id);
        w.U8(0xFF);
    });
}

Record Double(uint16_t id, double value) {
    return Make(id, [&](ByteWriter& w) { w.F64(value); });
}

// A BIFF8 header or footer text of 8-bit characters.
Record PageText(uint16_t id, std::string_view text) {
    return Make(id, [&](ByteWriter& w) {
        w.U16(uint16_t(text.size()));
        w.U8(0);
        w.Ascii(text);
    });
}

// Office-drawing record header: version and instance, type, length.
void DrawingHeader(ByteWriter& w, uint8_t version, uint16_t instance, uint16_t type, uint32_t length) {
    w.U16(uint16_t(version | instance << 4));
    w.U16(type);
    w.U32(length);
}

Record DrawingGroup() {
    return Make(0x00EB, [](ByteWriter& w) {
        DrawingHeader(w, 15, 0, 0xF000, 82);
        DrawingHeader(w, 0, 0, 0xF006, 24);  // drawing group: ids in use
        w.U32(1025);                         // maximum shape id
        w.U32(2);                            // id clusters + 1
        w.U32(1);                            // shapes saved
        w.U32(1);                            // drawings saved
        w.U32(1);                            // cluster: drawing 1
        w.U32(1);                            // with 1 shape id used
        DrawingHeader(w, 3, 3, 0xF00B, 18);  // default shape properties
        w.U16(0x00BF);
        w.U32(0x00080008);
        w.U16(0x0181);
        w.U32(0x08000009);
        w.U16(0x01C0);
        w.U32(0x08000040);
        DrawingHeader(w, 0, 4, 0xF11E, 16);  // split menu colours
        w.U32(0x0800000D);
        w.U32(0x0800000C);
        w.U32(0x08000017);
        w.U32(0x100000F7);
    });
}

Record SheetDrawing() {
    return Make(0x00EC, [](ByteWriter& w) {
        DrawingHeader(w, 15, 0, 0xF002, 72);
        DrawingHeader(w, 0, 1, 0xF008, 8);  // drawing 1
        w.U32(1);                           // shapes
        w.U32(1024);                        // last shape id
        DrawingHeader(w, 15, 0, 0xF003, 48);
        DrawingHeader(w, 15, 0, 0xF004, 40);
        DrawingHeader(w, 1, 0, 0xF009, 16);  // group bounds
        w.Fill(0, 16);
        DrawingHeader(w, 2, 0, 0xF00A, 8);
        w.U32(1024);        // shape id
        w.U32(0x00000005);  // group, patriarch
    });
}

std::vector<Record> Globals(uint32_t sheetOffset) {
    std::vector<Record> r;
    r.push_back(Bof(0x0005));
    r.push_back(Word(0x00E1, 1200));  // INTERFACEHDR
    r.push_back(Word(0x00C1, 0));     // MMS
    r.push_back(Empty(0x00E2));       // INTERFACEEND
    r.push_back(Make(0x005C, [](ByteWriter& w) {  // WRITEACCESS
        w.U16(4);
        w.U8(0);
        w.Ascii("Calc");
        w.Fill(0x20, 105);
    }));
    r.push_back(Word(0x0042, 1200));  // CODEPAGE
    r.push_back(Word(0x0161, 0));     // DSF
    r.push_back(Word(0x013D, 1));     // TABID
    r.push_back(Word(0x009C, 14));    // FNGROUPCOUNT
    r.push_back(Word(0x0019, 0));     // WINDOWPROTECT
    r.push_back(Word(0x0012, 0));     // PROTECT
    r.push_back(Word(0x0013, 0));     // PASSWORD
    r.push_back(Word(0x01AF, 0));     // PROT4REV
    r.push_back(Word(0x01BC, 0));     // PROT4REVPASS
    r.push_back(Word(0x0040, 0));     // BACKUP
    r.push_back(Word(0x008D, 0));     // HIDEOBJ
    r.push_back(Make(0x003D, [](ByteWriter& w) {  // WINDOW1
        w.U16(0);
        w.U16(0);
        w.U16(16384);
        w.U16(8192);
        w.U16(0x0038);  // scroll bars and sheet tabs
        w.U16(0);       // active sheet
        w.U16(0);       // first visible tab
        w.U16(1);       // selected tabs
        w.U16(264);     // tab ratio
    }));
    r.push_back(Word(0x0022, 0));  // 1904 date mode
    r.push_back(Word(0x000E, 1));  // PRECISION
    r.push_back(Word(0x01B7, 0));  // REFRESHALL
    r.push_back(Word(0x00DA, 0));  // BOOKBOOL
    r.push_back(Font(2));
    for (int i = 0; i < 3; ++i) r.push_back(Font(0));
    r.push_back(Make(0x041E, [](ByteWriter& w) {  // FORMAT
        w.U16(164);
        w.U16(7);
        w.U8(0);
        w.Ascii("GENERAL");
    }));
    constexpr uint16_t kStyleXf = 0xFFF5, kCellXf = 0x0001;
    r.push_back(Xf(0, 164, kStyleXf, 0x00));
    for (uint16_t font : {1, 1, 2, 2}) r.push_back(Xf(font, 0, kStyleXf, 0xF4));
    for (int i = 5; i <= 14; ++i) r.push_back(Xf(0, 0, kStyleXf, 0xF4));
    r.push_back(Xf(0, 164, kCellXf, 0x00));
    for (uint16_t format : {43, 41, 44, 42, 9}) r.push_back(Xf(1, format, kStyleXf, 0xF0));
    r.push_back(BuiltInStyle(0, 0));   // Normal
    r.push_back(BuiltInStyle(16, 3));  // Comma
    r.push_back(BuiltInStyle(17, 6));  // Comma [0]
    r.push_back(BuiltInStyle(18, 4));  // Currency
    r.push_back(BuiltInStyle(19, 7));  // Currency [0]
    r.push_back(BuiltInStyle(20, 5));  // Percent
    r.push_back(Word(0x0160, 1));      // USESELFS
    r.push_back(Make(0x0085, [&](ByteWriter& w) {  // BOUNDSHEET
        w.U32(sheetOffset);
        w.U8(0);  // visible
        w.U8(0);  // worksheet
        w.U8(6);
        w.U8(0);
        w.Ascii("Sheet1");
    }));
    r.push_back(Make(0x008C, [](ByteWriter& w) {  // COUNTRY
        w.U16(385);
        w.U16(385);
    }));
    r.push_back(DrawingGroup());
    r.push_back(Empty(0x000A));  // EOF
    return r;
}

std::vector<Record> Sheet() {
    std::vector<Record> r;
    r.push_back(Bof(0x0010));
    r.push_back(Word(0x000C, 100));  // CALCCOUNT
    r.push_back(Word(0x000F, 1));    // REFMODE
    r.push_back(Word(0x0011, 0));    // ITERATION
    r.push_back(Double(0x0010, 0.001));  // DELTA
    r.push_back(Word(0x005F, 1));        // SAVERECALC
    r.push_back(Make(0x0080, [](ByteWriter& w) { w.Fill(0, 8); }));  // GUTS
    r.push_back(Make(0x0225, [](ByteWriter& w) {  // DEFAULTROWHEIGHT
        w.U16(0);
        w.U16(257);
    }));
    r.push_back(Word(0x0081, 0x04C1));  // WSBOOL
    r.push_back(Word(0x002A, 0));       // PRINTHEADERS
    r.push_back(Word(0x002B, 0));       // PRINTGRIDLINES
    r.push_back(Word(0x0082, 1));       // GRIDSET
    r.push_back(PageText(0x0014, "&C&\"Times New Roman,Regular\"&12&A"));
    r.push_back(PageText(0x0015, "&C&\"Times New Roman,Regular\"&12Page &P"));
    r.push_back(Word(0x0083, 0));  // HCENTER
    r.push_back(Word(0x0084, 0));  // VCENTER
    r.push_back(Double(0x0026, 0.7875));
    r.push_back(Double(0x0027, 0.7875));
    r.push_back(Double(0x0028, 1.0527777777777778));
    r.push_back(Double(0x0029, 1.0527777777777778));
    r.push_back(Make(0x00A1, [](ByteWriter& w) {  // SETUP
        w.U16(9);  // A4
        w.U16(100);
        w.U16(1);
        w.U16(1);
        w.U16(1);
        w.U16(0x0082);
        w.U16(300);
        w.U16(300);
        w.F64(0.7875);
        w.F64(0.7875);
        w.U16(1);
    }));
    r.push_back(Word(0x0055, 11));  // DEFCOLWIDTH
    r.push_back(Make(0x007D, [](ByteWriter& w) {  // COLINFO
        w.U16(0);
        w.U16(256);
        w.U16(2964);
        w.U16(15);
        w.U16(0);
        w.U16(0);
    }));
    r.push_back(Make(0x0200, [](ByteWriter& w) { w.Fill(0, 14); }));  // DIMENSIONS: empty sheet
    r.push_back(SheetDrawing());
    r.push_back(Make(0x023E, [](ByteWriter& w) {  // WINDOW2
        w.U16(0x06B6);
        w.U16(0);
        w.U16(0);
        w.U32(64);
        w.U16(0);
        w.U16(0);
        w.U32(0);
    }));
    r.push_back(Make(0x001D, [](ByteWriter& w) {  // SELECTION
        w.U8(3);
        w.U16(0);
        w.U16(0);
        w.U16(0);
        w.U16(1);
        w.U16(0);
        w.U16(0);
        w.U8(0);
        w.U8(0);
    }));
    r.push_back(Empty(0x000A));  // EOF
    return r;
}

size_t StreamSize(const std::vector<Record>& records) {
    size_t size = 0;
    for (const Record& r : records) size += 4 + r.body.size();
    return size;
}

}  // namespace

std::vector<uint8_t> WorkbookStream() {
    // BOUNDSHEET holds the sheet's offset, which is the size of the globals.
    std::vector<Record> globals = Globals(0);
    globals = Globals(uint32_t(StreamSize(globals)));
    ByteWriter w;
    for (const std::vector<Record>& part : {globals, Sheet()})
        for (const Record& r : part) {
            w.U16(r.id);
            w.U16(uint16_t(r.body.size()));
            w.Bytes(r.body);
        }
    return w.Take();
}

}  // namespace xls::blank
