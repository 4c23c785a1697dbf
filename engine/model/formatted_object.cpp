/*
 * Gives a cell-like object a pointer to one shared TCellFormat in a format list. Formats are never
 * edited in place. A setter builds a changed copy of the current format, finds an equal format or
 * appends one, takes a reference on it and then releases the old format. Font setters first find
 * or append the changed font in the font list, then swap formats the same way with the new font
 * index. TFormattedObjectNotify wraps each setter and reports through OnChange when the object
 * ends up on a different format, or when the format's index has shifted.
 */
#include "engine/model/formatted_object.h"

#include "engine/model/palette.h"
#include "platform/exception.h"

namespace xls {

TFormattedObject::TFormattedObject(TCellFormats* formats, uint16_t formatIndex)
    : formats_(formats), format_(formats->ItemOrDefault(formatIndex)) {}

void TFormattedObject::ReleaseFormat() { formats_->Release(format_); }

// Use comes before the release, so setting the index already held does not drop that format's
// count to zero in between.
void TFormattedObject::SetFormatIndex(uint16_t index) {
    TCellFormat* next = formats_->GetItem(index);
    formats_->Use(next);
    ReleaseFormat();
    format_ = next;
}

void TFormattedObject::AssignFormat(const TCellFormat& source) {
    // The new format is found or appended before the old one is released, so that the
    // old one's deletion renumbers the new one (and its font) along with the rest.
    TCellFormat* next;
    // An equal format gains one reference. A new one starts with UsageCount 1 and has its font use
    // counted.
    int i = formats_->IndexOfEqual(source);
    if (i >= 0) {
        next = formats_->GetItem(i);
        next->AddRef();
    } else {
        next = formats_->Add();
        next->Assign(source);
        next->UsageCount = 1;
        formats_->CountFontUse(*next);
    }
    ReleaseFormat();
    format_ = next;
}

// This is false only for the default format when it has font 0 and an empty number format.
bool TFormattedObject::HasFormat() const {
    return !(format_->Index == kDefaultCellFormat && format_->GetFontIndex() == 0 &&
             format_->GetNumberFormat().empty());
}

template <typename Getter, typename Setter, typename V>
void TFormattedObject::ChangeFormat(Getter get, Setter set, V v) {
    // Example: SetIndent(2) on a format with indent 0 builds a copy with indent 2. AssignFormat
    // then moves this object's reference onto an equal format or a new one, and other holders of
    // the old format are unaffected.
    if ((format_->*get)() == v) return;
    auto copy = TCellFormat::CreateCopy(formats_, format_->Index);
    ((*copy).*set)(v);
    AssignFormat(*copy);
}

template <typename Change>
void TFormattedObject::ChangeFont(bool unchanged, Change change) {
    if (unchanged) return;
    TXFonts* fonts = formats_->Fonts();
    TXFont font(*format_->GetFont());
    change(font);
    TXFont* added = nullptr;
    // An equal font is reused; otherwise the changed font is appended and its list position
    // becomes the index.
    int index = fonts->IndexOfEqual(font);
    if (index < 0) {
        added = fonts->Add();
        added->Assign(font);
        index = added->Index;
    }
    auto copy = TCellFormat::CreateCopy(formats_, format_->Index);
    copy->SetFontIndex(index);
    try {
        AssignFormat(*copy);
    } catch (...) {
        // If taking the new format fails, a font appended here that nothing uses is removed again
        // before the error is passed on.
        if (added && added->UsageCount <= 0) fonts->Delete(added->Index);
        throw;
    }
}

#define XLS_FORMAT_SETTER(Name, Type)                                              \
    void TFormattedObject::Set##Name(Type v) {                                     \
        ChangeFormat(&TCellFormat::Get##Name, &TCellFormat::Set##Name, v);         \
    }

XLS_FORMAT_SETTER(FillPatternBackColor, TExcelColor)
XLS_FORMAT_SETTER(FillPatternForeColor, TExcelColor)
XLS_FORMAT_SETTER(BorderBottomColor, TExcelColor)
XLS_FORMAT_SETTER(BorderBottomStyle, TCellBorderStyle)
XLS_FORMAT_SETTER(BorderDiagColor, TExcelColor)
XLS_FORMAT_SETTER(BorderDiagLines, uint8_t)
XLS_FORMAT_SETTER(BorderDiagStyle, TCellBorderStyle)
XLS_FORMAT_SETTER(BorderLeftColor, TExcelColor)
XLS_FORMAT_SETTER(BorderLeftStyle, TCellBorderStyle)
XLS_FORMAT_SETTER(BorderRightColor, TExcelColor)
XLS_FORMAT_SETTER(BorderRightStyle, TCellBorderStyle)
XLS_FORMAT_SETTER(BorderTopColor, TExcelColor)
XLS_FORMAT_SETTER(BorderTopStyle, TCellBorderStyle)
XLS_FORMAT_SETTER(FormatOptions, uint8_t)
XLS_FORMAT_SETTER(Indent, uint8_t)
XLS_FORMAT_SETTER(Protection, uint8_t)
XLS_FORMAT_SETTER(Rotation, int16_t)
XLS_FORMAT_SETTER(HorizAlignment, uint8_t)
XLS_FORMAT_SETTER(VertAlignment, uint8_t)
XLS_FORMAT_SETTER(FillPattern, TExcelFillPattern)
#undef XLS_FORMAT_SETTER

void TFormattedObject::SetNumberFormat(const std::u16string& v) {
    // A format id without a text (one the file never defined) still changes to General.
    if (format_->GetNumberFormat() == v && (!v.empty() || format_->GetNumberFormatId() == 0)) return;
    // This setter compares both the text and the id itself, so it does not go through
    // ChangeFormat.
    auto copy = TCellFormat::CreateCopy(formats_, format_->Index);
    copy->SetNumberFormat(v);
    AssignFormat(*copy);
}

void TFormattedObject::SetFontCharset(uint8_t v) {
    ChangeFont(GetFont()->Charset == v, [&](TXFont& f) { f.Charset = v; });
}
void TFormattedObject::SetFontColor(TExcelColor v) {
    // The no-change test compares the colour as given, but the stored value goes through
    // ClampColorIndex first.
    ChangeFont(GetFont()->Color == v, [&](TXFont& f) { f.Color = ClampColorIndex(v); });
}
void TFormattedObject::SetFontFamily(uint8_t v) {
    ChangeFont(GetFont()->Family == v, [&](TXFont& f) { f.Family = v; });
}
void TFormattedObject::SetFontName(const std::u16string& v) {
    ChangeFont(GetFont()->Name == v, [&](TXFont& f) { f.SetName(v); });
}
void TFormattedObject::SetFontSize(int32_t v) {
    // Sizes of 0 or less count as unchanged, matching TXFont::SetSize, so no copy is built.
    ChangeFont(v <= 0 || GetFont()->GetSize() == v, [&](TXFont& f) { f.SetSize(v); });
}
void TFormattedObject::SetFontSize20(int32_t v) {
    ChangeFont(GetFont()->Size20 == v, [&](TXFont& f) { f.SetSize20(v); });
}
void TFormattedObject::SetFontSubSuperScript(TXSubSuperscript v) {
    ChangeFont(GetFont()->SubSuperScript == v, [&](TXFont& f) { f.SubSuperScript = v; });
}
void TFormattedObject::SetFontUnderline(TXUnderline v) {
    ChangeFont(GetFont()->Underline == v, [&](TXFont& f) { f.Underline = v; });
}
void TFormattedObject::SetFontStyle(TXFontStyles v) {
    ChangeFont(GetFont()->Style == v, [&](TXFont& f) {
        // Only the three style bits are kept, then SetBold brings Weight in line. Example: bold
        // plus italic on weight 400 stores weight 700.
        f.Style = TXFontStyles(v & 7);
        f.SetBold(v & StyleBit(xfsBold));
    });
}

// Both the format pointer and its index are compared, because releasing the old format can delete
// an earlier entry and renumber the one still held. Changed runs after every call that returns,
// even when nothing changed.
template <typename Call>
void TFormattedObjectNotify::Notify(Call call) {
    int before = format_->Index;
    TCellFormat* formatBefore = format_;
    call();
    if (format_ != formatBefore || format_->Index != before) {
        if (OnChange) OnChange(format_, GetNotifyIndex());
    }
    Changed();
}

#define XLS_NOTIFY_SETTER(Name, Type)                                              \
    void TFormattedObjectNotify::Set##Name(Type v) {                               \
        Notify([&] { TFormattedObject::Set##Name(v); });                           \
    }

XLS_NOTIFY_SETTER(FillPatternBackColor, TExcelColor)
XLS_NOTIFY_SETTER(FillPatternForeColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderBottomColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderBottomStyle, TCellBorderStyle)
XLS_NOTIFY_SETTER(BorderDiagColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderDiagLines, uint8_t)
XLS_NOTIFY_SETTER(BorderDiagStyle, TCellBorderStyle)
XLS_NOTIFY_SETTER(BorderLeftColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderLeftStyle, TCellBorderStyle)
XLS_NOTIFY_SETTER(BorderRightColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderRightStyle, TCellBorderStyle)
XLS_NOTIFY_SETTER(BorderTopColor, TExcelColor)
XLS_NOTIFY_SETTER(BorderTopStyle, TCellBorderStyle)
XLS_NOTIFY_SETTER(FormatOptions, uint8_t)
XLS_NOTIFY_SETTER(Indent, uint8_t)
XLS_NOTIFY_SETTER(NumberFormat, const std::u16string&)
XLS_NOTIFY_SETTER(Protection, uint8_t)
XLS_NOTIFY_SETTER(Rotation, int16_t)
XLS_NOTIFY_SETTER(HorizAlignment, uint8_t)
XLS_NOTIFY_SETTER(VertAlignment, uint8_t)
XLS_NOTIFY_SETTER(FillPattern, TExcelFillPattern)
XLS_NOTIFY_SETTER(FontCharset, uint8_t)
XLS_NOTIFY_SETTER(FontColor, TExcelColor)
XLS_NOTIFY_SETTER(FontFamily, uint8_t)
XLS_NOTIFY_SETTER(FontName, const std::u16string&)
XLS_NOTIFY_SETTER(FontSize, int32_t)
XLS_NOTIFY_SETTER(FontSize20, int32_t)
XLS_NOTIFY_SETTER(FontSubSuperScript, TXSubSuperscript)
XLS_NOTIFY_SETTER(FontUnderline, TXUnderline)
XLS_NOTIFY_SETTER(FontStyle, TXFontStyles)
#undef XLS_NOTIFY_SETTER

}  // namespace xls
