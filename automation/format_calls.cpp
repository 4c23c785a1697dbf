// Formatting one cell: font, colours, alignment, font styles and borders. Each put is a
// chain of its own from the application down to the cell. Every record starts with
// 0 lead, 2 Sheet, 6 Column, 10 Row (1-based).
#include <array>
#include <string>

#include "automation/cell_call.h"
#include "automation/connection.h"
#include "automation/late_binding.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/in_place_record.h"
#include "host/format_fields.h"

using namespace xls;

namespace {

constexpr int16_t kHorizontal[] = {-4131, -4108, -4152, -4130};  // left, centre, right, justify
constexpr int16_t kVertical[] = {-4160, -4108, -4107};           // top, centre, bottom

int32_t BorderWeight(int32_t style) {
    switch (style) {
        case 1: return 2;       // thin
        case 2: return -4138;   // medium
        case 3: return 4;       // thick
        default: return 0;
    }
}

}  // namespace

// Record: 14 Size (points), 18 NameLen, 22 Name[256].
ORV2_API int32_t ORV2_CALL FontSizeName(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::FontSizeName, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        OlePut(OleFunction(c.Cell(), u"Font"), u"Name", {Variant::Text(r.WideTextIn(18, 22, 256))});
        int32_t size = r.Int32(14);
        OlePut(OleFunction(c.Cell(), u"Font"), u"Size", {Variant::ByRef(VT_I4, &size)});
    });
}

// Record: 14 Red, 18 Green, 22 Blue.
ORV2_API int32_t ORV2_CALL FontColor(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::FontColor, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        int32_t colour = int32_t(ColourIn(r));
        OlePut(OleFunction(c.Cell(), u"Font"), u"Color", {Variant::ByRef(VT_I4, &colour)});
    });
}

// Record: 14 Red, 18 Green, 22 Blue.
ORV2_API int32_t ORV2_CALL BackgroundColor(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::BackgroundColor, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        int32_t colour = int32_t(ColourIn(r));
        OlePut(OleFunction(c.Cell(), u"Interior"), u"Color", {Variant::ByRef(VT_I4, &colour)});
    });
}

// Record: 14 Horizontal (1 left, 2 centre, 3 right, 4 justify), 18 Vertical (1 top,
// 2 centre, 3 bottom); a code outside its range puts nothing on its axis.
ORV2_API int32_t ORV2_CALL Align(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::Align, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        int32_t horizontal = r.Int32(14), vertical = r.Int32(18);
        if (horizontal >= 1 && horizontal <= 4)
            OlePut(c.Cell(), u"HorizontalAlignment", {Variant::I2(kHorizontal[horizontal - 1])});
        if (vertical >= 1 && vertical <= 3)
            OlePut(c.Cell(), u"VerticalAlignment", {Variant::I2(kVertical[vertical - 1])});
    });
}

// Record: 14 CodeCount, 18 Codes[18]: bold, italic, underline, strikeout, superscript,
// subscript; all six are put, those without a code off.
ORV2_API int32_t ORV2_CALL FontFormat(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::FontFormat, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        if (r.Int32(14) <= 0) return;
        std::array<uint8_t, 6> flags = CodesIn<6>(r, 18);
        static const char16_t* const kMembers[6] = {u"Bold",          u"Italic",      u"Underline",
                                                    u"Strikethrough", u"Superscript", u"Subscript"};
        for (int i = 0; i < 6; ++i)
            OlePut(OleFunction(c.Cell(), u"Font"), kMembers[i], {Variant::Bool(flags[size_t(i)] != 0)});
    });
}

// Record: 14 CodeCount, 18 Codes[60]: bytes 0 to 3 switch the left, right, top and bottom
// edges on (1), bytes 4 to 19 are their styles as 32-bit integers (1 thin, 2 medium,
// 3 thick). All four edges are put: an edge that is not on loses its line.
ORV2_API int32_t ORV2_CALL Border(void* record, int32_t sizeMinus1) noexcept {
    return CellCall(ExportId::Border, record, sizeMinus1, [](InPlaceRecord& r, HostCell& c) {
        if (r.Int32(14) <= 0) return;
        std::array<uint8_t, 20> codes = CodesIn<20>(r, 60);
        static const int32_t kEdges[4] = {7, 10, 8, 9};  // left, right, top, bottom
        for (int edge = 0; edge < 4; ++edge) {
            const uint8_t* packed = codes.data() + 4 + 4 * edge;  // little-endian
            int32_t style = int32_t(uint32_t(packed[0]) | uint32_t(packed[1]) << 8 | uint32_t(packed[2]) << 16 |
                                    uint32_t(packed[3]) << 24);
            if (codes[size_t(edge)] == 1) {
                OlePut(OleGet(c.Cell(), u"Borders", {Variant::I4(kEdges[edge])}), u"LineStyle", {Variant::I4(1)});
                int32_t weight = BorderWeight(style);
                OlePut(OleGet(c.Cell(), u"Borders", {Variant::I4(kEdges[edge])}), u"Weight",
                       {Variant::ByRef(VT_I4, &weight)});
            } else {
                OlePut(OleGet(c.Cell(), u"Borders", {Variant::I4(kEdges[edge])}), u"LineStyle",
                       {Variant::I2(-4142)});
            }
        }
    });
}
