// A workbook, its collection of sheets and its defined names.
#include "engine/formula/internal_names.h"
#include "platform/automation/dispatch_object.h"
#include "platform/codepage.h"
#include "excel_server/objects.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls::excel {
namespace {

constexpr int32_t kWorksheetType = -4167;

class Workbook : public ServerObject {
    enum : DISPID { kClose = 1, kSave, kSheets, kWorksheets, kNames, kName, kFullName };

public:
    Workbook(StatePtr state, BookPtr book) : state_(std::move(state)), book_(std::move(book)) {}

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Close", kClose, kMethod},          {u"Save", kSave, kMethod},
                                         {u"Sheets", kSheets, kGet | kMethod}, {u"Worksheets", kWorksheets, kGet | kMethod},
                                         {u"Names", kNames, kGet},             {u"Name", kName, kGet},
                                         {u"FullName", kFullName, kGet}};
        return members;
    }

    Variant Answer(DISPID id, const DispatchArgs& args) override {
        switch (id) {
            case kClose: {
                // Without SaveChanges nothing is saved: the alerts that would ask are off.
                args.ExpectCount(0, 3);
                TTabrix2& engine = book_->Engine();
                if (args.Has(0) && args.Bool(0)) {
                    if (args.Has(1)) engine.Filename = args.Text(1);
                    book_->Save();
                }
                std::erase(state_->Books, book_);
                book_->Close();
                return Variant();
            }
            case kSave: args.ExpectCount(0, 0); book_->Save(); return Variant();
            case kSheets:
            case kWorksheets:
                args.ExpectCount(0, 1);
                if (!args.Has(0)) return SheetsObject(book_);
                return WorksheetObject(book_, SheetOf(args).ID());
            case kNames: args.ExpectCount(0, 0); return NamesObject(book_);
            case kName: {
                args.ExpectCount(0, 0);
                const std::u16string& path = book_->FileName();
                return Variant::Text(path.substr(path.find_last_of(u"/\\") + 1));
            }
            case kFullName: args.ExpectCount(0, 0); return Variant::Text(book_->FileName());
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }

private:
    // The sheet an index or a name picks.
    TSheet& SheetOf(const DispatchArgs& args) {
        Variant key = args.Value(0);
        if (key.vt == VT_BSTR) {
            TSheet* sheet = book_->Engine().Sheets().FindByName(args.Text(0));
            if (!sheet) throw Exception("There is no sheet of that name");
            return *sheet;
        }
        return book_->SheetAt(args.Int(0));
    }

    StatePtr state_;
    BookPtr book_;
};

// "SheetN" with the first N from the number of sheets on that no sheet bears.
std::u16string NewSheetName(const TSheets& sheets) {
    for (int n = sheets.Count();; ++n) {
        std::u16string name = u"Sheet" + AsciiToWide(std::to_string(n));
        if (!sheets.FindByName(name)) return name;
    }
}

class Sheets : public ServerObject {
    enum : DISPID { kItem = 0, kCount = 1, kAdd };

public:
    explicit Sheets(BookPtr book) : book_(std::move(book)) {}

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Item", kItem, kGet | kMethod}, {u"Count", kCount, kGet},
                                         {u"Add", kAdd, kMethod}};
        return members;
    }

    Variant Answer(DISPID id, const DispatchArgs& args) override {
        TSheets& sheets = book_->Engine().Sheets();
        switch (id) {
            case kItem: {
                args.ExpectCount(1, 1);
                if (args.Value(0).vt == VT_BSTR) {
                    TSheet* sheet = sheets.FindByName(args.Text(0));
                    if (!sheet) throw Exception("There is no sheet of that name");
                    return WorksheetObject(book_, sheet->ID());
                }
                return WorksheetObject(book_, book_->SheetAt(args.Int(0)).ID());
            }
            case kCount: args.ExpectCount(0, 0); return Variant::I4(sheets.Count());
            case kAdd: return Add(sheets, args);
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }

private:
    // Add(Before, After, Count, Type): new worksheets after the last sheet.
    Variant Add(TSheets& sheets, const DispatchArgs& args) {
        args.ExpectCount(0, 4);
        if (args.Has(0)) throw Exception("Sheets can only be added after the last sheet");
        if (args.Has(1)) {
            BookPtr afterBook;
            int afterId = -1;
            if (!WorksheetOf(args.Object(1), &afterBook, &afterId) || afterBook != book_)
                throw DispatchError{DISP_E_TYPEMISMATCH, 1};
            if (book_->SheetById(afterId).ID() != sheets.GetItem(sheets.Count() - 1)->ID())
                throw Exception("Sheets can only be added after the last sheet");
        }
        int count = args.Has(2) ? args.Int(2) : 1;
        if (args.Has(3) && args.Int(3) != kWorksheetType) throw Exception("Only worksheets can be added");
        if (count < 1 || count > kMaxSheets - sheets.Count())
            throw Exception(Format("A workbook holds at most %d sheets", kMaxSheets));
        TSheet* added = nullptr;
        for (int i = 0; i < count; ++i) {
            added = sheets.Add(0);
            added->SetName(NewSheetName(sheets));
        }
        return WorksheetObject(book_, added->ID());
    }

    BookPtr book_;
};

class Names : public ServerObject {
    enum : DISPID { kAdd = 1, kCount };

public:
    explicit Names(BookPtr book) : book_(std::move(book)) {}

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Add", kAdd, kMethod}, {u"Count", kCount, kGet}};
        return members;
    }

    Variant Answer(DISPID id, const DispatchArgs& args) override {
        TInternalNames* names = book_->Engine().GetInternalNames();
        switch (id) {
            case kCount: args.ExpectCount(0, 0); return Variant::I4(names->Count());
            case kAdd: {
                // Add(Name, RefersTo): a workbook name; one of the same text gets the new
                // definition.
                args.ExpectCount(2, 11);
                std::u16string name = args.Text(0);
                std::u16string definition = args.Text(1);
                if (!definition.empty() && definition[0] == u'=') definition.erase(0, 1);
                for (int i = 0; i < names->Count(); ++i) {
                    TInternalName* existing = names->GetItem(i);
                    if (existing->SheetIndex == 0 && !existing->IsBuiltIn() && WideSameText(existing->GetName(), name)) {
                        existing->SetDefinition(definition);
                        return Variant();
                    }
                }
                TInternalName* added = names->Add();
                try {
                    added->SetName(name);
                    added->SetDefinition(definition);
                } catch (...) {
                    names->Delete(names->IndexOf(added));
                    throw;
                }
                return Variant();
            }
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }

private:
    BookPtr book_;
};

}  // namespace

Variant WorkbookObject(const StatePtr& state, const BookPtr& book) {
    book->Engine();  // a closed workbook is handed out no more
    return NewObject<Workbook>(state, book);
}
Variant SheetsObject(const BookPtr& book) { return NewObject<Sheets>(book); }
Variant NamesObject(const BookPtr& book) { return NewObject<Names>(book); }

}  // namespace xls::excel
