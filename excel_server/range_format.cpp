#include "excel_server/range_format.h"

#include <cmath>

#include "engine/model/cells.h"
#include "engine/model/fonts.h"
#include "engine/model/palette.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls::excel {
namespace {

constexpr int32_t kNone = -4142;

// The palette entry nearest to an RGB colour (red in the low byte).
TExcelColor PaletteIndexOf(int32_t color) {
    if (color < 0 || color > 0xFFFFFF) throw Exception(Format("Colour %d is outside 0 to 16777215", color));
    return ClosestPaletteIndex(static_cast<TColorRef>(color));
}

// One object for all cells of an area; a put changes every cell, a get reads the first.
class AreaObject : public ServerObject {
public:
    AreaObject(BookPtr book, int id, CellArea area) : book_(std::move(book)), id_(id), area_(area) {}

protected:
    // A cell the area would format past the last row of the workbook's version is refused
    // before any cell changes.
    template <class F>
    void ForEachCell(F&& f) {
        TSheet& sheet = book_->SheetById(id_);
        sheet.CheckWrittenCell(area_.Col2, area_.Row2);
        for (int row = area_.Row1; row <= area_.Row2; ++row)
            for (int col = area_.Col1; col <= area_.Col2; ++col) f(FormattedCell(sheet, col, row));
    }
    // The format of the first cell, or the one it would get.
    const TCellFormat& FirstCell() { return FormatOfCell(book_->SheetById(id_), area_.Col1, area_.Row1); }

    BookPtr book_;
    int id_;
    CellArea area_;
};

class Font : public AreaObject {
    enum : DISPID { kName = 1, kSize, kColor, kBold, kItalic, kUnderline, kStrikethrough, kSuperscript, kSubscript };

public:
    using AreaObject::AreaObject;

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Name", kName, kGet | kPut},     {u"Size", kSize, kGet | kPut},
                                         {u"Color", kColor, kGet | kPut},   {u"Bold", kBold, kGet | kPut},
                                         {u"Italic", kItalic, kGet | kPut}, {u"Underline", kUnderline, kGet | kPut},
                                         {u"Strikethrough", kStrikethrough, kGet | kPut},
                                         {u"Superscript", kSuperscript, kGet | kPut},
                                         {u"Subscript", kSubscript, kGet | kPut}};
        return members;
    }

    Variant Answer(DISPID id, const DispatchArgs& args) override {
        args.ExpectCount(0, 0);
        if (!args.IsPut()) return Get(id, *FirstCell().GetFont());
        switch (id) {
            case kName: {
                std::u16string name = args.PutText();
                if (name.empty() || name.size() > kMaxFontNameLength) throw Exception("A font name has 1 to 255 characters");
                ForEachCell([&](TCell& c) { c.SetFontName(name); });
                break;
            }
            case kSize: {
                double size = args.PutDouble();
                if (!(size >= 1 && size <= 409)) throw Exception("A font size is 1 to 409 points");
                ForEachCell([&](TCell& c) { c.SetFontSize20(static_cast<int32_t>(std::lround(size * 20))); });
                break;
            }
            case kColor: {
                TExcelColor color = PaletteIndexOf(args.PutInt());
                ForEachCell([&](TCell& c) { c.SetFontColor(color); });
                break;
            }
            case kBold: SetStyle(xfsBold, args.PutBool()); break;
            case kItalic: SetStyle(xfsItalic, args.PutBool()); break;
            case kStrikethrough: SetStyle(xfsStrikeOut, args.PutBool()); break;
            case kUnderline: {
                TXUnderline underline = UnderlineOf(args.PutInt());
                ForEachCell([&](TCell& c) { c.SetFontUnderline(underline); });
                break;
            }
            case kSuperscript: case kSubscript: {
                TXSubSuperscript which = id == kSuperscript ? xssSuperscript : xssSubscript;
                bool on = args.PutBool();
                ForEachCell([&](TCell& c) {
                    if (on) c.SetFontSubSuperScript(which);
                    else if (c.GetFont()->SubSuperScript == which) c.SetFontSubSuperScript(xssNone);
                });
                break;
            }
        }
        return Variant();
    }

private:
    static Variant Get(DISPID id, const TXFont& font) {
        switch (id) {
            case kName: return Variant::Text(font.Name);
            case kSize: return Variant::R8(font.Size20 / 20.0);
            case kColor: return Variant::I4(static_cast<int32_t>(PaletteColor(font.Color) & 0xFFFFFF));
            case kBold: return Variant::Bool(font.Style & StyleBit(xfsBold));
            case kItalic: return Variant::Bool(font.Style & StyleBit(xfsItalic));
            case kStrikethrough: return Variant::Bool(font.Style & StyleBit(xfsStrikeOut));
            case kUnderline: {
                static const int32_t constants[] = {kNone, 2, -4119, 4, 5};
                return Variant::I4(constants[font.Underline <= xulDoubleAccount ? font.Underline : 0]);
            }
            case kSuperscript: return Variant::Bool(font.SubSuperScript == xssSuperscript);
            case kSubscript: return Variant::Bool(font.SubSuperScript == xssSubscript);
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }
    void SetStyle(TXFontStyle style, bool on) {
        ForEachCell([&](TCell& c) {
            TXFontStyles styles = c.GetFont()->Style;
            c.SetFontStyle(on ? TXFontStyles(styles | StyleBit(style)) : TXFontStyles(styles & ~StyleBit(style)));
        });
    }
    // The underline constants; True (-1) underlines once, as the application takes it.
    static TXUnderline UnderlineOf(int32_t constant) {
        switch (constant) {
            case 0: case kNone: return xulNone;
            case -1: case 2: return xulSingle;
            case -4119: return xulDouble;
            case 4: return xulSingleAccount;
            case 5: return xulDoubleAccount;
        }
        throw Exception(Format("Underline %d is no underline style", constant));
    }
};

class Interior : public AreaObject {
    enum : DISPID { kColor = 1 };

public:
    using AreaObject::AreaObject;

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Color", kColor, kGet | kPut}};
        return members;
    }
    Variant Answer(DISPID, const DispatchArgs& args) override {
        args.ExpectCount(0, 0);
        if (!args.IsPut()) return Variant::I4(static_cast<int32_t>(PaletteColor(FirstCell().GetFillPatternForeColor()) & 0xFFFFFF));
        TExcelColor color = PaletteIndexOf(args.PutInt());
        ForEachCell([&](TCell& c) {
            c.SetFillPattern(fpPattern1);
            c.SetFillPatternForeColor(color);
        });
        return Variant();
    }
};

class Border : public AreaObject {
    enum : DISPID { kLineStyle = 1, kWeight };

public:
    Border(BookPtr book, int id, CellArea area, int edge) : AreaObject(std::move(book), id, area), edge_(edge) {}

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"LineStyle", kLineStyle, kGet | kPut}, {u"Weight", kWeight, kGet | kPut}};
        return members;
    }
    Variant Answer(DISPID id, const DispatchArgs& args) override {
        args.ExpectCount(0, 0);
        if (!args.IsPut()) {
            TCellBorderStyle style = Style(FirstCell());
            if (id == kLineStyle) return Variant::I4(style == cbsNone ? kNone : 1);
            return Variant::I4(style == cbsHair ? 1 : style == cbsMedium ? -4138 : style == cbsThick ? 4 : 2);
        }
        int32_t value = args.PutInt();
        TCellBorderStyle style;
        if (id == kLineStyle) {
            switch (value) {
                case kNone: style = cbsNone; break;
                case 1: style = cbsThin; break;
                case -4115: style = cbsDashed; break;
                case -4118: style = cbsDotted; break;
                case -4119: style = cbsDouble; break;
                default: throw Exception(Format("Line style %d is no line style", value));
            }
        } else {
            switch (value) {
                case 1: style = cbsHair; break;
                case 2: style = cbsThin; break;
                case -4138: style = cbsMedium; break;
                case 4: style = cbsThick; break;
                default: throw Exception(Format("Border weight %d is no weight", value));
            }
        }
        ForEachCell([&](TCell& c) { SetStyle(c, style); });
        return Variant();
    }

private:
    TCellBorderStyle Style(const TCellFormat& c) const {
        switch (edge_) {
            case 7: return c.GetBorderLeftStyle();
            case 8: return c.GetBorderTopStyle();
            case 9: return c.GetBorderBottomStyle();
            default: return c.GetBorderRightStyle();
        }
    }
    void SetStyle(TCell& c, TCellBorderStyle style) const {
        switch (edge_) {
            case 7: c.SetBorderLeftStyle(style); break;
            case 8: c.SetBorderTopStyle(style); break;
            case 9: c.SetBorderBottomStyle(style); break;
            default: c.SetBorderRightStyle(style); break;
        }
    }

    int edge_;
};

}  // namespace

const TCellFormat& FormatOfCell(TSheet& sheet, int col, int row) {
    if (TCell* cell = sheet.GetCell(col, row)) return *cell->Format();
    return *sheet.Owner().CellFormats().GetItem(sheet.DefaultFormatOf(col, row));
}

TCell& FormattedCell(TSheet& sheet, int col, int row) {
    TCell* cell = sheet.GetCell(col, row);
    if (!cell) {
        sheet.SetBlankCell(col, row, sheet.DefaultFormatOf(col, row));
        cell = sheet.GetCell(col, row);
    }
    return *cell;
}

Variant FontObject(const BookPtr& book, int sheetId, const CellArea& area) { return NewObject<Font>(book, sheetId, area); }
Variant InteriorObject(const BookPtr& book, int sheetId, const CellArea& area) {
    return NewObject<Interior>(book, sheetId, area);
}
Variant BorderObject(const BookPtr& book, int sheetId, const CellArea& area, int edge) {
    if (edge < 7 || edge > 10) throw Exception(Format("Border index %d is none of the edges 7 to 10", edge));
    return NewObject<Border>(book, sheetId, area, edge);
}

uint8_t HorizontalAlignmentOf(int32_t constant) {
    switch (constant) {
        case 1: return 0;  // general
        case -4131: return 1;
        case -4108: return 2;
        case -4152: return 3;
        case 5: return 4;  // fill
        case -4130: return 5;
        case 7: return 6;  // centre across the selection
    }
    throw Exception(Format("Horizontal alignment %d is no alignment", constant));
}

uint8_t VerticalAlignmentOf(int32_t constant) {
    switch (constant) {
        case -4160: return 0;
        case -4108: return 1;
        case -4107: return 2;
        case -4130: return 3;
    }
    throw Exception(Format("Vertical alignment %d is no alignment", constant));
}

int32_t HorizontalConstantOf(uint8_t alignment) {
    static const int32_t constants[] = {1, -4131, -4108, -4152, 5, -4130, 7};
    return alignment < 7 ? constants[alignment] : 1;
}

int32_t VerticalConstantOf(uint8_t alignment) {
    static const int32_t constants[] = {-4160, -4108, -4107, -4130};
    return alignment < 4 ? constants[alignment] : -4107;
}

}  // namespace xls::excel
