#include "engine/workbook/plain_names.h"

#include <algorithm>
#include <vector>

#include "engine/biff/biff_records.h"
#include "engine/biff/record_storage.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/plain_tokens.h"
#include "engine/model/sheet.h"
#include "engine/workbook/name_records.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

// NAME of BIFF3 and BIFF4: options, key, name length, token length, the name, the tokens.
constexpr size_t kNameLengthAt = 3, kTokenLengthAt = 4, kNameAt = 6;

// The record list of the file's one sheet, made from its template when the sheet has none.
TRecordStorageSheet& NameStorage(TTabrix2& book) {
    if (book.Sheets().Count() == 0) throw Exception("The workbook has no sheet");
    TSheet& sheet = *book.Sheets().GetItem(0);
    if (!sheet.LoadedFromFile) {
        sheet.RecordStorage().FillFromDefaults();
        sheet.LoadedFromFile = 1;
    }
    return sheet.RecordStorage();
}

std::vector<int> NameSlots(const TRecordStorageSheet& storage) { return xls::NameSlots(storage, BIFFRECID_NAME_BIFF3); }

// The 1-based index of a name, 0 for none.
int FindPlainName(const TFormulaHandler& handler, const std::u16string& name) {
    for (int i = 1; const TFormulaHandler::TOldName* old = handler.Biff5Name(i); ++i)
        if (WideSameText(old->Text, name)) return i;
    return 0;
}

}  // namespace

std::vector<uint8_t> Biff4NameOfBiff2(const uint8_t* data, size_t size) {
    if (size < 5) return {};
    const size_t nameLength = data[3], tokenLength = data[4];
    if (5 + nameLength + tokenLength > size) return {};
    const uint8_t* tokens = data + 5 + nameLength;
    std::vector<uint8_t> out(data, data + 4);
    out.push_back(uint8_t(tokenLength));
    out.push_back(0);
    out.insert(out.end(), data + 5, tokens + tokenLength);
    return out;
}

std::vector<std::pair<int, std::vector<uint8_t>>> PlainNamesInBiff4(TTabrix2& book, TExcelVersion from) {
    std::vector<std::pair<int, std::vector<uint8_t>>> names;
    if (book.Sheets().Count() == 0) return names;
    const TRecordStorageSheet& storage = book.Sheets().GetItem(0)->RecordStorage();
    for (int slot : NameSlots(storage)) {
        const std::vector<uint8_t>& d = storage.GetRecord(slot)->Data;
        if (d.size() < kNameAt || kNameAt + d[kNameLengthAt] > d.size()) continue;  // no tokens: as it is
        const size_t tokensAt = kNameAt + d[kNameLengthAt];
        const int length = int(std::min<size_t>(GetU16(&d[kTokenLengthAt]), d.size() - tokensAt));
        int newLength = 0;
        std::vector<uint8_t> tokens;
        try {
            tokens = PlainTokensToBiff4(from, d.data() + tokensAt, length, length, newLength);
        } catch (const Exception& e) {
            const std::string name(d.begin() + kNameAt, d.begin() + std::ptrdiff_t(tokensAt));
            throw WithCause(Format("The name %s has no form in an Excel 4.0 file", WideToUtf8(AnsiToWide(name)).c_str()), e);
        }
        std::vector<uint8_t> data(d.begin(), d.begin() + std::ptrdiff_t(tokensAt));
        data.insert(data.end(), tokens.begin(), tokens.end());
        data.insert(data.end(), d.begin() + std::ptrdiff_t(tokensAt) + length, d.end());
        SetU16(&data[kTokenLengthAt], uint16_t(newLength));
        if (data.size() > size_t(kMaxRecordLength)) throw Exception("The name record is too long for an Excel 4.0 file");
        names.emplace_back(slot, std::move(data));
    }
    return names;
}

void NotePlainNames(TFormulaHandler& handler, TTabrix2& book) {
    handler.ClearBiff5Names();
    if (book.Sheets().Count() == 0) return;
    const TRecordStorageSheet& storage = book.Sheets().GetItem(0)->RecordStorage();
    for (int slot : NameSlots(storage)) {
        const TRecordBlock* block = storage.GetRecord(slot);
        handler.NotePlainName(block->Data.data(), block->Data.size());
    }
}

void DefinePlainName(TTabrix2& book, const std::u16string& name, const std::u16string& definition) {
    book.PrepareForFormulas();
    TFormulaHandler& handler = HandlerOf(book);
    const int found = FindPlainName(handler, name);
    const std::string text = WideToAnsi(name);
    if (found == 0 && name.size() < 3) throw Exception("Invalid name. Must be at least 3 characters");
    if (text.size() > 255) throw Exception("Invalid name");
    uint8_t tokens[512];
    const int length = handler.EncodeFormula(definition, 0x20, tokens, int(sizeof tokens));
    TRecordStorageSheet& storage = NameStorage(book);
    const std::vector<int> slots = NameSlots(storage);
    if (found > 0) {
        SetNameTokens(*storage.EditRecord(slots[size_t(found - 1)]), kNameAt, tokens, length);
    } else {
        std::vector<uint8_t> data(kNameAt, 0);
        data[kNameLengthAt] = uint8_t(text.size());
        SetU16(&data[kTokenLengthAt], uint16_t(length));
        data.insert(data.end(), text.begin(), text.end());
        data.insert(data.end(), tokens, tokens + length);
        const int at = slots.empty() ? 0 : slots.back() + 1;
        storage.InsertRecord(at, BIFFRECID_NAME_BIFF3, data.data(), uint16_t(data.size()));
    }
    NotePlainNames(handler, book);
}

bool PlainNamedCell(TTabrix2& book, const std::u16string& name, int& col, int& row) {
    const TFormulaHandler* handler = book.FormulaHandler().GetHandler();
    const int found = handler ? FindPlainName(*handler, name) : 0;
    if (found == 0) return false;
    // ptgRef: row (with its relative flags), column; ptgArea: two rows, two columns.
    const std::vector<uint8_t>& d = handler->Biff5Name(found)->Definition;
    const uint8_t base = !d.empty() && d[0] >= 0x20 && d[0] < 0x80 ? uint8_t(d[0] & 0x1F) : 0;
    if ((base == 0x0A && d.size() == 4) || (base == 0x0B && d.size() == 7))
        throw Exception("Name does not refer to a sheet of this workbook.");
    const bool area = base == 0x05 && d.size() == 7;
    if (!area && !(base == 0x04 && d.size() == 4)) throw Exception("Name is not of requested type.");
    row = GetU16(&d[1]) & 0x3FFF;
    col = d[area ? 5 : 3];
    return true;
}

}  // namespace xls
