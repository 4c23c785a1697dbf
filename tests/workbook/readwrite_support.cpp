#include "readwrite_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "common/xlrd_cells.h"
#include "engine/biff/xls_utils.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace rwtest {

namespace fs = std::filesystem;

namespace {

using testcommon::HexOf;

std::string Number(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    char buf[32];
    std::snprintf(buf, sizeof buf, "n %016llx", static_cast<unsigned long long>(b));
    return buf;
}

std::string Text(const std::string& utf8) { return "s " + HexOf(utf8); }
std::string Text(const std::u16string& s) { return Text(WideToUtf8(s)); }
std::string Bool(int v) { return std::string("b ") + (v ? "1" : "0"); }
std::string Error(int code) { return "e " + std::to_string(code); }

// What a cell of xlrd's looks like with styles: its font, alignment and borders.
std::string StyleOf(const testcommon::XlrdStyle& s) {
    std::ostringstream out;
    out << HexOf(s.FontName) << " " << s.Height << " " << s.Bold << " " << s.Italic << " " << s.Underline << " | "
        << s.Horizontal << " " << s.Left << " " << s.Right << " " << s.Top << " " << s.Bottom;
    return out.str();
}

// A hyperlink's text as xlrd reads it: quoted, or "-" where it has none.
std::string Quoted(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "-"; }

// A sheet's layout as xlrd reads it.
void LayoutOf(const testcommon::XlrdBook& book, int sheet, std::ostream& out) {
    if (size_t(sheet) < book.Views.size()) {
        const testcommon::XlrdView& v = book.Views[sheet];
        out << "visibility " << v.Visibility << " defcolwidth " << v.DefaultColumnWidth << " grid " << v.GridLines << "\n";
    }
    for (const testcommon::XlrdColumn& c : book.Columns)
        if (c.Sheet == sheet)
            out << "col " << c.Col << " " << c.Width << " " << c.Hidden << " " << c.Level << " | " << HexOf(c.Format)
                << " | " << StyleOf(c.Style) << "\n";
    for (const testcommon::XlrdRow& r : book.Rows)
        if (r.Sheet == sheet) out << "row " << r.Row << " " << r.Height << " " << r.Hidden << " " << r.Level << "\n";
    for (const testcommon::XlrdBreak& b : book.Breaks)
        if (b.Sheet == sheet) out << "break " << b.Kind << " " << b.Index << " " << b.Start << " " << b.End << "\n";
    for (const testcommon::XlrdMerged& m : book.Merged)
        if (m.Sheet == sheet) out << "merged " << m.Row1 << " " << m.Row2 << " " << m.Col1 << " " << m.Col2 << "\n";
    for (const testcommon::XlrdLink& l : book.Links)
        if (l.Sheet == sheet)
            out << "link " << l.Row1 << " " << l.Row2 << " " << l.Col1 << " " << l.Col2 << " " << Quoted(l.Type) << " "
                << Quoted(l.Url) << " " << Quoted(l.TextMark) << " " << Quoted(l.Description) << " " << Quoted(l.Tip)
                << "\n";
    for (const testcommon::XlrdPane& p : book.Panes)
        if (p.Sheet == sheet)
            out << "pane " << p.Frozen << " " << p.ColumnsLeft << " " << p.RowsAbove << " " << p.FirstRowBelow << " "
                << p.FirstColumnRight << " " << p.ActivePane << "\n";
    for (const testcommon::XlrdNote& n : book.Notes)
        if (n.Sheet == sheet) out << "note " << n.Row << " " << n.Col << " " << HexOf(n.Text) << " " << HexOf(n.Author) << "\n";
}

// A book as xlrd reads it, in the dump's lines.
std::string XlrdDump(const testcommon::XlrdBook& book, const testcommon::XlrdOptions& options) {
    if (!book.Read) return "error " + book.Failure + "\n";
    std::ostringstream out;
    out << "biff " << book.Biff << "\n";
    size_t cell = 0;
    for (size_t sheet = 0; sheet < book.SheetNames.size(); ++sheet) {
        out << "sheet " << HexOf(book.SheetNames[sheet]) << "\n";
        for (; cell < book.Cells.size() && book.Cells[cell].Sheet == int(sheet); ++cell) {
            const testcommon::XlrdCell& c = book.Cells[cell];
            if (c.Kind == 'k' && !options.Styles) continue;
            out << c.Row << " " << c.Col << " ";
            switch (c.Kind) {
                case 'n': out << Number(c.Number); break;
                case 'd': out << (options.Styles ? "d" + Number(c.Number).substr(1) : Number(c.Number)); break;
                case 's': out << Text(c.Text); break;
                case 'b': out << Bool(c.Boolean); break;
                case 'e': out << Error(c.Error); break;
                case 'k': out << "k"; break;
            }
            if (options.Formats || options.Styles) out << " | " << HexOf(c.Format);
            if (options.Styles) out << " | " << StyleOf(c.Style);
            out << "\n";
        }
        if (options.Layout) LayoutOf(book, int(sheet), out);
    }
    for (const testcommon::XlrdName& n : book.Names) {
        out << "name " << n.Name << " " << n.Scope;
        for (size_t i = 0; i < n.Area.size(); ++i) out << (i == 0 ? " (" : ", ") << n.Area[i];
        out << (n.Area.empty() ? "" : ")") << "\n";
    }
    return out.str();
}

// What an array cell's result stands for, as xlrd reads it.
std::string ArrayResult(const TArrayFormulaCell& cell) {
    const uint8_t* r = cell.Result;
    if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
            case 0: return Text(cell.ResultText);
            case 1: return Bool(r[2]);
            case 2: return Error(r[2]);
            case 3: return Text(u"");
        }
    }
    double v;
    std::memcpy(&v, r, 8);
    return Number(v);
}

}  // namespace

std::vector<std::string> XlrdLayouts(const std::vector<std::string>& files) {
    std::map<std::string, testcommon::XlrdBook> books = testcommon::ReadWithXlrd(files, {.Layout = true});
    std::vector<std::string> out;
    for (const std::string& f : files) {
        const testcommon::XlrdBook& book = books[f];
        if (!book.Read) {
            out.push_back("error " + book.Failure + "\n");
            continue;
        }
        std::ostringstream text;
        text << "user " << HexOf(book.UserName) << "\n";
        for (size_t sheet = 0; sheet < book.SheetNames.size(); ++sheet) {
            text << "sheet " << HexOf(book.SheetNames[sheet]) << "\n";
            LayoutOf(book, int(sheet), text);
        }
        out.push_back(text.str());
    }
    return out;
}

std::vector<std::string> XlrdDumps(const std::vector<std::string>& files, const testcommon::XlrdOptions& options) {
    std::map<std::string, testcommon::XlrdBook> books = testcommon::ReadWithXlrd(files, options);
    std::vector<std::string> out;
    for (const std::string& f : files) out.push_back(XlrdDump(books[f], options));
    return out;
}

std::string EngineDump(TTabrix2& book) {
    std::ostringstream out;
    for (int i = 0; i < book.Sheets().Count(); ++i) {
        TSheet& sheet = *book.Sheets().GetItem(i);
        if (sheet.SheetKind != 0) continue;
        out << "sheet " << HexOf(WideToUtf8(sheet.GetName())) << "\n";
        TCellStorage& cells = sheet.Cells();
        cells.BeginIterate();
        while (TCell* c = cells.Next()) {
            std::string v;
            switch (c->GetCellType() & 0x7F) {
                case ckInteger: v = Number(static_cast<TIntegerCell*>(c)->Value); break;
                case ckFloat: v = Number(static_cast<TFloatCell*>(c)->Value); break;
                case ckString: v = Text(TSST2::GetText(static_cast<TStringCell*>(c)->Entry())); break;
                case ckBoolean: v = Bool(static_cast<TBooleanCell*>(c)->Value); break;
                case ckError: v = Error(static_cast<TErrorCell*>(c)->Code); break;
                case ckNumberFormula: v = Number(static_cast<TNumberFormulaCell*>(c)->Result); break;
                case ckStringFormula: v = Text(static_cast<TStringFormulaCell*>(c)->Result); break;
                case ckBooleanFormula: v = Bool(static_cast<TBooleanFormulaCell*>(c)->Result); break;
                case ckErrorFormula: v = Error(static_cast<TErrorFormulaCell*>(c)->ResultCode); break;
                case ckArrayFormula: v = ArrayResult(*static_cast<TArrayFormulaCell*>(c)); break;
                default: continue;
            }
            out << (c->CellKey >> 8) << " " << (c->CellKey & 0xFF) << " " << v << "\n";
        }
    }
    return out.str();
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        if (!ga && !gb) return "";
        if (!ga) la = "(end)";
        if (!gb) lb = "(end)";
        if (la != lb) return "line " + std::to_string(line) + ": xlrd \"" + la + "\", engine \"" + lb + "\"";
    }
}

}  // namespace rwtest
}  // namespace xls
