#include "engine/workbook/tabrix_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "engine/workbook/cell_records.h"
#include "engine/biff/biff_records.h"
#include "engine/biff/record_storage.h"
#include "engine/biff/biff_strings.h"
#include "engine/model/palette.h"
#include "engine/biff/record_bytes.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/formula/formula_handler.h"
#include "engine/biff/xls_stream_channel.h"
#include "engine/workbook/plain_names.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {
constexpr const char* kSheetEndsEarly = "File is damaged: sheet %d of %d ends before its EOF record";
constexpr const char* kBoundsheetOutside = "File is damaged: a BOUNDSHEET record stands outside the workbook globals";
}  // namespace

TTabrixRead::TTabrixRead(TTabrix2& owner) : owner_(owner) {
    stream_.SetPreserveMacros(owner.PreserveMacros);
}

TTabrixRead::~TTabrixRead() = default;

void TTabrixRead::Reset() {
    heldOnce_.clear();
    sheetIndex_ = -1;
    boundsheets_.clear();
    cursor_ = -1;
    inWorksheet_ = false;
    done_ = false;
    globalsEnded_ = false;
    followOffsets_ = false;
    inUserView_ = false;
    window1Read_ = window2Read_ = extraWindow_ = false;
    textCodePage_ = 0;
    fileXFs_ = 0;
    ixfe_ = 0;
    defaultFormatsAdded_ = false;
    attributeFormats_.clear();
    password_.clear();
}

void TTabrixRead::Progress(int value) {
    if (owner_.OnProgress) owner_.OnProgress(&owner_, value);
}

void TTabrixRead::Read(TStream* source) {
    Reset();
    owner_.ReadNotes.clear();
    owner_.XFShift = false;
    owner_.PaletteRead = false;
    stream_.SetExtraObjects(&owner_.ExtraObjects());
    stream_.SetSourceStream(source);
    try {
        version_ = stream_.OpenRead(source ? std::string() : WideFileNameToPath(owner_.Filename));
        if (version_ == xvNone) throw Exception("The file is not an Excel workbook");
        for (const std::u16string& path : owner_.ExtraObjects().LeftOut())
            owner_.ReadNotes.push_back(Format("The element \"%s\" of the compound file is left out: its name is not one a compound file may hold",
                                              WideToUtf8(path).c_str()));
        owner_.SetVersion(version_);
        // Every record is read whole, a longer one than the version allows too, as other
        // readers read it: skipped, a cell would be lost without a word.
        buffer_.assign(size_t(kMaxRecordLength), 0);
        storage_ = &owner_.GlobalStorage();
        // A string of the file stays while the file is read, even when the cell that took
        // it is replaced by a later record for the same cell: its index may be read again.
        owner_.Sheets().SST().HoldReleases(true);
        Progress(0);
        RecordLoop();
        CheckComplete();
        if (!Biff5Up()) FinishPlainFile();
        owner_.Sheets().SST().HoldReleases(false);
        // A save keeps the protection of the workbook read (none for an unprotected one)
        // unless the caller changes it.
        owner_.WritePassword = password_;
        Progress(100);
    } catch (...) {
        // The workbook is emptied after a failed read, its strings with it.
        // The cells read so far refer to formats whose uses are not counted: every
        // format read counts as a default one, so that emptying the workbook frees
        // each format once, after its cells.
        owner_.CellFormats().SetDefaultCount();
        stream_.Abandon();
        buffer_.clear();
        buffer_.shrink_to_fit();
        throw;
    }
    stream_.Close();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

bool TTabrixRead::ReadsInPlace(uint16_t id) const { return Biff5Up() && !inUserView_ && IsInPlaceRecord(id); }

Exception TTabrixRead::RecordFailure(int count, const Exception& e) const {
    return WithCause(Format("Error on reading record # %d, %.4X Offs: %.8X", count, unsigned(header_.Id), unsigned(recordStart_)), e);
}

void TTabrixRead::RecordLoop() {
    int count = 0;
    const int64_t streamSize = stream_.StreamSize();
    ScopeExit leave([this] { inPlace_ = nullptr; });
    while (!done_) {
        if (inWorksheet_ && Biff5Up() && !inUserView_) ReadCellsInPlace(count);
        inPlace_ = nullptr;
        // The record whole in place where the stream can; else its header, then its data.
        const uint8_t* whole = stream_.ReadRecordInPlace(header_, recordStart_);
        if (!whole) {
            recordStart_ = stream_.GetPosition();
            if (stream_.ReadHeader(header_) < 4) break;
        }
        try {
            // Zero bytes after the last substream are padding, not records.
            if (header_.Id == 0 && !inWorksheet_ && cursor_ >= 0 && cursor_ + 1 >= int(boundsheets_.size())) break;
            if (header_.Id >= 0x8000) throw Exception("Bad record in file");
            const uint16_t id = header_.Id;
            // A view that runs into the end of its substream ends there.
            if (inUserView_ && (id == BIFFRECID_EOF || IsBOF(id))) inUserView_ = false;
            const bool readsItself =
                !inUserView_ && (IsBOF(id) || id == BIFFRECID_SST || id == BIFFRECID_MSODRAWINGGROUP || id == BIFFRECID_MSODRAWING);
            if (whole && readsItself) {
                stream_.Seek(-int64_t(header_.Length), soCurrent);
            } else if (whole) {
                if (ReadsInPlace(id)) inPlace_ = whole;
                else if (header_.Length > 0) std::memcpy(buffer_.data(), whole, header_.Length);
            } else if (!readsItself && header_.Length > 0) {
                if (stream_.ReadRecordData(id, buffer_.data(), header_.Length) < header_.Length)
                    throw Exception(kRecordTooShort);
            }
            if (count % 100 == 0 && count > 0 && owner_.OnProgress && streamSize > 0)
                Progress(int(std::lround(double(stream_.GetPosition()) / double(streamSize) * 100.0)));
            if (inUserView_) {
                // The settings of a custom view (its SETUP, margins, page breaks and
                // window) are the view's own: they stay raw in their place.
                if (id == BIFFRECID_USERSVIEWEND) inUserView_ = false;
                storage_->AddRecord(id, Data(), Length());
                ++count;
                continue;
            }
            keep_ = true;
            Dispatch();
            if (keep_) storage_->AddRecord(id, Data(), Length());
            ++count;
        } catch (const Exception& e) {
            throw RecordFailure(count, e);
        }
    }
}

TSheet* TTabrixRead::CurrentSheet() const {
    if (sheetIndex_ < 0 || sheetIndex_ >= owner_.Sheets().Count()) return nullptr;
    return owner_.Sheets().GetItem(sheetIndex_);
}

// A default record that an earlier record of the file already moved into place (with
// its template data) takes the file's data at the length it has there, so that a file
// whose record is longer or shorter than usual still reads.
void TTabrixRead::StoreDefault(uint16_t id, const uint8_t* data, uint16_t length) {
    // A record this substream has no default for (a workbook record inside a worksheet,
    // say) is kept as it stands, in its place.
    // The one substream of a plain file holds the workbook's records too.
    TRecordStorage* storage = storage_;
    if (!Biff5Up() && !storage->HasDefault(id)) storage = &owner_.GlobalStorage();
    if (!storage->HasDefault(id)) return;
    if (Biff5Up() && !IsBOF(id) && id != BIFFRECID_EOF) {
        if (!FirstInSubstream(id)) return;
        // A worksheet's setting stays where the file has it, though an earlier record
        // brought in its template (DIMENSIONS first of all, say). The window's records
        // stay after the cells, where readers look for them.
        if (inWorksheet_ && id != BIFFRECID_WINDOW2 && id != BIFFRECID_SELECTION) storage->MoveDefaultToEnd(id);
    }
    keep_ = false;
    std::vector<uint8_t> fitted;
    if (!IsBOF(id)) {
        for (int i = 0; i < storage->Count(); ++i) {
            const TRecordBlock* b = storage->GetRecord(i);
            if (!b || b->Id != id) continue;
            if (b->Length() != length) {
                fitted = b->Data;
                const size_t n = std::min<size_t>(fitted.size(), length);
                if (n > 0) std::memcpy(fitted.data(), data, n);
                data = fitted.data();
                length = uint16_t(fitted.size());
            }
            break;
        }
    }
    storage->UpdateDefaultById(id, data, length);
}

bool TTabrixRead::FirstInSubstream(uint16_t id) {
    if (HeldInSubstream(id)) return false;
    heldOnce_.push_back(id);
    return true;
}

// The rows and cells go where the file has its first row or cell record: the place-holder
// that DIMENSIONS placed early (some writers put it right after BOF) moves here, so that
// the records before the cells stay before them.
void TTabrixRead::CellsHere() {
    if (cellsMet_ || !Biff5Up() || !inWorksheet_) return;
    cellsMet_ = true;
    PlaceHere(INTERNAL_CELLS);
}

// An earlier record may have brought the place-holder in with the templates before it;
// it moves to where the file has the records it stands for.
void TTabrixRead::PlaceHere(uint16_t placeHolder) {
    if (!FirstInSubstream(placeHolder)) return;
    if (!storage_->MoveToEnd(placeHolder)) storage_->PlacePseudoRecord(placeHolder);
}

void TTabrixRead::Place(uint16_t placeHolder) {
    keep_ = false;
    storage_->PlacePseudoRecord(placeHolder);
}

void TTabrixRead::Dispatch() {
    const uint16_t id = header_.Id;
    const bool inGlobals = cursor_ < 0;
    const bool afterName = afterName_;
    afterName_ = false;
    TSheet* sheet = CurrentSheet();
    // A worksheet record met outside a worksheet substream has no sheet to go to: it is
    // kept as it stands.
    auto sheetRecord = [&]() { return inWorksheet_ && sheet != nullptr; };
    if (!Biff5Up() && ReadPlainRecord()) return;

    switch (id) {
        case BIFFRECID_DIMENSIONS_BIFF2:
            if (Biff8()) StoreDefault();
            else keep_ = false;
            return;
        case BIFFRECID_BLANK_BIFF2:
        case BIFFRECID_BOOLERR_BIFF2:
            // BOOLERR of the plain files; a later substream holds these ids only from
            // writers that give the version's own layout the BIFF2 id (its length tells).
            if (Biff5Up() ? CellRecordId() == id : id != BIFFRECID_BOOLERR_BIFF2) return;
            if (!sheetRecord()) return;
            CellsHere();
            ReadCell(*sheet, CellRecordId());
            return;
        case BIFFRECID_INTEGER_BIFF2:
        case BIFFRECID_NUMBER_BIFF2:
        case BIFFRECID_LABEL_BIFF2:
        case BIFFRECID_RK:
        case BIFFRECID_RK_BIFF2:
        case BIFFRECID_MULRK:
        case BIFFRECID_MULBLANK:
        case BIFFRECID_RSTRING:
        case BIFFRECID_LABELSST:
        case BIFFRECID_BLANK:
        case BIFFRECID_NUMBER:
        case BIFFRECID_LABEL:
        case BIFFRECID_BOOLERR:
            if (!sheetRecord()) return;
            CellsHere();
            ReadCell(*sheet, CellRecordId());
            return;
        case BIFFRECID_FORMULA:
        case BIFFRECID_FORMULA_BIFF3:
        case BIFFRECID_FORMULA_BIFF4:
            // A BIFF5/BIFF8 substream holds the FORMULA layout of its version under any of
            // the three ids, as other writers use them.
            if (!sheetRecord()) return;
            keep_ = false;
            CellsHere();
            if (Biff5Up()) ReadFormulaBody(kFormulaRecordHeaderSize, 20, true);
            else if (id == BIFFRECID_FORMULA) ReadFormula();
            else ReadFormulaBIFF3();
            return;
        case BIFFRECID_EOF:
            ReadEOF();
            return;
        case BIFFRECID_CODEPAGE:
            if (!Biff8() && Length() >= 2) textCodePage_ = TextCodePage(TRecordReader(Data(), Length()).U16At(0));
            if (Biff5Up()) StoreDefault();
            else keep_ = false;
            return;
        case BIFFRECID_DATEMODE:
            // The date system of a plain file is the workbook's too: its dates and a save need it.
            if (!Biff5Up()) {
                keep_ = false;
                if (TRecordBlock* b = owner_.GlobalStorage().EditDefault(BIFFRECID_DATEMODE); b && Length() >= 2 && b->Length() >= 2)
                    b->SetWord(0, TRecordReader(Data(), Length()).U16At(0));
                return;
            }
            StoreDefault();
            return;
        case BIFFRECID_DEFCOLWIDTH:
        case BIFFRECID_DEFAULTROWHEIGHT:
            (id == BIFFRECID_DEFCOLWIDTH ? defColWidthRead_ : defRowHeightRead_) = inWorksheet_;
            if (Biff5Up()) StoreDefault();
            else keep_ = false;
            return;
        case BIFFRECID_PROTECT:
        case BIFFRECID_FNGROUPCOUNT:
        case BIFFRECID_DSF:
        case BIFFRECID_PROT4REV:
        case BIFFRECID_REFRESHALL:
        case BIFFRECID_RECALCID:
            StoreDefault();
            return;
        case BIFFRECID_PASSWORD:
            if (inGlobals) StoreDefault();
            return;
        case BIFFRECID_HEADER:
        case BIFFRECID_FOOTER:
            if (!Biff5Up()) { keep_ = false; return; }
            if (!sheetRecord()) return;
            keep_ = false;
            PlaceHere(INTERNAL_HEADERFOOTER);
            sheet->PrintSettings().ReadHeaderFooter(id, Data(), Length(), Biff8(), textCodePage_);
            return;
        case BIFFRECID_VERTICALPAGEBREAKS:
        case BIFFRECID_HORIZONTALPAGEBREAKS:
            if (!sheetRecord()) return;
            keep_ = false;
            PlaceHere(INTERNAL_PAGEBREAKS);
            sheet->PrintSettings().ReadPagebreaks(id, Data(), Length(), Biff8());
            return;
        case BIFFRECID_NOTE:
            ReadNote();
            return;
        case BIFFRECID_EXTERNSHEET:
        case BIFFRECID_NAME:
        case BIFFRECID_NAME_BIFF3:
        case BIFFRECID_EXTERNNAME:
        case BIFFRECID_EXTERNNAME_BIFF3:
        case BIFFRECID_SUPBOOK:
            // A plain file's names stand in its one substream.
            if (inGlobals || !Biff5Up()) ReadNameRecord();
            return;
        case BIFFRECID_XCT:
            if (inGlobals) ReadXCT();
            return;
        case BIFFRECID_NAMECMT:
        case BIFFRECID_NAMEPUBLISH:
        case BIFFRECID_FNGRP12:
            if (afterName) ReadNameFollower();
            return;
        case BIFFRECID_SELECTION:
            if (!Biff5Up() || extraWindow_) return;
            StoreDefault();
            if (sheetRecord()) sheet->SelectedAreas().AddFromSelection(Data(), Length());
            return;
        case BIFFRECID_LEFTMARGIN:
        case BIFFRECID_RIGHTMARGIN:
        case BIFFRECID_TOPMARGIN:
        case BIFFRECID_BOTTOMMARGIN:
            if (!Biff5Up()) { keep_ = false; return; }
            if (!sheetRecord() || !FirstInSubstream(id)) return;
            keep_ = false;
            PlaceHere(INTERNAL_MARGINS);
            sheet->PrintSettings().ReadMargin(id, Data(), Length());
            return;
        case BIFFRECID_FILEPASS:
            ReadFilePass();
            return;
        case BIFFRECID_FONT:
        case BIFFRECID_FONT_BIFF3:
            keep_ = false;
            owner_.Fonts().ReadFONT(version_, Data(), Length());
            return;
        case BIFFRECID_WINDOW1:
            // The file's window settings (selected tab among them) are kept; the windows
            // after the first stay raw in their place.
            if (!inGlobals) return;
            if (!Biff5Up()) { keep_ = false; return; }
            if (window1Read_) return;
            window1Read_ = true;
            StoreDefault();
            return;
        case BIFFRECID_PANE:
            // The pane of a second window stays raw beside its WINDOW2.
            if (extraWindow_) return;
            ReadPane();
            return;
        case BIFFRECID_WRITEACCESS:
            ReadWriteAccess();
            return;
        case BIFFRECID_COLINFO:
            if (!Biff5Up() || !sheetRecord()) return;
            keep_ = false;
            PlaceHere(INTERNAL_COLINFO);
            sheet->Columns().SetRecCOLINFO(Data(), Length());
            return;
        case BIFFRECID_WSBOOL:
            if (Biff5Up() && !inGlobals) StoreDefault();
            return;
        case BIFFRECID_BOUNDSHEET:
            ReadBoundsheet();
            return;
        case BIFFRECID_COUNTRY:
            if (Biff5Up()) StoreDefault();
            else keep_ = false;
            return;
        case BIFFRECID_PALETTE:
            keep_ = false;
            owner_.PaletteRead = true;
            ReadPaletteRecord(Data(), Length());
            return;
        case BIFFRECID_DBCELL:
        case BIFFRECID_EXTSST:
            keep_ = false;
            return;
        case BIFFRECID_USERSVIEWBEGIN:
            // A custom view, kept raw down to its USERSVIEWEND.
            inUserView_ = true;
            return;
        case BIFFRECID_BOOKBOOL:
            StoreDefault();
            Place(INTERNAL_FORMATS);
            return;
        case BIFFRECID_XF:
        case BIFFRECID_XF_BIFF3:
        case BIFFRECID_XF_BIFF4:
            keep_ = false;
            if (version_ >= xvExcel30) owner_.CellFormats().ReadXF(version_, Data(), Length());
            // Formats read count as defaults from the start: a cell replaced while the file
            // is read must not free the format that other cells still use.
            owner_.CellFormats().SetDefaultCount();
            return;
        case BIFFRECID_MSODRAWINGGROUP:
            ReadMsoDrawingGroup();
            return;
        case BIFFRECID_MSODRAWING:
            ReadMsoDrawing();
            return;
        case BIFFRECID_SST:
            ReadSST();
            return;
        case BIFFRECID_DIMENSIONS:
            if (Biff8()) StoreDefault();
            else if (version_ == xvExcel50) ReadWidened(BIFFRECID_DIMENSIONS, 14, 0);
            else keep_ = false;
            return;
        case BIFFRECID_ROW_BIFF2:
            // ROW of the plain files; in a later substream, a ROW of the version's layout
            // that a writer gave the BIFF2 id.
            if (CellRecordId() != BIFFRECID_ROW) return;
            [[fallthrough]];
        case BIFFRECID_ROW:
            if (!sheetRecord()) return;
            CellsHere();
            ReadRow(*sheet);
            return;
        case BIFFRECID_ARRAY_BIFF2:
        case BIFFRECID_TABLE_BIFF2:
            // One that follows no formula cell is kept in its place, under the id of the
            // version it is written in.
            if (!Biff5Up()) return;
            keep_ = false;
            storage_->AddRecord(SubstreamRecordId(id), Data(), Length());
            return;
        case BIFFRECID_INDEX:
            keep_ = false;
            if (version_ <= xvExcel40 && sheet) storage_ = &sheet->RecordStorage();
            return;
        case BIFFRECID_WINDOW2:
            if (!Biff5Up()) { keep_ = false; return; }
            // The first window of the sheet is its model; the WINDOW2 records of further
            // windows are kept in their place, with the panes and selections that follow them.
            if (window2Read_ && storage_ != &owner_.GlobalStorage()) {
                extraWindow_ = true;
                if (!Biff8()) ReadWidened(BIFFRECID_WINDOW2, 18, 10, false);
                return;
            }
            window2Read_ = true;
            if (Biff8()) StoreDefault();
            else ReadWidened(BIFFRECID_WINDOW2, 18, 10);
            return;
        case BIFFRECID_FORMAT:
            keep_ = false;
            owner_.CellFormats().NumberFormats().ReadFORMAT(version_, id, Data(), Length());
            return;
        case BIFFRECID_FEATHEADR:
            ReadFeatHeadr();
            return;
        case BIFFRECID_MERGEDCELLS:
        case BIFFRECID_CONDFMT:
        case BIFFRECID_DVAL:
        case BIFFRECID_HLINK:
            ReadSheetObject();
            return;
        default:
            if (IsBOF(id)) ReadBOF();
            // A TABID read from a file is regenerated by the writer, its CONTINUE records
            // (a workbook of more than 4,112 sheets) with it.
            else if (id == BIFFRECID_TABID) SkipRecordWithContinues();
            // (The plain files' settings went to ReadPlainRecord.)
            else if (IsSettingRecord(id)) StoreDefault();
            return;
    }
}

// ---- substreams

void TTabrixRead::ReadBOF() {
    keep_ = false;
    const uint16_t length = Length();
    if (stream_.ReadSkipCipher(buffer_.data(), length) < length) throw Exception(kRecordTooShort);
    TRecordReader r(Data(), length);
    uint16_t type = r.U16At(2);
    // A plain file is one sheet: a worksheet unless its BOF names a chart, a macro sheet or
    // the workbook of a workspace; any other type (0, where 0x0010 belongs, say) is a damaged
    // worksheet's, whose cells are read.
    if (!Biff5Up() && !inWorksheet_ && type != 0x0020 && type != 0x0040 && type != 0x0100) type = 0x0010;
    // Inside the workbook globals a sheet's BOF record that a BOUNDSHEET before it names, and
    // that no BOUNDSHEET follows, ends globals that lost their EOF record, as other readers
    // take it. Any other (a chart's with no EOF of its own, say) begins no sheet and is left
    // out: the globals run on to their EOF.
    if (Biff5Up() && cursor_ < 0 && !globalsEnded_ && type != 0x0005) {
        const bool named = std::any_of(boundsheets_.begin(), boundsheets_.end(),
                                       [&](const TBoundsheetEntry& e) { return int64_t(e.Position) == recordStart_; });
        if (!named || BoundsheetAhead(recordStart_, stream_.StreamSize(), true)) {
            owner_.ReadNotes.push_back(
                Format("A BOF record of type 0x%.4X inside the workbook globals is left out", unsigned(type)));
            return;
        }
        // The globals end as at an EOF record standing here; the read goes on with the first
        // sheet, this one read again where no offsets lead elsewhere.
        stream_.Seek(recordStart_, soBeginning);
        header_ = TRecordHeader{BIFFRECID_EOF, 0};
        ReadEOF();
        return;
    }
    switch (type) {
        case 0x0005:
            if (length > 256) throw Exception("Invalid BOF size");
            owner_.IsMac = Biff8() && length >= 12 && (r.U32At(8) & 0x10) != 0;
            storage_ = &owner_.GlobalStorage();
            storage_->UpdateDefaultById(header_.Id, Data(), length);
            heldOnce_.clear();
            return;
        case 0x0010:
        case 0x0006:
        case 0x0040: {
            if (inWorksheet_) {
                // A substream that opens inside a worksheet belongs to it.
                KeepSubstreamRaw();
                return;
            }
            CheckSheetInOrder();
            ++cursor_;
            ++sheetIndex_;
            TSheet* sheet = owner_.Sheets().Add(type == 0x0010 ? 0 : type == 0x0006 ? 1 : 2);
            sheet->LoadedFromFile = 1;
            inWorksheet_ = true;
            window2Read_ = extraWindow_ = rawDrawing_ = defColWidthRead_ = defRowHeightRead_ = cellsMet_ = false;
            heldOnce_.clear();
            if (version_ <= xvExcel40) {
                sheet->SetNameRead(u"Sheet1");
                storage_ = &sheet->RecordStorage();
            } else {
                if (cursor_ < int(boundsheets_.size())) {
                    sheet->SetNameRead(SheetName(cursor_));
                    sheet->Hidden = THiddenState(boundsheets_[size_t(cursor_)].Hidden);
                }
                sheet->FilePosition = cursor_;
                storage_ = &sheet->RecordStorage();
                storage_->UpdateDefaultById(header_.Id, Data(), length);
            }
            lowestBiffVersion_ = length >= 16 ? r.U32At(12) : 0;
            return;
        }
        case 0x0020: {
            if (inWorksheet_) {
                KeepSubstreamRaw();
                return;
            }
            // A plain file's chart has no place in a workbook that a save could write.
            if (!Biff5Up()) throw Exception("Chart files of Excel 4.0 and older can not be read");
            CheckSheetInOrder();
            ++cursor_;
            std::u16string name;
            if (cursor_ < int(boundsheets_.size())) name = SheetName(cursor_);
            owner_.SheetCharts().LoadChartSheet(stream_, name, cursor_, &owner_.Fonts(), Data(), length);
            SubstreamEnded();
            return;
        }
        case 0x0100:
            throw Exception("BIFF4 Workbook unhandled");
        default:
            // A substream of another type that its BOUNDSHEET announces stays as read: other
            // readers show it as an empty sheet, and a save writes it back.
            if (Biff5Up() && !inWorksheet_ && globalsEnded_ && cursor_ + 1 < int(boundsheets_.size())) {
                CheckSheetInOrder();
                KeepUnknownSubstream();
            }
            return;
    }
}

void TTabrixRead::KeepUnknownSubstream() {
    ++cursor_;
    ++sheetIndex_;
    TSheet* sheet = owner_.Sheets().Add(0);
    sheet->LoadedFromFile = 1;
    sheet->KeptRaw = true;
    sheet->KeptType = boundsheets_[size_t(cursor_)].Type;
    sheet->SetNameRead(SheetName(cursor_));
    sheet->Hidden = THiddenState(boundsheets_[size_t(cursor_)].Hidden);
    sheet->FilePosition = cursor_;
    TRecordStorage* globals = storage_;
    storage_ = &sheet->RecordStorage();
    KeepSubstreamRaw();
    storage_ = globals;
    SubstreamEnded();
}

// Keeps a substream (an embedded chart met inside a worksheet, a sheet of unknown type) raw
// in the storage, its BOF first, down to its own EOF.
void TTabrixRead::KeepSubstreamRaw() {
    storage_->AddRecord(header_.Id, Data(), Length());
    int depth = 1;
    TRecordHeader h;
    while (depth > 0) {
        if (stream_.ReadHeader(h) < 4)
            throw Exception(Format(kSheetEndsEarly, cursor_ + 1, std::max(int(boundsheets_.size()), cursor_ + 1)));
        if (h.Length > buffer_.size()) throw Exception(kRecordTooShort);
        const size_t got = IsBOF(h.Id) ? stream_.ReadSkipCipher(buffer_.data(), h.Length)
                                       : stream_.ReadRecordData(h.Id, buffer_.data(), h.Length);
        if (got < h.Length) throw Exception(kRecordTooShort);
        if (IsBOF(h.Id)) ++depth;
        else if (h.Id == BIFFRECID_EOF) --depth;
        storage_->AddRecord(h.Id, Data(), h.Length);
    }
}

// BIFF8 names carry their option byte; older names are 8-bit text of the file's code page.
std::u16string TTabrixRead::SheetName(int entry) const {
    const std::string& raw = boundsheets_[size_t(entry)].RawName;
    return Biff8() ? RawStringToWide(raw) : AnsiToWide(raw, textCodePage_);
}

void TTabrixRead::ReadEOF() {
    // A BIFF2 file's names, all or none, since formulas count them, as the BIFF4 ones
    // its save writes.
    TFormulaHandler* handler = owner_.FormulaHandler().GetHandler();
    if (inWorksheet_ && version_ <= xvExcel21 && handler && !biff2NameLost_)
        for (const std::vector<uint8_t>& name : biff2Names_) {
            storage_->AddRecord(BIFFRECID_NAME_BIFF3, name.data(), uint16_t(name.size()));
            handler->NotePlainName(name.data(), name.size());
        }
    biff2Names_.clear();
    // The default column width and row height of a sheet whose file had none stay
    // unwritten: readers size its columns and rows by their own defaults.
    if (inWorksheet_ && CurrentSheet()) {
        TRecordStorageSheet& sheetStorage = CurrentSheet()->RecordStorage();
        if (!defColWidthRead_) sheetStorage.NotInFile(BIFFRECID_DEFCOLWIDTH);
        if (!defRowHeightRead_) sheetStorage.NotInFile(BIFFRECID_DEFAULTROWHEIGHT);
        if (Biff5Up()) sheetStorage.NoteZoomsRead();
    }
    // BIFF5 writers may put COUNTRY in the sheets alone; xlrd then refuses a copy whose
    // globals carry one of other values.
    if (storage_ == &owner_.GlobalStorage() && Biff5Up() &&
        !HeldInSubstream(BIFFRECID_COUNTRY))
        owner_.GlobalStorage().NotInFile(BIFFRECID_COUNTRY);
    // The EOF records of substreams kept raw inside a worksheet are no default records:
    // they step aside while the worksheet's own EOF is stored.
    std::vector<std::pair<int, std::unique_ptr<TRecordBlock>>> aside;
    if (inWorksheet_) {
        for (int i = 0; i < storage_->Count(); ++i) {
            const TRecordBlock* b = storage_->GetRecord(i);
            if (b && b->Id == BIFFRECID_EOF) {
                auto stand = std::make_unique<TRecordBlock>();
                stand->Id = 0xFFFF;
                aside.emplace_back(i, storage_->PutRecord(i, std::move(stand)));
            }
        }
    }
    {
        ScopeExit putBack([&] {
            for (auto& a : aside) storage_->PutRecord(a.first, std::move(a.second));
        });
        StoreDefault();
    }
    FreeSharedFormulas();
    arrayBlocks_.clear();
    if (cursor_ < 0 && !globalsEnded_) GlobalsEnded();
    inWorksheet_ = false;
    SubstreamEnded();
}

void TTabrixRead::GlobalsEnded() {
    globalsEnded_ = true;
    if (Biff5Up()) CheckOffsets();
}

// Each sheet is the substream its BOUNDSHEET offset names, as other readers take it: a
// workbook whose tab order is not the order of its substreams pairs every name with its own
// cells. Where an offset names no sheet's BOF record (a damaged file, or a writer that
// leaves the offsets 0), the substreams are read in their order after the globals instead;
// an offset that does name one must then name the substream read for its sheet.
void TTabrixRead::CheckOffsets() {
    const int64_t globalsEnd = stream_.GetPosition();
    followOffsets_ = !boundsheets_.empty();
    std::unordered_set<uint32_t> named;
    for (TBoundsheetEntry& entry : boundsheets_) {
        entry.Named = NamesSubstream(entry.Position, globalsEnd) && named.insert(entry.Position).second;
        followOffsets_ = followOffsets_ && entry.Named;
    }
    stream_.Seek(globalsEnd, soBeginning);
}

// Whether a sheet's BOF record (of any type but the globals') starts at the position, after
// the globals. Headers and BOF data are never enciphered.
bool TTabrixRead::NamesSubstream(uint32_t position, int64_t globalsEnd) {
    if (int64_t(position) < globalsEnd || int64_t(position) + 8 > stream_.StreamSize()) return false;
    stream_.Seek(position, soBeginning);
    uint8_t bof[8];
    if (stream_.ReadNoDecrypt(bof, sizeof bof) < sizeof bof) return false;
    return IsBOF(GetU16(bof)) && GetU16(bof + 2) >= 4 && GetU16(bof + 6) != 0x0005;
}

// After the globals or a sheet: the read ends with the last sheet; else, following the
// offsets, it goes on where the next sheet begins.
void TTabrixRead::SubstreamEnded() {
    if (boundsheets_.empty() || cursor_ + 1 >= int(boundsheets_.size())) {
        done_ = true;
        return;
    }
    const uint32_t next = boundsheets_[size_t(cursor_ + 1)].Position;
    const int64_t here = stream_.GetPosition();
    if (!followOffsets_ || here == int64_t(next)) return;
    // The records passed over up to the next substream: a BOUNDSHEET among them shows globals
    // that went on past an EOF (that of a substream inside them), and its sheet would be lost.
    if (BoundsheetAhead(here, next, false)) throw Exception(kBoundsheetOutside);
    stream_.Seek(next, soBeginning);
}

// Whether a BOUNDSHEET record stands from the position on, before end and before the next
// BOF record; with throughSubstream, the substream that begins at the position is passed
// through first. Headers are never enciphered.
bool TTabrixRead::BoundsheetAhead(int64_t from, int64_t end, bool throughSubstream) {
    const int64_t here = stream_.GetPosition();
    ScopeExit back([&] { stream_.Seek(here, soBeginning); });
    int depth = 0;
    for (int64_t at = from; at + 4 <= end;) {
        stream_.Seek(at, soBeginning);
        uint8_t header[4];
        if (stream_.ReadNoDecrypt(header, sizeof header) < sizeof header) return false;
        const uint16_t id = GetU16(header);
        if (IsBOF(id)) {
            if (depth == 0 && !(throughSubstream && at == from)) return false;
            ++depth;
        } else if (id == BIFFRECID_EOF && depth > 0) {
            --depth;
        } else if (id == BIFFRECID_BOUNDSHEET) {
            return true;
        } else if (id == 0 && depth == 0) {
            return false;  // padding
        }
        at += 4 + GetU16(header + 2);
    }
    return false;
}

// Read in the stream's order, the substream whose BOF record was just met begins the next
// sheet: it must not be another one than the sheet's offset names. The file is refused
// naming the first sheet whose offset names none, for which the order was taken.
void TTabrixRead::CheckSheetInOrder() const {
    if (followOffsets_ || !globalsEnded_ || cursor_ + 1 >= int(boundsheets_.size())) return;
    const TBoundsheetEntry& next = boundsheets_[size_t(cursor_ + 1)];
    if (!next.Named || next.Position == recordStart_) return;
    for (size_t i = 0; i < boundsheets_.size(); ++i)
        if (!boundsheets_[i].Named) RefuseOffset(int(i));
}

void TTabrixRead::RefuseOffset(int entry) const {
    throw Exception(Format("File is damaged: sheet %d of %d (\"%s\") has no BOF record at its offset %u",
                           entry + 1, int(boundsheets_.size()), WideToUtf8(SheetName(entry)).c_str(),
                           unsigned(boundsheets_[size_t(entry)].Position)));
}

// A workbook stream cut short (at a record boundary, so that every record read was whole)
// must not open as a workbook of fewer sheets or rows: a save would then write the short
// version over the file. A plain BIFF2-4 file is one sheet that ends at its first EOF.
void TTabrixRead::CheckComplete() {
    if (!Biff5Up() && !done_) throw Exception(Format(kSheetEndsEarly, 1, 1));
    if (Biff5Up()) CheckAllSheetsRead();
    if (owner_.Sheets().Count() == 0 && owner_.SheetCharts().Count() == 0)
        throw Exception("File is damaged: the workbook has no sheets");
}

// Every sheet the globals name was read.
void TTabrixRead::CheckAllSheetsRead() {
    const int sheets = std::max(int(boundsheets_.size()), cursor_ + 1);
    if (inWorksheet_) throw Exception(Format(kSheetEndsEarly, cursor_ + 1, sheets));
    if (!done_ && !globalsEnded_) throw Exception("File is damaged: the workbook globals end before their EOF record");
    const int missing = cursor_ + 1;
    if (!done_ && missing < sheets) {
        if (boundsheets_[size_t(missing)].Position >= uint64_t(stream_.StreamSize()))
            throw Exception(Format("File is damaged: sheet %d of %d lies past the end of the workbook stream",
                                   missing + 1, sheets));
        if (!boundsheets_[size_t(missing)].Named) RefuseOffset(missing);
        throw Exception(Format("File is damaged: the workbook stream ends before sheet %d of %d", missing + 1, sheets));
    }
}

void TTabrixRead::ReadBoundsheet() {
    // A plain file has none of its own: one stays raw.
    if (!Biff5Up()) return;
    if (cursor_ >= 0 || globalsEnded_) throw Exception(kBoundsheetOutside);
    Place(INTERNAL_BOUNDSHEETS);
    TRecordReader r(Data(), Length());
    TBoundsheetEntry entry;
    entry.Position = r.U32();
    const uint16_t options = r.U16();
    entry.Hidden = uint8_t(options & 3);
    entry.Type = uint8_t(options >> 8);
    const int n = r.U8();
    if (Biff8()) {
        const uint8_t option = r.U8();
        entry.RawName.push_back(char(option));
        entry.RawName += r.Chars(option == 1 ? 2 * size_t(n) : size_t(n));
    } else {
        entry.RawName = r.Chars(size_t(n));
    }
    boundsheets_.push_back(std::move(entry));
}

void TTabrixRead::ReadFilePass() {
    keep_ = false;
    switch (FilePassKind(version_, Data(), Length())) {
        case TFilePassKind::XorObfuscation:
            throw Exception("File encrypted with XOR obfuscation, which this build can not read.");
        case TFilePassKind::CryptoApiRC4:
            throw Exception("File encrypted with CryptoAPI RC4, which this build can not read.");
        case TFilePassKind::Unknown:
            throw Exception("Can not read file, unknown type of encryption.");
        case TFilePassKind::RC4:
            break;
    }
    TRecordReader(Data(), Length()).Need(kFilePassRC4Length);
    if (!owner_.OnPassword) throw Exception("File is encrypted. Password required.");
    std::u16string password;
    owner_.OnPassword(&owner_, password);
    if (password.empty()) throw Exception("Password is missing.");
    if (!stream_.SetReadPassword(Data(), Length(), password)) throw Exception("Invalid password");
    password_ = password;
}

// External references and defined names go to the formula handler, which writes them
// back at the names place-holder. What it does not take (the records of workbooks before
// BIFF8) stays raw; the names of a BIFF3, BIFF4 or BIFF5 workbook are noted so that its
// formulas read them.
void TTabrixRead::ReadNameRecord() {
    TFormulaHandler* handler = owner_.FormulaHandler().GetHandler();
    const uint16_t id = header_.Id;
    if (!handler) return;
    if (version_ <= xvExcel21 && id == BIFFRECID_NAME) {
        keep_ = false;
        std::vector<uint8_t> name = Biff4NameOfBiff2(Data(), Length());
        if (name.empty()) biff2NameLost_ = true;
        biff2Names_.push_back(std::move(name));
        return;
    }
    if (!handler->ReadsRecord(id)) {
        if (version_ == xvExcel50 && id == BIFFRECID_NAME) handler->NoteBiff5Name(Data(), Length());
        if ((version_ == xvExcel30 || version_ == xvExcel40) && id == BIFFRECID_NAME_BIFF3)
            handler->NotePlainName(Data(), Length());
        return;
    }
    Place(INTERNAL_NAMES);
    std::vector<size_t> pieceStarts;
    std::vector<uint8_t> data = ReadContinued(pieceStarts);
    handler->ReadRecord(id, data.data(), data.size(), pieceStarts);
    afterName_ = id == BIFFRECID_NAME || id == BIFFRECID_NAME_BIFF3;
}

// A name's comment, function group or publishing record goes with the name, its
// CONTINUE records as they stand.
void TTabrixRead::ReadNameFollower() {
    TInternalNames* names = owner_.GetInternalNames();
    if (!names || names->Count() == 0) return;
    keep_ = false;
    auto& following = names->GetItem(names->Count() - 1)->FollowingRecords;
    following.emplace_back(header_.Id, std::vector<uint8_t>(Data(), Data() + Length()));
    while (stream_.PeekRecordId() == BIFFRECID_CONTINUE) {
        TRecordHeader h;
        ReadNext(h);
        following.emplace_back(h.Id, std::vector<uint8_t>(Data(), Data() + h.Length));
    }
    afterName_ = true;
}

// The CRN records of an XCT follow it; they hold the cached cells of one sheet of an
// external book.
void TTabrixRead::ReadXCT() {
    TFormulaHandler* handler = owner_.FormulaHandler().GetHandler();
    if (!handler || !handler->ReadsRecord(BIFFRECID_XCT)) return;
    const int count = TFormulaHandler::XCTCount(Data(), Length());
    Place(INTERNAL_NAMES);
    handler->ReadRecord(BIFFRECID_XCT, Data(), Length());
    for (int i = 0; i < count; ++i) {
        if (stream_.PeekRecordId() != BIFFRECID_CRN) throw Exception("CRN record missing");
        TRecordHeader h;
        ReadNext(h);
        handler->ReadRecord(BIFFRECID_CRN, Data(), h.Length);
    }
}

void TTabrixRead::SkipRecordWithContinues() {
    keep_ = false;
    TRecordHeader h;
    while (stream_.PeekRecordId() == BIFFRECID_CONTINUE) ReadNext(h);
}

// Reads the next record, header and data, into the buffer.
void TTabrixRead::ReadNext(TRecordHeader& h) {
    if (stream_.ReadHeader(h) < 4) throw Exception("Unexpected end of file");
    if (h.Length > buffer_.size() || stream_.Read(buffer_.data(), h.Length) < h.Length)
        throw Exception(kRecordTooShort);
}

// The current record's data with the CONTINUE records that follow it joined on;
// pieceStarts gets the offset where each joined piece begins.
std::vector<uint8_t> TTabrixRead::ReadContinued(std::vector<size_t>& pieceStarts) {
    std::vector<uint8_t> data(Data(), Data() + Length());
    while (stream_.PeekRecordId() == BIFFRECID_CONTINUE) {
        TRecordHeader h;
        ReadNext(h);
        pieceStarts.push_back(data.size());
        data.insert(data.end(), Data(), Data() + h.Length);
    }
    return data;
}

void TTabrixRead::ReadSST() {
    Place(INTERNAL_SST);
    TXLSStreamChannel channel(stream_);
    owner_.Sheets().SST().Read(channel, Length());
}

void TTabrixRead::ReadMsoDrawingGroup() {
    Place(INTERNAL_DRAWINGGROUP);
    stream_.BeginContinuedRead();
    ScopeExit end([this] { stream_.EndContinuedRead(); });
    owner_.MSOPictures().LoadFromStream(stream_, Length());
}

void TTabrixRead::ReadMsoDrawing() {
    TSheet* sheet = CurrentSheet();
    if (!inWorksheet_ || !sheet) {
        // Nothing to hand it to: keep it as it stands.
        if (stream_.Read(buffer_.data(), Length()) < Length()) throw Exception(kRecordTooShort);
        return;
    }
    if (rawDrawing_) {
        // A drawing that could not be read stays raw whole, later pieces too.
        if (stream_.Read(buffer_.data(), Length()) < Length()) throw Exception(kRecordTooShort);
        return;
    }
    Place(INTERNAL_DRAWING);
    try {
        sheet->Drawing().LoadFromStream(stream_, Length());
    } catch (const Exception& e) {
        KeepDrawingRaw(*sheet, stream_.GetPosition(), e.Message());
    }
}

// The drawing's records, the objects and charts among them, are read again and kept as
// they stand; the sheet's cells read on. The drawing keeps no shape of them.
void TTabrixRead::KeepDrawingRaw(TSheet& sheet, int64_t end, const std::string& failure) {
    sheet.Drawing().Clear();
    rawDrawing_ = true;
    stream_.Seek(recordStart_, soBeginning);
    TRecordHeader h;
    // Keeps the next record, up to limit; its id.
    auto keepNext = [&](int64_t limit) {
        const int64_t at = stream_.GetPosition();
        if (stream_.ReadHeader(h) < 4 || h.Length > buffer_.size() || at + 4 + h.Length > limit)
            throw Exception(failure);
        const size_t got = IsBOF(h.Id) ? stream_.ReadSkipCipher(buffer_.data(), h.Length)
                                       : stream_.ReadRecordData(h.Id, buffer_.data(), h.Length);
        if (got < h.Length) throw Exception(failure);
        storage_->AddRecord(h.Id, Data(), h.Length);
        return h.Id;
    };
    while (stream_.GetPosition() < end) keepNext(end);
    // A record whose id no record has (a damaged one, where the drawing wanted an OBJ, say)
    // ends the records the drawing took: it is one of them and stays raw too, and so do
    // the drawing's records after it, an embedded chart's substream whole. An id that a
    // place-holder of the record lists has is not kept: it would be written as what the
    // place-holder stands for.
    const auto damaged = [](uint16_t id) {
        return id >= 0x8000 && !(id >= INTERNAL_FORMATS && id <= INTERNAL_SST) &&
               !(id >= INTERNAL_PAGEBREAKS && id <= INTERNAL_DRAWING);
    };
    const int64_t streamEnd = stream_.StreamSize();
    for (int depth = 0;;) {
        const uint16_t next = stream_.PeekRecordId();
        if (depth == 0 && !damaged(next) && !TEscherDrawing::BelongsToDrawing(next)) break;
        const uint16_t id = keepNext(streamEnd);
        if (IsBOF(id)) ++depth;
        else if (id == BIFFRECID_EOF && depth > 0) --depth;
    }
    // The note is one line: the failure's line breaks become spaces.
    std::string text;
    for (char c : failure)
        if (c != '\n') text += c == '\r' ? ' ' : c;
    owner_.ReadNotes.push_back(Format("Sheet \"%s\": its drawing is kept as it was read (%s)",
                                      WideToUtf8(sheet.GetName()).c_str(), text.c_str()));
}

void TTabrixRead::ReadNote() {
    TSheet* sheet = CurrentSheet();
    // Before BIFF8 a NOTE carries its text itself and no drawing writes it back: it is
    // kept raw, as the notes of a drawing kept raw are.
    if (!Biff8() || !inWorksheet_ || !sheet || rawDrawing_) return;
    TRecordReader r(Data(), Length());
    r.Need(10);
    Place(INTERNAL_DRAWING);
    sheet->Drawing().ReadNote(Data(), Length());
}

void TTabrixRead::ReadPane() {
    TSheet* sheet = CurrentSheet();
    if (!inWorksheet_ || !sheet) return;
    keep_ = false;
    Place(INTERNAL_SHEETOBJECTS);
    sheet->Pane().ReadPane(Data(), Length());
    // The selections of the panes follow it; a pane that splits nothing leaves the
    // sheet's own SELECTION to the sheet.
    while (sheet->Pane().HasSplit() && stream_.PeekRecordId() == BIFFRECID_SELECTION) {
        TRecordHeader h;
        ReadNext(h);
        sheet->Pane().Selections().AddRecord(h.Id, Data(), h.Length);
    }
}

void TTabrixRead::ReadFeatHeadr() {
    TSheet* sheet = CurrentSheet();
    if (!inWorksheet_ || !sheet) return;
    // Only a shared feature of type 2 (protection) long enough to hold its options is
    // the sheet's protection; any other is kept as it stands.
    TRecordReader r(Data(), Length());
    if (r.Left() < 21 || r.U16At(12) != 2) return;
    keep_ = false;
    Place(INTERNAL_SHEETOBJECTS);
    sheet->LoadSheetProtection(uint16_t(r.U16At(19) & 0x7FFF));
}

// BIFF5 forms of DIMENSIONS and WINDOW2 are widened to their BIFF8 layout.
void TTabrixRead::ReadWidened(uint16_t id, size_t widenedLength, size_t copyLength, bool asDefault) {
    std::vector<uint8_t> wide(widenedLength, 0);
    if (id == BIFFRECID_DIMENSIONS) {
        TRecordReader r(Data(), Length());
        SetU32(wide.data(), r.U16());
        SetU32(wide.data() + 4, r.U16());
        SetU16(wide.data() + 8, r.U16());
        SetU16(wide.data() + 10, r.U16());
    } else {
        std::memcpy(wide.data(), Data(), std::min<size_t>(Length(), copyLength));
        if (Length() < copyLength) {
            // Missing fields keep the defaults of a new sheet.
            static const uint8_t defaults[10] = {0xB6, 0x04, 0, 0, 0, 0, 0x40, 0, 0, 0};
            std::memcpy(wide.data() + Length(), defaults + Length(), copyLength - Length());
        }
    }
    if (asDefault) {
        StoreDefault(id, wide.data(), uint16_t(widenedLength));
    } else {
        keep_ = false;
        storage_->AddRecord(id, wide.data(), uint16_t(widenedLength));
    }
}

void TTabrixRead::ReadWriteAccess() {
    std::vector<uint8_t> data;
    if (Biff8()) {
        data.assign(Data(), Data() + Length());
    } else {
        // The older form: an 8-bit count and 8-bit characters.
        TRecordReader r(Data(), Length());
        const size_t n = r.AtEnd() ? 0 : std::min<size_t>({r.U8(), r.Left(), 109});
        PutU16(data, uint16_t(n));
        PutU8(data, 0);
        PutBytes(data, r.Current(), n);
    }
    while (data.size() < 112) data.push_back(0x20);
    StoreDefault(BIFFRECID_WRITEACCESS, data.data(), uint16_t(data.size()));
}

}  // namespace xls
