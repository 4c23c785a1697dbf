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
    first = linked_.Place(book, e.FirstSheet);
    last = linked_.Place(book, e.LastSheet);
    if (first < 0 || last < first) return lkMissing;
    for (int place = first; place <= last; ++place)
        if (!linked_.Cached(place, col1, row1, col2, row2)) return lkMissing;
    return lkCached;
}

bool TCalculation::LinkedName(int ixti, int index, TVarStack& stack) {
    const int book = OtherBook(ixti);
    if (book < 0) return false;
    // A name defined as one cell or area of a sheet of its book (the token's sheet is
    // the sheet's place in the SUPBOOK); any other definition is not known here.
    const TExtNameList& names = Handler.ExternalNames().SupBooks[book].ExtNames;
    const auto* name = index >= 1 && index <= names.Count() && names[index - 1].GetKind() == enkName
                           ? static_cast<const TExtNameName*>(&names[index - 1])
                           : nullptr;
    const std::vector<uint8_t> def = name ? name->NameDef : std::vector<uint8_t>();
    const uint8_t id = def.empty() ? 0 : uint8_t(def[0] & 0x1F);
    const bool area = id == ptgArea3d && def.size() == 11 && def[0] >= 0x20;
    if (!area && !(id == ptgRef3d && def.size() == 7 && def[0] >= 0x20)) {
        NotCached(stack);
        return true;
    }
    const TRecordReader t(def.data(), def.size());
    const int col1 = t.U16At(area ? 7 : 5) & 0x3FFF, row1 = t.U16At(3);
    const int col2 = area ? t.U16At(9) & 0x3FFF : col1, row2 = area ? t.U16At(5) : row1;
    const int place = linked_.Place(book, t.U16At(1));
    if (place < 0 || !linked_.Cached(place, col1, row1, col2, row2)) {
        NotCached(stack);
    } else if (area) {
        stack.PushXArea(col1, row1, col2, row2, place);
    } else {
        stack.PushXRef(col1, row1, place);
    }
    return true;
}

}  // namespace xls
