// A range of cells of a worksheet.
#include "platform/automation/dispatch_object.h"
#include "excel_server/cell_values.h"
#include "excel_server/objects.h"
#include "excel_server/range_format.h"
#include "platform/exception.h"

namespace xls::excel {
namespace {

class Range : public ServerObject {
    enum : DISPID {
        kValue = 0, kFormula = 1, kColumn, kRow, kEntireRow, kCount, kFont, kInterior, kBorders,
        kHorizontalAlignment, kVerticalAlignment, kCopy, kInsert, kDelete
    };

public:
    Range(BookPtr book, int id, int col1, int row1, int col2, int row2)
        : book_(std::move(book)), id_(id), col1_(col1), row1_(row1), col2_(col2), row2_(row2) {}

    // The workbook, the sheet's identity and the cells.
    void Place(BookPtr* book, int* sheetId, CellArea* area) const {
        *book = book_;
        *sheetId = id_;
        *area = {col1_, row1_, col2_, row2_};
    }

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Value", kValue, kGet | kPut},   {u"Formula", kFormula, kGet | kPut},
                                         {u"Column", kColumn, kGet},        {u"Row", kRow, kGet},
                                         {u"EntireRow", kEntireRow, kGet},  {u"Count", kCount, kGet},
                                         {u"Font", kFont, kGet},            {u"Interior", kInterior, kGet},
                                         {u"Borders", kBorders, kGet | kMethod},
                                         {u"HorizontalAlignment", kHorizontalAlignment, kGet | kPut},
                                         {u"VerticalAlignment", kVerticalAlignment, kGet | kPut},
                                         {u"Copy", kCopy, kMethod},         {u"Insert", kInsert, kMethod},
                                         {u"Delete", kDelete, kMethod}};
        return members;
    }

    // A range of more than one cell gives the value and formula of its first cell and
    // takes a put into every cell; a put that would write a cell past the last row of the
    // workbook's version is refused before any cell changes.
    Variant Answer(DISPID id, const DispatchArgs& args) override {
        TSheet& sheet = book_->SheetById(id_);
        const CellArea area{col1_, row1_, col2_, row2_};
        if (id == kBorders) {
            args.ExpectCount(1, 1);
            return BorderObject(book_, id_, area, args.Int(0));
        }
        if (id == kCopy) {
            args.ExpectCount(1, 1);
            auto* destination = dynamic_cast<Range*>(args.Object(0));
            if (!destination || destination->book_ != book_) throw DispatchError{DISP_E_TYPEMISMATCH, 0};
            const int target = book_->SheetById(destination->id_).Index();
            // Whole rows take their row settings along. A destination block of rows whose
            // height is a multiple of theirs takes them repeated to fill it, any other takes
            // them once; the engine checks every copy before it makes the first.
            if (WholeRows()) {
                const int height = row2_ - row1_ + 1, block = destination->row2_ - destination->row1_ + 1;
                book_->Engine().CopyRows(sheet.Index(), row1_, row2_, target, destination->row1_, true,
                                         block % height == 0 ? block / height : 1);
            } else {
                book_->Engine().CopyCells(sheet.Index(), col1_, row1_, col2_, row2_, target, destination->col1_,
                                          destination->row1_, TTabrix2::ccHostCopy);
            }
            return Variant();
        }
        args.ExpectCount(0, 0);
        switch (id) {
            // Only whole rows are inserted and deleted.
            case kInsert:
            case kDelete:
                if (!WholeRows()) throw DispatchError{DISP_E_MEMBERNOTFOUND};
                if (id == kInsert) book_->Engine().InsertRows(sheet.Index(), row1_, row2_ - row1_ + 1);
                else book_->Engine().DeleteRows(sheet.Index(), row1_, row2_);
                return Variant();
            case kFont: return FontObject(book_, id_, area);
            case kInterior: return InteriorObject(book_, id_, area);
            case kHorizontalAlignment: case kVerticalAlignment: {
                bool horizontal = id == kHorizontalAlignment;
                if (!args.IsPut()) {
                    const TCellFormat& first = FormatOfCell(sheet, col1_, row1_);
                    return Variant::I4(horizontal ? HorizontalConstantOf(first.GetHorizAlignment())
                                                  : VerticalConstantOf(first.GetVertAlignment()));
                }
                int32_t constant = args.PutInt();
                uint8_t alignment = horizontal ? HorizontalAlignmentOf(constant) : VerticalAlignmentOf(constant);
                sheet.CheckWrittenCell(col2_, row2_);
                ForEachCell([&](int col, int row) {
                    TCell& cell = FormattedCell(sheet, col, row);
                    if (horizontal) cell.SetHorizAlignment(alignment);
                    else cell.SetVertAlignment(alignment);
                });
                return Variant();
            }
            case kValue:
                if (args.IsPut()) {
                    Variant value = args.PutValue();
                    if (value.vt != VT_EMPTY) sheet.CheckWrittenCell(col2_, row2_);
                    ForEachCell([&](int col, int row) { PutCellValue(sheet, col, row, value, Date1904()); });
                    return Variant();
                }
                return CellValue(book_->Calculation(), sheet, col1_, row1_, Date1904());
            case kFormula:
                if (args.IsPut()) {
                    std::u16string text = args.PutText();
                    if (!text.empty()) sheet.CheckWrittenCell(col2_, row2_);
                    ForEachCell([&](int col, int row) { PutCellText(sheet, col, row, text); });
                    return Variant();
                }
                return Variant::Text(CellFormula(sheet, col1_, row1_));
            case kColumn: return Variant::I4(col1_ + 1);
            case kRow: return Variant::I4(row1_ + 1);
            case kCount: return Variant::I4((col2_ - col1_ + 1) * (row2_ - row1_ + 1));
            case kEntireRow: return RangeObject(book_, id_, 0, row1_, kMaxColumns - 1, row2_);
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }

private:
    bool WholeRows() const { return col1_ == 0 && col2_ == kMaxColumns - 1; }
    bool Date1904() const { return book_->Engine().Workbook().GetDate1904(); }

    template <class F>
    void ForEachCell(F&& f) {
        for (int row = row1_; row <= row2_; ++row)
            for (int col = col1_; col <= col2_; ++col) f(col, row);
    }

    BookPtr book_;
    int id_;
    int col1_, row1_, col2_, row2_;
};

}  // namespace

Variant RangeObject(const BookPtr& book, int sheetId, int col1, int row1, int col2, int row2) {
    return NewObject<Range>(book, sheetId, col1, row1, col2, row2);
}

bool RangeOf(IDispatch* object, BookPtr* book, int* sheetId, CellArea* area) {
    auto* range = dynamic_cast<Range*>(object);
    if (!range) return false;
    range->Place(book, sheetId, area);
    return true;
}

}  // namespace xls::excel
