#include "engine/workbook/tabrix_write.h"

#include <algorithm>
#include <utility>

#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/formula/formula_handler.h"
#include "engine/workbook/cell_writer.h"
#include "engine/workbook/sheet_objects.h"
#include "engine/biff/biff_strings.h"
#include "engine/biff/record_storage.h"
#include "engine/biff/xls_stream_channel.h"
#include "engine/model/palette.h"
#include "engine/biff/record_bytes.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

// The sheet's place among all sheets of the file (chart sheets included).
int SheetPosition(const TSheet& sheet) { return sheet.FilePosition; }

// Notes the first entry for an index.
void NoteEntry(std::vector<TBoundsheetData*>& byIndex, TBoundsheetData* entry) {
    const size_t index = size_t(entry->Index);
    if (entry->Index < 0) return;
    if (byIndex.size() <= index) byIndex.resize(index + 1, nullptr);
    if (!byIndex[index]) byIndex[index] = entry;
}

TBoundsheetData* EntryOf(const std::vector<TBoundsheetData*>& byIndex, int index) {
    return index >= 0 && size_t(index) < byIndex.size() ? byIndex[size_t(index)] : nullptr;
}

// The sheet type of a sheet's BOUNDSHEET: by its kind (0 worksheet, 1 VB module, 2 macro
// sheet), or, for a substream kept as read, the type it was read with.
uint8_t BoundsheetType(const TSheet& sheet) {
    if (sheet.KeptRaw) return sheet.KeptType;
    return sheet.SheetKind == 1 ? 6 : sheet.SheetKind == 2 ? 1 : 0;
}

}  // namespace

// ---- BOUNDSHEET list

void TBoundsheetData::FixUpPosition(TXLSStream& stream) const {
    const int64_t p = stream.GetPosition();
    stream.Seek(PatchPosition, soBeginning);
    stream.WriteDWord(uint32_t(p));
    stream.Seek(0, soEnd);
}

TBoundsheetData& TBoundsheetList::GetItem(int index) {
    CheckListIndex(index, Count());
    return *items_[size_t(index)];
}

void TBoundsheetList::AddSheet(int index, const std::u16string& name, uint8_t type, uint8_t hidden) {
    auto d = std::make_unique<TBoundsheetData>();
    d->Type = type;
    d->Index = index;
    d->Name = name;
    d->Hidden = hidden;
    NoteEntry(sheets_, d.get());
    items_.push_back(std::move(d));
}

void TBoundsheetList::AddChart(int index, const std::u16string& name) {
    auto d = std::make_unique<TBoundsheetData>();
    d->Type = 2;
    d->Index = index;
    d->Name = name;
    NoteEntry(charts_, d.get());
    items_.push_back(std::move(d));
}

void TBoundsheetList::Clear() {
    items_.clear();
    sheets_.clear();
    charts_.clear();
}

TBoundsheetData* TBoundsheetList::FindSheet(int index) { return EntryOf(sheets_, index); }

TBoundsheetData* TBoundsheetList::FindChart(int index) { return EntryOf(charts_, index); }

std::vector<uint8_t> BoundsheetRecord(const TBoundsheetData& entry, bool biff8, int codePage) {
    std::vector<uint8_t> d;
    PutU32(d, 0);
    PutU16(d, uint16_t(entry.Type << 8 | entry.Hidden));
    PutRecordName(d, entry.Name, biff8, codePage, 1);
    return d;
}

std::vector<uint8_t> WriteAccessBeforeBiff8(const std::vector<uint8_t>& biff8Form, int codePage) {
    constexpr size_t kNameBytes = 31;
    std::string name;
    TRecordReader r(biff8Form.data(), biff8Form.size());
    if (r.Left() >= 3) {
        const size_t count = r.U16();
        if (r.U8At(0) & 1) {
            name = WideToAnsi(BIFFStrToWide(r.Current(), r.Left(), int(std::min(count, (r.Left() - 1) / 2))), codePage);
        } else {
            r.Skip(1);
            name = r.Chars(std::min(count, r.Left()));
        }
    }
    name.resize(std::min(name.size(), kNameBytes));
    std::vector<uint8_t> d(1 + kNameBytes, ' ');
    d[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), d.begin() + 1);
    return d;
}

std::vector<uint8_t> FeatHeadrRecord(uint16_t protection) {
    std::vector<uint8_t> d(23, 0);
    SetU16(d.data(), BIFFRECID_FEATHEADR);
    SetU16(d.data() + 12, 2);
    d[14] = 1;
    SetU32(d.data() + 15, 0xFFFFFFFFu);
    SetU16(d.data() + 19, uint16_t(protection & 0x7FFF));
    return d;
}

// ---- writer

TTabrixWrite::TTabrixWrite(TTabrix2& owner) : owner_(owner) {
    buffer_.assign(size_t(owner.MaxRecordDataSize), 0);
}

TTabrixWrite::~TTabrixWrite() = default;

bool TTabrixWrite::Biff8() const { return owner_.GetVersion() == xvExcel97; }

void TTabrixWrite::WriteRecordData(uint16_t id, const void* data, size_t size) {
    if (size > 0xFFFF) throw Exception("Record too large");
    stream_.WriteHeader(id, uint16_t(size));
    if (size) stream_.Write(data, size);
}

// Records kept in their BIFF8 form (the templates, and what the reader widened) take
// their BIFF5 form in a BIFF5 file: BOF version 5 in 8 bytes, DIMENSIONS with 16-bit rows,
// WINDOW2 in 10 bytes, WRITEACCESS with an 8-bit count, and a CODEPAGE of the system's
// code page in place of UTF-16.
void TTabrixWrite::WriteStored(const TBaseRecordStorage& storage, int index) {
    const TRecordBlock* b = storage.GetRecord(index);
    if (Biff8() || !b) {
        storage.WriteRecord(index, stream_);
        return;
    }
    const std::vector<uint8_t>& d = b->Data;
    if (b->Id == BIFFRECID_BOF && d.size() > 8 && GetU16(d.data()) == 0x0600) {
        std::vector<uint8_t> bof(d.begin(), d.begin() + 8);
        SetU16(bof.data(), 0x0500);
        WriteRecordData(b->Id, bof.data(), bof.size());
    } else if (b->Id == BIFFRECID_DIMENSIONS && d.size() == 14) {
        std::vector<uint8_t> dim;
        PutU16(dim, uint16_t(std::min<uint32_t>(GetU32(d.data()), 0xFFFF)));
        PutU16(dim, uint16_t(std::min<uint32_t>(GetU32(d.data() + 4), 0xFFFF)));
        PutU16(dim, GetU16(d.data() + 8));
        PutU16(dim, GetU16(d.data() + 10));
        PutU16(dim, 0);
        WriteRecordData(b->Id, dim.data(), dim.size());
    } else if (b->Id == BIFFRECID_WINDOW2 && d.size() == 18) {
        WriteRecordData(b->Id, d.data(), 10);
    } else if (b->Id == BIFFRECID_WRITEACCESS) {
        const std::vector<uint8_t> access = WriteAccessBeforeBiff8(d, WorkbookCodePage(owner_));
        WriteRecordData(b->Id, access.data(), access.size());
    } else if (b->Id == BIFFRECID_CODEPAGE && d.size() == 2 && GetU16(d.data()) == 1200) {
        uint8_t cp[2];
        SetU16(cp, uint16_t(AnsiCodePage()));
        WriteRecordData(b->Id, cp, 2);
    } else {
        storage.WriteRecord(index, stream_);
    }
}

void TTabrixWrite::WriteRecords(const std::vector<std::vector<uint8_t>>& bodies, uint16_t id) {
    for (const auto& b : bodies) WriteRecordData(id, b.data(), b.size());
}

void TTabrixWrite::BuildBoundsheetList() {
    boundsheets_.Clear();
    TSheets& sheets = owner_.Sheets();
    TSheetCharts& charts = owner_.SheetCharts();
    // The selected tab counts chart sheets too.
    const uint16_t selected = owner_.Workbook().GetSelectedTab();
    const std::vector<int> order = owner_.SheetOrder();
    for (size_t place = 0; place < order.size(); ++place) {
        const int entry = order[place];
        if (entry < 0) {
            boundsheets_.AddChart(-1 - entry, charts.GetItem(-1 - entry)->Name);
            continue;
        }
        TSheet& sheet = *sheets.GetItem(entry);
        TRecordStorageSheet& storage = sheet.RecordStorage();
        if (const TRecordBlock* w2 = storage.GetWindow2()) {
            uint16_t flags = w2->GetWord(0);
            flags = uint16_t(place == selected ? flags | 0x0200 : flags & ~0x0200);
            storage.SetDefaultWord(BIFFRECID_WINDOW2, 0, flags);
        }
        boundsheets_.AddSheet(entry, sheet.GetName(), BoundsheetType(sheet), uint8_t(sheet.Hidden));
    }
}

void TTabrixWrite::WriteBiff58(TStream* target) {
    const TExcelVersion version = owner_.GetVersion();
    // The scheme exists for BIFF8 only: never write such a file unprotected.
    if (!owner_.WritePassword.empty() && version != xvExcel97)
        throw Exception("Saving with a password is possible in Excel 97 files only");
    BuildBoundsheetList();
    stream_.SetExtraObjects(&owner_.ExtraObjects());
    stream_.SetTargetStream(target);
    stream_.SetPreserveMacros(owner_.PreserveMacros);
    ScopeExit clearList([this] { boundsheets_.Clear(); });
    // The previous file stays as it was unless every record was written.
    stream_.Save(target ? std::string() : WideFileNameToPath(owner_.Filename), version, [&] {
        TRecordStorageGlobals& globals = owner_.GlobalStorage();
        if (globals.Count() == 0) globals.FillFromDefaults();
        WriteGlobals();
        TSheets& sheets = owner_.Sheets();
        int chart = 0;
        for (int i = 0; i < sheets.Count(); ++i) {
            TSheet& sheet = *sheets.GetItem(i);
            sheet.StoreProtection();
            sheet.UpdateDimensions();
            if (!sheet.LoadedFromFile) {
                sheet.RecordStorage().FillFromDefaults();
                sheet.LoadedFromFile = 1;
            }
            sheetIndex_ = i;
            WriteChartSheetsBefore(chart, SheetPosition(sheet));
            if (TBoundsheetData* d = boundsheets_.FindSheet(i)) d->FixUpPosition(stream_);
            WriteSheet(i);
        }
        WriteChartSheetsBefore(chart, INT32_MAX);
        if (!owner_.WritePassword.empty()) stream_.ApplyWritePassword(owner_.WritePassword);
        stream_.WriteExtraObjects();
    });
}

void TTabrixWrite::WriteChartSheetsBefore(int& chart, int position) {
    TSheetCharts& charts = owner_.SheetCharts();
    while (chart < charts.Count() && charts.GetItem(chart)->Position < position) {
        if (TBoundsheetData* d = boundsheets_.FindChart(chart)) d->FixUpPosition(stream_);
        charts.SaveChartSheet(chart, stream_);
        ++chart;
    }
}

void TTabrixWrite::WriteGlobals() {
    TRecordStorageGlobals& globals = owner_.GlobalStorage();
    for (int i = 0; i < globals.Count(); ++i) {
        try {
            WriteGlobalRecord(i);
        } catch (const Exception& e) {
            throw WithCause(Format("Error on writing record # %d", i), e);
        }
    }
}

void TTabrixWrite::WriteGlobalRecord(int index) {
    const TRecordStorageGlobals& globals = owner_.GlobalStorage();
    const TRecordBlock* block = globals.GetRecord(index);
    if (!block) return;
    const TExcelVersion version = owner_.GetVersion();
    switch (block->Id) {
        case BIFFRECID_OBPROJ:
            if (owner_.PreserveMacros) WriteRecordData(BIFFRECID_OBPROJ, nullptr, 0);
            return;
        case BIFFRECID_TABID: {
            if (block->Length() > 0) return;
            // Past 4,112 sheets (1,040 in BIFF5) the list goes on in CONTINUE records.
            std::vector<uint8_t> d;
            for (int i = 1; i <= owner_.Sheets().Count(); ++i) PutU16(d, uint16_t(i));
            stream_.WriteRecord(BIFFRECID_TABID, d.data(), d.size());
            return;
        }
        case INTERNAL_FORMATS: {
            WriteRecords(owner_.Fonts().WriteFONTs(version), BIFFRECID_FONT);
            WriteRecords(owner_.CellFormats().NumberFormats().WriteFORMATs(version), BIFFRECID_FORMAT);
            WriteRecords(owner_.CellFormats().WriteXFs(version), BIFFRECID_XF);
            if (owner_.XFShift) {
                for (const auto& s : TStyles::BuiltInStyles()) WriteRecordData(BIFFRECID_STYLE, s.data(), s.size());
            } else {
                WriteRecords(owner_.Styles().WriteSTYLEs(version, WorkbookCodePage(owner_)), BIFFRECID_STYLE);
            }
            if (PaletteNeedsWriting(version) || (owner_.PaletteRead && version == xvExcel97)) {
                std::vector<uint8_t> p = WritePaletteRecord();
                WriteRecordData(BIFFRECID_PALETTE, p.data(), p.size());
            }
            return;
        }
        case INTERNAL_BOUNDSHEETS:
            for (int i = 0; i < boundsheets_.Count(); ++i) {
                TBoundsheetData& d = boundsheets_.GetItem(i);
                std::vector<uint8_t> data = BoundsheetRecord(d, Biff8(), WorkbookCodePage(owner_));
                d.PatchPosition = stream_.GetPosition() + 4;
                WriteRecordData(BIFFRECID_BOUNDSHEET, data.data(), data.size());
            }
            return;
        case INTERNAL_NAMES:
            // Workbooks before BIFF8 keep these records raw where the file had them.
            if (const TFormulaHandler* handler = owner_.FormulaHandler().GetHandler())
                handler->WriteRecords(
                    [this](uint16_t id, const std::vector<uint8_t>& data) { WriteRecordData(id, data.data(), data.size()); });
            return;
        case INTERNAL_DRAWINGGROUP:
            if (owner_.MSOPictures().IsUsed()) {
                stream_.BeginRecord(kMaxRecordDataBIFF8);
                owner_.MSOPictures().SaveToStream(stream_);
                stream_.EndRecord();
            }
            return;
        case INTERNAL_SST:
            {
                TXLSStreamChannel channel(stream_);
                owner_.Sheets().SST().Write(channel);
            }
            return;
        default:
            if (globals.Writes(*block)) WriteStored(globals, index);
            // A protected workbook announces itself right after the globals BOF; the
            // record is filled in when the stream is enciphered.
            if (block->Id == BIFFRECID_BOF && block->Length() >= 4 && GetU16(block->Data.data() + 2) == 0x0005 &&
                !owner_.WritePassword.empty()) {
                const uint8_t placeHolder[kFilePassRC4Length] = {};
                WriteRecordData(BIFFRECID_FILEPASS, placeHolder, sizeof placeHolder);
            }
            return;
    }
}

void TTabrixWrite::WriteSheet(int index) {
    TSheet& sheet = *owner_.Sheets().GetItem(index);
    // A substream kept as read has no place for cells: the save fails rather than lose them.
    if (sheet.KeptRaw && sheet.Cells().NextRowWithCells(-1) >= 0)
        throw Exception(Format("Sheet %d is a substream of unknown type: it can not hold cells", index + 1));
    // Read only: shared default records stay shared.
    const TRecordStorageSheet& storage = sheet.RecordStorage();
    const bool biff8 = Biff8();
    // DIMENSIONS goes before the rows and cells, where readers expect it (some take a
    // DIMENSIONS after the cells for an empty sheet).
    bool dimensionsWritten = false;
    // An SCL stays as read, where it was read; one for the sheet's window is written anew
    // only when the zoom changed since, in place of the one read or after WINDOW2.
    const int windowScl = WindowScl(storage);
    const bool zoomChanged = storage.ZoomChanged();
    for (int i = 0; i < storage.Count(); ++i) {
        const TRecordBlock* block = storage.GetRecord(i);
        if (!block) continue;
        switch (block->Id) {
            case BIFFRECID_DIMENSIONS:
                if (!dimensionsWritten) WriteStored(storage, i);
                dimensionsWritten = true;
                break;
            case BIFFRECID_SELECTION:
                // The pane writes the selections of the sheet's window; those of further
                // windows are kept records.
                if (!sheet.Pane().HasSplit() || block != storage.GetSelection()) WriteStored(storage, i);
                break;
            case BIFFRECID_WINDOW2:
                WriteStored(storage, i);
                if (zoomChanged && windowScl < 0 && block == storage.GetWindow2()) WriteScl(storage);
                break;
            case BIFFRECID_SCL:
                if (zoomChanged && i == windowScl) WriteScl(storage);
                else WriteStored(storage, i);
                break;
            case INTERNAL_PAGEBREAKS:
                for (const TRecordBlock& b : sheet.PrintSettings().PagebreakRecords(biff8))
                    WriteRecordData(b.Id, b.Data.data(), b.Data.size());
                break;
            case INTERNAL_HEADERFOOTER:
                for (const TRecordBlock& b : sheet.PrintSettings().HeaderFooterRecords(biff8, WorkbookCodePage(owner_)))
                    WriteRecordData(b.Id, b.Data.data(), b.Data.size());
                break;
            case INTERNAL_MARGINS:
                for (const TRecordBlock& b : sheet.PrintSettings().MarginRecords())
                    WriteRecordData(b.Id, b.Data.data(), b.Data.size());
                break;
            case INTERNAL_COLINFO:
                sheet.Columns().SaveToStream(stream_);
                break;
            case INTERNAL_CELLS: {
                if (!dimensionsWritten) {
                    for (int k = i + 1; k < storage.Count(); ++k) {
                        const TRecordBlock* d = storage.GetRecord(k);
                        if (d && d->Id == BIFFRECID_DIMENSIONS) {
                            WriteStored(storage, k);
                            break;
                        }
                    }
                    dimensionsWritten = true;
                }
                TXLSRows& rows = sheet.Rows();
                for (int r = 0; r < rows.Count(); ++r) {
                    std::vector<uint8_t> rec = rows.GetRecROW(r);
                    WriteRecordData(BIFFRECID_ROW, rec.data(), rec.size());
                }
                WriteCells(owner_, sheet, owner_.GetVersion(), stream_);
                break;
            }
            case INTERNAL_SHEETOBJECTS:
                WriteSheetObjects(sheet);
                break;
            case INTERNAL_DRAWING:
                // Drawings are BIFF8 records: older versions write none.
                if (TSheetDrawing* drawing = sheet.MadeDrawing(); drawing && Biff8()) drawing->SaveToStream(stream_);
                break;
            default:
                if (storage.Writes(*block)) WriteStored(storage, i);
                break;
        }
    }
}

// The SCL of the sheet's window: the first after its WINDOW2, before any further window's;
// -1 for none.
int TTabrixWrite::WindowScl(const TRecordStorageSheet& storage) {
    bool inWindow = false;
    for (int i = 0; i < storage.Count(); ++i) {
        const TRecordBlock* b = storage.GetRecord(i);
        if (!b) continue;
        if (b->Id == BIFFRECID_WINDOW2) {
            if (inWindow) return -1;
            inWindow = b == storage.GetWindow2();
        } else if (b->Id == BIFFRECID_SCL && inWindow) {
            return i;
        }
    }
    return -1;
}

// The zoom of the view the window shows: the page-break preview's (WINDOW2 flag 0x0800)
// or the normal view's; 0 stands for 100 %.
void TTabrixWrite::WriteScl(const TRecordStorageSheet& storage) {
    const TRecordBlock* w2 = storage.GetWindow2();
    const uint16_t zoom = w2->GetWord((w2->GetWord(0) & 0x0800) ? 10 : 12);
    uint8_t scl[4];
    SetU16(scl, zoom ? zoom : 100);
    SetU16(scl + 2, 100);
    WriteRecordData(BIFFRECID_SCL, scl, 4);
}

void TTabrixWrite::WriteSheetObjects(TSheet& sheet) {
    for (const TRecordBlock& b : sheet.Pane().PaneRecords()) WriteRecordData(b.Id, b.Data.data(), b.Data.size());
    for (const TRecordBlock& b : SheetObjectRecords(sheet, owner_.GetVersion()))
        WriteRecordData(b.Id, b.Data.data(), b.Data.size());
    if (sheet.GetSheetProtection() != kAllSheetProtections) {
        std::vector<uint8_t> d = FeatHeadrRecord(sheet.GetSheetProtection());
        WriteRecordData(BIFFRECID_FEATHEADR, d.data(), d.size());
    }
}

}  // namespace xls
