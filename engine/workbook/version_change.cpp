// A workbook whose version changes takes its formulas along: each formula's tokens are
// encoded anew in the new version's layout, or the change is refused before any cell
// changes, naming the first formula that the new version can not hold. A BIFF2 or BIFF3
// workbook going to BIFF4, the file it is saved as, carries its formulas and names over
// token by token instead (plain_tokens.h), which keeps what each means. A workbook read
// in an older kind of file (plain, BIFF5) and going to a later one gets its record lists
// anew from the templates, keeping the settings it read.
#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/formula/formula_handler.h"
#include "engine/formula/function_table.h"
#include "engine/formula/plain_tokens.h"
#include "engine/formula/ptg.h"
#include "engine/model/cells.h"
#include "engine/workbook/cell_writer.h"
#include "engine/workbook/plain_names.h"
#include "engine/workbook/tabrix.h"
#include "engine/biff/cell_ref.h"
#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

// A formula cell's tokens in a new version, and an array formula's ARRAY record data.
struct TFormulaChange {
    TFormulaCell* cell;
    std::vector<uint8_t> tokens;      // and the values of array constants after them
    std::vector<uint8_t> arrayBlock;  // an array formula's ARRAY record data
    int length;                       // of the tokens proper
};

// Gives each formula its tokens in the new version, once all of them were made.
void ApplyChanges(std::vector<TFormulaChange>& changes) {
    for (TFormulaChange& c : changes) {
        c.cell->SetTokens(c.tokens.data(), int32_t(c.tokens.size()), int32_t(c.length));
        if (!c.arrayBlock.empty()) static_cast<TArrayFormulaCell*>(c.cell)->MutableArrayBlock() = std::move(c.arrayBlock);
    }
}

// The formulas of a BIFF2 or BIFF3 workbook (of from) in BIFF4's layout. Raises, naming
// the cell, for one whose tokens have no BIFF4 form.
std::vector<TFormulaChange> PlainFormulasInBiff4(TSheets& sheets, TExcelVersion from) {
    std::vector<TFormulaChange> changes;
    for (int s = 0; s < sheets.Count(); ++s) {
        TCellStorage& cells = sheets.GetItem(s)->Cells();
        cells.BeginIterate();
        for (TCell* cell = cells.NextObject(); cell; cell = cells.NextObject()) {
            auto* formula = dynamic_cast<TFormulaCell*>(cell);
            if (!formula) continue;
            try {
                TFormulaChange c{formula, {}, {}, 0};
                c.tokens = PlainTokensToBiff4(from, formula->TokenData(), formula->FormulaLength(),
                                              formula->TokenBlockSize(), c.length);
                // The array's tokens in its ARRAY record, whose layout before them (range,
                // options, length at 12) BIFF3 and BIFF4 share.
                auto* array = dynamic_cast<TArrayFormulaCell*>(formula);
                if (array && array->ArrayBlock().size() >= 14) {
                    const std::vector<uint8_t>& block = array->ArrayBlock();
                    int length = 0;
                    const std::vector<uint8_t> tokens = PlainTokensToBiff4(
                        from, array->ArrayFormulaData(), array->ArrayFormulaSize(), int(block.size()) - 14, length);
                    c.arrayBlock.assign(block.begin(), block.begin() + 14);
                    SetU16(c.arrayBlock.data() + 12, uint16_t(length));
                    c.arrayBlock.insert(c.arrayBlock.end(), tokens.begin(), tokens.end());
                }
                changes.push_back(std::move(c));
            } catch (const Exception& e) {
                const int col = int(formula->CellKey & 0xFF), row = int(formula->CellKey >> 8);
                throw WithCause(Format("The formula of cell %s has no form in an Excel 4.0 file", CellRefText(col, row).c_str()), e);
            }
        }
    }
    return changes;
}

// The reference of a shared or array formula's member (ptgExp, ptgTbl) in a layout:
// BIFF2 gives its column one byte, the later versions two. Bytes after the formula (a
// writer's padding) are not written anew.
std::vector<uint8_t> MemberTokens(const TFormulaCell& cell, TExcelVersion from, TExcelVersion to) {
    const std::vector<uint8_t>& tokens = cell.Tokens();
    const size_t size = from <= xvExcel21 ? 4 : 5;
    if (size_t(cell.FormulaLength()) != size || tokens.size() < size) return {};
    std::vector<uint8_t> out(tokens.begin(), tokens.begin() + 3);
    out.push_back(tokens[3]);
    if (to > xvExcel21) out.push_back(0);
    return out;
}

// Plain files, BIFF5 and BIFF8 each have records and places of their own.
int FileKind(TExcelVersion version) { return version <= xvExcel40 ? 0 : version == xvExcel50 ? 1 : 2; }

// The user name of an older file is 8-bit text of its code page, BIFF8's 8-bit text is
// Latin-1: the name goes to BIFF8 as Latin-1 where its characters allow, else as UTF-16.
void UserNameToBiff8(TRecordStorageGlobals& globals, int codePage) {
    const TRecordBlock* kept = globals.GetDefault(BIFFRECID_WRITEACCESS);
    if (!kept || kept->Length() < 3 || kept->Data[2] != 0) return;
    const size_t count = std::min<size_t>(GetU16(kept->Data.data()), kept->Length() - 3);
    const std::u16string name = AnsiToWide(std::string_view(reinterpret_cast<const char*>(kept->Data.data() + 3), count), codePage);
    const bool latin1 = std::all_of(name.begin(), name.end(), [](char16_t c) { return c <= 0xFF; });
    const size_t fits = latin1 ? 109 : 54;  // 112 bytes in all
    std::vector<uint8_t> d;
    PutU16(d, uint16_t(std::min(name.size(), fits)));
    PutU8(d, latin1 ? 0 : 1);
    for (size_t i = 0; i < name.size() && i < fits; ++i) {
        if (latin1) PutU8(d, uint8_t(name[i]));
        else PutU16(d, uint16_t(name[i]));
    }
    d.resize(112, ' ');
    globals.UpdateDefault(BIFFRECID_WRITEACCESS, d.data(), uint16_t(d.size()));
}

}  // namespace

void TTabrix2::RenewStorages(TExcelVersion from, TExcelVersion to) {
    if (FileKind(to) == FileKind(from)) return;
    // The styles of a BIFF5 or BIFF8 file read are raw records of the globals there (a plain
    // file's are read into the styles): built-in ones and the user's own, in the layout of
    // the file. Another kind of file writes them from the styles, in its own layout.
    if (styles_->Count() == 0 && FileKind(from) > 0) {
        for (int i = 0; i < globals_->Count(); ++i) {
            const TRecordBlock* b = globals_->GetRecord(i);
            if (!b || b->Id != BIFFRECID_STYLE) continue;
            styles_->ReadSTYLE(b->Data.data(), b->Length(), WorkbookCodePage(*this), from == xvExcel97);
            // Taken into the styles: every later save writes them from there.
            globals_->PutRecord(i, nullptr);
        }
    }
    if (FileKind(to) < FileKind(from)) return;
    if (FileKind(to) == 2) UserNameToBiff8(*globals_, WorkbookCodePage(*this));
    // The code page of 8-bit text is the later file's own.
    if (globals_->Count() > 0) globals_->RenewKeepingDefaults({BIFFRECID_CODEPAGE});
    for (int s = 0; s < sheets_->Count(); ++s) {
        TSheet& sheet = *sheets_->GetItem(s);
        TRecordStorageSheet& storage = sheet.RecordStorage();
        if (storage.Count() > 0) storage.RenewKeepingDefaults({});
        // A substream kept as read, in the older layout, becomes an empty worksheet.
        sheet.KeptRaw = false;
    }
}

void TTabrix2::ConvertFormulas(TExcelVersion to) {
    TFormulaHandler* handler = formulas_->GetHandler();
    if (!handler || !sheets_) return;
    if ((version_ == xvExcel21 || version_ == xvExcel30) && to == xvExcel40) {
        std::vector<TFormulaChange> changes = PlainFormulasInBiff4(*sheets_, version_);
        const auto names = PlainNamesInBiff4(*this, version_);
        ApplyChanges(changes);
        TRecordStorageSheet& storage = sheets_->GetItem(0)->RecordStorage();
        for (const auto& [slot, data] : names) storage.EditRecord(slot)->Data = data;
        if (!names.empty()) NotePlainNames(*handler, *this);
        return;
    }
    // A BIFF5 or plain workbook's names come into the list of a BIFF8 one before the
    // formulas that use them are written anew, and leave it again when one of those is
    // refused.
    const bool namesTaken = version_ <= xvExcel50 && to == xvExcel97;
    if (namesTaken) handler->TakeBiff5Names();
    ScopeFail dropNames([&] {
        if (namesTaken) handler->InternalNames().Clear();
    });
    std::vector<TFormulaChange> changes;
    for (int s = 0; s < sheets_->Count(); ++s) {
        TCellStorage& cells = sheets_->GetItem(s)->Cells();
        cells.BeginIterate();
        for (TCell* cell = cells.NextObject(); cell; cell = cells.NextObject()) {
            auto* formula = dynamic_cast<TFormulaCell*>(cell);
            if (!formula) continue;
            const int col = int(formula->CellKey & 0xFF), row = int(formula->CellKey >> 8);
            const std::vector<uint8_t>& tokens = formula->Tokens();
            const uint8_t first = tokens.empty() ? 0 : tokens[0];
            try {
                if (auto* array = dynamic_cast<TArrayFormulaCell*>(formula)) {
                    // The array's tokens in its ARRAY record, whose layout before them (range,
                    // options, length at 12) BIFF3 to BIFF8 share, relative to its first cell.
                    const std::vector<uint8_t>& block = array->ArrayBlock();
                    std::vector<uint8_t> arrayBlock;
                    if (block.size() >= 14) {
                        int sharedLength = 0;
                        std::vector<uint8_t> shared =
                            handler->ReencodeFormula(array->ArrayFormulaData(), array->ArrayFormulaSize(),
                                                     int(block.size()) - 14, s, block[4], GetU16(block.data()), to,
                                                     sharedLength, kClassArray);
                        arrayBlock.assign(block.begin(), block.begin() + 14);
                        SetU16(arrayBlock.data() + 12, uint16_t(sharedLength));
                        arrayBlock.insert(arrayBlock.end(), shared.begin(), shared.end());
                    }
                    std::vector<uint8_t> member = MemberTokens(*formula, version_, to);
                    if (member.empty()) member = tokens;
                    const int length = int(member.size());
                    changes.push_back({formula, std::move(member), std::move(arrayBlock), length});
                    continue;
                }
                if (first == ptgExp || first == ptgTbl) {
                    std::vector<uint8_t> member = MemberTokens(*formula, version_, to);
                    if (!member.empty()) {
                        const int length = int(member.size());
                        changes.push_back({formula, std::move(member), {}, length});
                        continue;
                    }
                }
                int length = 0;
                std::vector<uint8_t> encoded = handler->ReencodeFormula(tokens.data(), formula->FormulaLength(),
                                                                        formula->TokenBlockSize(), s, col, row, to,
                                                                        length);
                changes.push_back({formula, std::move(encoded), {}, length});
            } catch (const Exception& e) {
                throw WithCause(Format("The formula of cell %s of sheet %d has no form in this file version",
                                       CellRefText(col, row).c_str(), s + 1),
                                e);
            }
        }
    }
    ApplyChanges(changes);
}

}  // namespace xls
