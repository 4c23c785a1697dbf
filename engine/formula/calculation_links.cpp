// The references of formulas to other workbooks: read from the cells the file caches of
// them, or, where it does not cache every cell, not computed.

#include "engine/biff/record_bytes.h"
#include "engine/formula/calculation.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/ptg.h"
#include "engine/formula/var_stack.h"
#include "platform/exception.h"

namespace xls {

namespace {

constexpr const char* kLinkNotCached = "The file does not hold the cells of another workbook that the formula reads";

}  // namespace

void TCalculation::LinkMissing() {
    if (Strict) throw Exception(kLinkNotCached);
}

void TCalculation::NotCached(TVarStack& stack) {
    if (Strict && !entered_) throw Exception(kLinkNotCached);
    stack.PushError(4);
}

int TCalculation::OtherBook(int ixti) const {
    const TExternalNames& links = Handler.ExternalNames();
    if (ixti < 0 || ixti >= links.ExtSheets.Count()) return -1;
    const int book = links.ExtSheets[ixti].SupBookIndex;
    return book >= 0 && book < links.SupBooks.Count() && links.SupBooks[book].Marker == 0 ? book : -1;
}

TCalculation::TLink TCalculation::LinkedSheets(int ixti, int col1, int row1, int col2, int row2, int& first,
                                               int& last) {
    const int book = OtherBook(ixti);
    if (book < 0) return lkNone;
    const TExtSheet& e = Handler.ExternalNames().ExtSheets[ixti];
    return CachedSpan(book, e.FirstSheet, e.LastSheet, col1, row1, col2, row2, first, last);
}

TCalculation::TLink TCalculation::CachedSpan(int book, int firstSheet, int lastSheet, int col1, int row1, int col2,
                                             int row2, int& first, int& last) {
    first = linked_.Place(book, firstSheet);
    last = linked_.Place(book, lastSheet);
    if (first < 0 || last < first) return lkMissing;
    for (int place = first; place <= last; ++place)
        if (!linked_.Cached(place, col1, row1, col2, row2)) return lkMissing;
    return lkCached;
}

bool TCalculation::LinkedName(int ixti, int index, TVarStack& stack) {
    const int book = OtherBook(ixti);
    if (book < 0) return false;
    // A name defined as one cell or area of its book (the sheets' places in its SUPBOOK);
    // any other definition is not known here.
    const TExtNameList& names = Handler.ExternalNames().SupBooks[book].ExtNames;
    const auto* name = index >= 1 && index <= names.Count() && names[index - 1].GetKind() == enkName
                           ? static_cast<const TExtNameName*>(&names[index - 1])
                           : nullptr;
    TExtNameCells c;
    int first = -1, last = -1;
    if (!name || !name->DefinedCells(c) ||
        CachedSpan(book, c.FirstSheet, c.LastSheet, c.Col1, c.Row1, c.Col2, c.Row2, first, last) != lkCached) {
        NotCached(stack);
    } else if (c.Area) {
        stack.PushXArea(c.Col1, c.Row1, c.Col2, c.Row2, first, last);
    } else {
        stack.PushXRef(c.Col1, c.Row1, first, last);
    }
    return true;
}

}  // namespace xls
