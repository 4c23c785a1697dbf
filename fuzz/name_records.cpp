// Reads a sequence of records (id, length, data) as the name and external-reference
// records of a BIFF8 workbook, then uses what was read: writes it back, decodes every
// definition and every entry, follows rows and a deleted sheet, and removes a name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/formula/formula_handler.h"
#include "platform/exception.h"

namespace {

using namespace xls;

void Use(TFormulaHandler& h) {
    std::vector<uint8_t> written;
    h.WriteRecords([&](uint16_t, const std::vector<uint8_t>& d) { written.insert(written.end(), d.begin(), d.end()); });
    TInternalNames& names = h.InternalNames();
    for (int i = 0; i < names.Count(); ++i) {
        TInternalName* n = names.GetItem(i);
        std::u16string text;
        try {
            h.DecodeCellFormula(n->Definition.data(), n->TokenLength, 0, 0, 0, text,
                                int(n->Definition.size()));
        } catch (const Exception&) {
        }
        n->GetName();
    }
    TExternalNames& ext = h.ExternalNames();
    for (int i = 0; i < ext.ExtSheets.Count() && i < 4096; ++i) {
        ext.GetRefText(i, -1);
        ext.GetRefText(i, 1);
        h.DecoderText(2, i, -1, 0, 0);
        h.DecoderText(2, i, 1, 0, 0);
        TFormulaValue v;
        try {
            ext.GetExtNameValue(i, 1, v);
        } catch (const Exception&) {
        }
    }
    for (int i = 0; i < names.Count(); ++i) {
        TInternalName* n = names.GetItem(i);
        if (n->TokenLength > 0 && size_t(n->TokenLength) <= n->Definition.size())
            h.AdjustRows3D(n->Definition.data(), n->TokenLength, 0, 3, -2);
    }
    h.InsertRows(0, 5, 3);
    h.DeleteRows(1, 0, 4);
    if (names.Count() > 0) names.Delete(0);
    h.SheetDeleted(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::u16string> sheets = {u"Sheet1", u"Sheet2", u"Sheet3"};
    TFormulaHandler h;
    h.SetVersion(xvExcel97);
    h.OnGetSheetIndex = [&](const std::u16string&, int& index, int& count) {
        index = 0;
        count = int(sheets.size());
    };
    h.OnGetSheetName = [&](int, int sheet, int, int) {
        CheckListIndex(sheet, int(sheets.size()));
        return sheets[size_t(sheet)];
    };
    size_t pos = 0;
    while (pos + 4 <= size) {
        const uint16_t id = uint16_t(data[pos] | data[pos + 1] << 8);
        size_t len = size_t(data[pos + 2] | data[pos + 3] << 8);
        pos += 4;
        if (len > size - pos) len = size - pos;
        if (h.ReadsRecord(id)) {
            try {
                h.ReadRecord(id, data + pos, len);
            } catch (const Exception&) {
            }
        }
        pos += len;
    }
    try {
        Use(h);
    } catch (const Exception&) {
    }
    return 0;
}
