#pragma once
// Base of everything that carries a cell format: cells, columns and rows. A setter never
// changes a shared format in place: it copies the format (and for font attributes the
// font), changes the copy and then takes an equal existing entry or appends the copy.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"

namespace xls {

class TFormattedObject {
public:
    // Takes the format at the index (format 15 for an index past the table); no use is
    // counted: the creator counts it where it needs one.
    TFormattedObject(TCellFormats* formats, uint16_t formatIndex);
    virtual ~TFormattedObject() = default;

    TCellFormats* Formats() const { return formats_; }
    TCellFormat* Format() const { return format_; }
    uint16_t GetFormatIndex() const { return uint16_t(format_->Index); }
    void SetFormatIndex(uint16_t index);
    void AssignFormat(const TCellFormat& source);
    bool HasFormat() const;
    // Ends this object's counted use of its format (formats below the default count are
    // not counted); the format is freed when that was its last use.
    void ReleaseFormat();

    virtual void SetFillPatternBackColor(TExcelColor v);
    virtual void SetFillPatternForeColor(TExcelColor v);
    virtual void SetBorderBottomColor(TExcelColor v);
    virtual void SetBorderBottomStyle(TCellBorderStyle v);
    virtual void SetBorderDiagColor(TExcelColor v);
    virtual void SetBorderDiagLines(uint8_t v);
    virtual void SetBorderDiagStyle(TCellBorderStyle v);
    virtual void SetBorderLeftColor(TExcelColor v);
    virtual void SetBorderLeftStyle(TCellBorderStyle v);
    virtual void SetBorderRightColor(TExcelColor v);
    virtual void SetBorderRightStyle(TCellBorderStyle v);
    virtual void SetBorderTopColor(TExcelColor v);
    virtual void SetBorderTopStyle(TCellBorderStyle v);
    virtual void SetFormatOptions(uint8_t v);
    virtual void SetIndent(uint8_t v);
    virtual void SetNumberFormat(const std::u16string& v);
    virtual void SetProtection(uint8_t v);
    virtual void SetRotation(int16_t v);
    virtual void SetHorizAlignment(uint8_t v);
    virtual void SetVertAlignment(uint8_t v);
    virtual void SetFillPattern(TExcelFillPattern v);
    virtual void SetFontCharset(uint8_t v);
    virtual void SetFontColor(TExcelColor v);
    virtual void SetFontFamily(uint8_t v);
    virtual void SetFontName(const std::u16string& v);
    virtual void SetFontSize(int32_t v);
    virtual void SetFontSize20(int32_t v);
    virtual void SetFontSubSuperScript(TXSubSuperscript v);
    virtual void SetFontUnderline(TXUnderline v);
    virtual void SetFontStyle(TXFontStyles v);

    TExcelColor GetFillPatternBackColor() const { return format_->GetFillPatternBackColor(); }
    TExcelColor GetFillPatternForeColor() const { return format_->GetFillPatternForeColor(); }
    TExcelColor GetBorderBottomColor() const { return format_->GetBorderBottomColor(); }
    TCellBorderStyle GetBorderBottomStyle() const { return format_->GetBorderBottomStyle(); }
    TExcelColor GetBorderDiagColor() const { return format_->GetBorderDiagColor(); }
    uint8_t GetBorderDiagLines() const { return format_->GetBorderDiagLines(); }
    TCellBorderStyle GetBorderDiagStyle() const { return format_->GetBorderDiagStyle(); }
    TExcelColor GetBorderLeftColor() const { return format_->GetBorderLeftColor(); }
    TCellBorderStyle GetBorderLeftStyle() const { return format_->GetBorderLeftStyle(); }
    TExcelColor GetBorderRightColor() const { return format_->GetBorderRightColor(); }
    TCellBorderStyle GetBorderRightStyle() const { return format_->GetBorderRightStyle(); }
    TExcelColor GetBorderTopColor() const { return format_->GetBorderTopColor(); }
    TCellBorderStyle GetBorderTopStyle() const { return format_->GetBorderTopStyle(); }
    uint8_t GetFormatOptions() const { return format_->GetFormatOptions(); }
    uint8_t GetIndent() const { return format_->GetIndent(); }
    std::u16string GetNumberFormat() const { return format_->GetNumberFormat(); }
    uint8_t GetProtection() const { return format_->GetProtection(); }
    int16_t GetRotation() const { return format_->GetRotation(); }
    uint8_t GetHorizAlignment() const { return format_->GetHorizAlignment(); }
    uint8_t GetVertAlignment() const { return format_->GetVertAlignment(); }
    TExcelFillPattern GetFillPattern() const { return format_->GetFillPattern(); }
    TXFont* GetFont() const { return format_->GetFont(); }

protected:
    template <typename Getter, typename Setter, typename V>
    void ChangeFormat(Getter get, Setter set, V v);
    template <typename Change>
    void ChangeFont(bool unchanged, Change change);

    TCellFormats* formats_;
    TCellFormat* format_;
};

// A formatted object that tells its owner when its format changes (columns and rows).
class TFormattedObjectNotify : public TFormattedObject {
public:
    using TFormatChangeEvent = std::function<void(TCellFormat* format, int32_t index)>;
    using TFormattedObject::TFormattedObject;
    // With the event copied straight into the object's own.
    TFormattedObjectNotify(TCellFormats* formats, uint16_t formatIndex, const TFormatChangeEvent& onChange)
        : TFormattedObject(formats, formatIndex), OnChange(onChange) {}

    TFormatChangeEvent OnChange;
    virtual int32_t GetNotifyIndex() const = 0;
    virtual void Changed() {}

    void SetFillPatternBackColor(TExcelColor v) override;
    void SetFillPatternForeColor(TExcelColor v) override;
    void SetBorderBottomColor(TExcelColor v) override;
    void SetBorderBottomStyle(TCellBorderStyle v) override;
    void SetBorderDiagColor(TExcelColor v) override;
    void SetBorderDiagLines(uint8_t v) override;
    void SetBorderDiagStyle(TCellBorderStyle v) override;
    void SetBorderLeftColor(TExcelColor v) override;
    void SetBorderLeftStyle(TCellBorderStyle v) override;
    void SetBorderRightColor(TExcelColor v) override;
    void SetBorderRightStyle(TCellBorderStyle v) override;
    void SetBorderTopColor(TExcelColor v) override;
    void SetBorderTopStyle(TCellBorderStyle v) override;
    void SetFormatOptions(uint8_t v) override;
    void SetIndent(uint8_t v) override;
    void SetNumberFormat(const std::u16string& v) override;
    void SetProtection(uint8_t v) override;
    void SetRotation(int16_t v) override;
    void SetHorizAlignment(uint8_t v) override;
    void SetVertAlignment(uint8_t v) override;
    void SetFillPattern(TExcelFillPattern v) override;
    void SetFontCharset(uint8_t v) override;
    void SetFontColor(TExcelColor v) override;
    void SetFontFamily(uint8_t v) override;
    void SetFontName(const std::u16string& v) override;
    void SetFontSize(int32_t v) override;
    void SetFontSize20(int32_t v) override;
    void SetFontSubSuperScript(TXSubSuperscript v) override;
    void SetFontUnderline(TXUnderline v) override;
    void SetFontStyle(TXFontStyles v) override;

private:
    template <typename Call>
    void Notify(Call call);
};

}  // namespace xls
