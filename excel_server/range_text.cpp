#include "excel_server/range_text.h"

#include <vector>

#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::excel {
namespace {

// "A1", "$B$7": 0-based column and row; false for anything else or a cell outside a sheet.
bool ParseCell(std::u16string_view text, int* col, int* row) {
    size_t i = 0;
    if (i < text.size() && text[i] == u'$') ++i;
    int c = 0, letters = 0;
    for (; i < text.size() && letters < 3; ++i, ++letters) {
        char16_t ch = WideUpperChar(text[i]);
        if (ch < u'A' || ch > u'Z') break;
        c = c * 26 + (ch - u'A' + 1);
    }
    if (letters == 0 || c > 256) return false;
    if (i < text.size() && text[i] == u'$') ++i;
    long r = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 6; ++i, ++digits) r = r * 10 + (text[i] - u'0');
    if (digits == 0 || i != text.size() || r < 1 || r > 65536) return false;
    *col = c - 1;
    *row = static_cast<int>(r - 1);
    return true;
}

// Splits "sheet!cell" (the sheet quoted with '' for a quote, or bare); the sheet part is
// empty when there is none. False for an unterminated quote.
bool SplitSheet(std::u16string_view text, std::u16string* sheet, std::u16string_view* cell) {
    sheet->clear();
    if (!text.empty() && text[0] == u'\'') {
        size_t i = 1;
        for (; i < text.size(); ++i) {
            if (text[i] == u'\'') {
                if (i + 1 < text.size() && text[i + 1] == u'\'') {
                    *sheet += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            *sheet += text[i];
        }
        if (i + 1 >= text.size() || text[i + 1] != u'!') return false;
        *cell = text.substr(i + 2);
        return true;
    }
    size_t bang = text.rfind(u'!');
    if (bang == std::u16string_view::npos) {
        *cell = text;
        return true;
    }
    *sheet = std::u16string(text.substr(0, bang));
    *cell = text.substr(bang + 1);
    return !sheet->empty();
}

// Splits at the colons that stand outside quotes.
std::vector<std::u16string_view> SplitParts(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') quoted = !quoted;
        else if (text[i] == u':' && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

bool ParseReference(const std::u16string& text, const std::u16string& sheetName, CellArea* area) {
    std::vector<std::u16string_view> parts = SplitParts(text);
    if (parts.size() > 2) return false;
    int cols[2], rows[2];
    std::u16string firstSheet;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::u16string sheet;
        std::u16string_view cell;
        if (!SplitSheet(parts[i], &sheet, &cell)) return false;
        // The second corner may repeat the sheet of the first, or leave it to the first.
        if (i == 0) firstSheet = sheet;
        else if (!sheet.empty() && !WideSameText(sheet, firstSheet)) return false;
        if (!ParseCell(cell, &cols[i], &rows[i])) return false;
    }
    if (!firstSheet.empty() && !WideSameText(firstSheet, sheetName)) return false;
    if (parts.size() == 1) {
        cols[1] = cols[0];
        rows[1] = rows[0];
    }
    *area = {std::min(cols[0], cols[1]), std::min(rows[0], rows[1]), std::max(cols[0], cols[1]),
             std::max(rows[0], rows[1])};
    return true;
}

CellArea ResolveRange(TTabrix2& book, TSheet& sheet, const std::u16string& text) {
    TInternalNames* names = book.GetInternalNames();
    const int local = book.SheetPosition(sheet.Index()) + 1;
    const TInternalName* found = nullptr;
    for (int i = 0; i < names->Count(); ++i) {
        const TInternalName* name = names->GetItem(i);
        if (!WideSameText(name->GetName(), text)) continue;
        if (name->SheetIndex == local) {
            found = name;
            break;
        }
        if (name->SheetIndex == 0 && !found) found = name;
    }
    CellArea area{};
    if (found) {
        std::u16string definition;
        book.FormulaHandler().GetHandler()->DecodeFormula(found->Definition.data(), found->TokenLength, definition);
        if (ParseReference(definition, sheet.GetName(), &area)) return area;
        throw Exception("The name does not refer to cells of this sheet");
    }
    if (ParseReference(text, sheet.GetName(), &area)) return area;
    throw Exception("The range names no cells of this sheet");
}

}  // namespace xls::excel
