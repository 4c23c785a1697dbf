#include "engine/formula/external_names.h"

#include <algorithm>
#include <cstring>

#include "engine/biff/biff_strings.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/xls_utils.h"
#include "engine/formula/ptg.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {

namespace {

// Path characters of the encoded file name of a SUPBOOK.
constexpr char16_t kPathVolume = 0x01, kPathSameVolume = 0x02, kPathSeparator = 0x03,
                   kPathParent = 0x04, kPathSpecialFirst = 0x05, kPathSpecialLast = 0x08;

std::string ReadString8(TRecordReader& r) {
    const int count = r.U8();
    std::string raw = BIFFStrToRawString(r.Current(), r.Left(), count);
    r.Skip(raw.size());
    return raw;
}

void PutRaw(std::vector<uint8_t>& out, const std::string& raw) {
    PutBytes(out, raw.data(), raw.size());
}

// A raw string with its 16-bit character count; an empty one as a zero count alone.
void PutString16(std::vector<uint8_t>& out, const std::string& raw) {
    PutU16(out, uint16_t(BIFFStrCharCount(raw)));
    PutRaw(out, raw);
}

std::vector<char16_t> RawChars(const std::string& raw) {
    std::u16string text = RawStringToWide(raw);
    return {text.begin(), text.end()};
}

std::u16string QuotedSheetPart(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'\'') out += c;
    }
    return out;
}

}  // namespace

// ---- EXTERNSHEET ----

int TExtSheetList::Add(int supBook, uint16_t first, uint16_t last) {
    items_.push_back({supBook, first, last});
    return int(items_.size()) - 1;
}

void TExtSheetList::WriteRecord(const TRecordWriter& out) const {
    if (items_.empty() && !FromFile) return;
    std::vector<uint8_t> data;
    PutU16(data, uint16_t(items_.size()));
    for (const TExtSheet& e : items_) {
        PutU16(data, uint16_t(e.SupBookIndex));
        PutU16(data, e.FirstSheet);
        PutU16(data, e.LastSheet);
    }
    out(BIFFRECID_EXTERNSHEET, data);
}

// ---- CRN ----

void TCRNList::AddRecord(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    TCRN crn;
    crn.LastCol = r.U8();
    crn.FirstCol = r.U8();
    crn.Row = r.U16();
    crn.Data.assign(r.Current(), r.Current() + r.Left());
    items_.push_back(std::move(crn));
}

void TCRNList::WriteRecords(const TRecordWriter& out, uint16_t sheetPosition,
                            bool always) const {
    if (items_.empty() && !always) return;
    std::vector<uint8_t> xct;
    PutU16(xct, uint16_t(items_.size()));
    PutU16(xct, sheetPosition);
    out(BIFFRECID_XCT, xct);
    for (const TCRN& crn : items_) {
        std::vector<uint8_t> data;
        PutU8(data, crn.LastCol);
        PutU8(data, crn.FirstCol);
        PutU16(data, crn.Row);
        PutBytes(data, crn.Data.data(), crn.Data.size());
        out(BIFFRECID_CRN, data);
    }
}

std::u16string TSupBookSheet::GetName() const { return RawStringToWide(Name); }

void TCRN::Values(const std::function<bool(int col, const TFormulaValue& value)>& visit) const {
    // A damaged value or one of an unknown type ends the list.
    TRecordReader r(Data.data(), Data.size());
    try {
        for (int col = FirstCol; col <= LastCol; ++col) {
            TFormulaValue value;
            switch (r.U8()) {
                case 0x00:
                    r.Skip(8);
                    break;
                case 0x01: {
                    const uint32_t lo = r.U32(), hi = r.U32();
                    const uint64_t bits = uint64_t(hi) << 32 | lo;
                    double d;
                    static_assert(sizeof d == sizeof bits);
                    std::memcpy(&d, &bits, sizeof d);
                    FVSetFloat(value, d);
                    break;
                }
                case 0x02: {
                    const int count = r.U16();
                    const std::string raw = BIFFStrToRawString(r.Current(), r.Left(), count);
                    r.Skip(raw.size());
                    FVSetString(value, RawStringToWide(raw));
                    break;
                }
                case 0x04:
                    FVSetBoolean(value, r.U8() != 0 ? 1 : 0);
                    r.Skip(7);
                    break;
                case 0x10:
                    FVSetError(value, ErrorCodeToIndex(r.U8()));
                    r.Skip(7);
                    break;
                default:
                    return;
            }
            if (!visit(col, value)) return;
        }
    } catch (const Exception&) {
    }
}

void TSupBookSheet::GetCachedValue(int col, int row, TFormulaValue& value) const {
    for (int i = 0; i < CRNs.Count(); ++i) {
        const TCRN& crn = CRNs[i];
        if (crn.Row != row || col < crn.FirstCol || col > crn.LastCol) continue;
        bool found = false;
        crn.Values([&](int c, const TFormulaValue& v) {
            if (c < col) return true;
            // An empty value gives none: the next record may hold one.
            found = v.Kind != fvkEmpty;
            if (found) value = v;
            return false;
        });
        if (found) return;
    }
    FVSetError(value, 3);
}

// ---- EXTERNNAME ----

std::u16string TExtName::GetNameText() const { return RawStringToWide(Name); }

bool TExtNameName::DefinedCells(TExtNameCells& cells) const {
    // The token, in any class, with the first and last sheet of the name's book (9 bytes
    // for a cell, 13 for an area), as the application writes it; or with one sheet (7 and
    // 11 bytes), which is read too.
    if (NameDef.empty() || !IsOperandPtg(NameDef[0])) return false;
    const uint8_t id = NameDef[0] & 0x1F;
    if (id != ptgRef3d && id != ptgArea3d) return false;
    cells.Area = id == ptgArea3d;
    const size_t oneSheet = cells.Area ? 11 : 7;
    if (NameDef.size() != oneSheet && NameDef.size() != oneSheet + 2) return false;
    TRecordReader r(NameDef.data() + 1, NameDef.size() - 1);
    cells.FirstSheet = r.U16();
    cells.LastSheet = NameDef.size() == oneSheet ? cells.FirstSheet : r.U16();
    cells.Row1 = r.U16();
    cells.Row2 = cells.Area ? r.U16() : cells.Row1;
    cells.Col1 = r.U16() & 0x3FFF;
    cells.Col2 = cells.Area ? r.U16() & 0x3FFF : cells.Col1;
    return true;
}

void TExtName::Write(const TRecordWriter& out) const {
    std::vector<uint8_t> data;
    PutU16(data, OptionWord);
    PutU32(data, ScopeWord);
    PutU8(data, uint8_t(BIFFStrCharCount(Name)));
    PutRaw(data, Name.empty() ? std::string(1, '\0') : Name);
    PutBytes(data, Tail.data(), Tail.size());
    out(BIFFRECID_EXTERNNAME, data);
}

void TExtNameList::AddFromRecord(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    const uint16_t options = r.U16();
    const uint32_t scope = r.U32();
    std::string name = ReadString8(r);
    std::unique_ptr<TExtName> item;
    if ((options & 0xFFFE) == 0) {
        auto plain = std::make_unique<TExtNameName>();
        if (r.Left() >= 2) {
            TRecordReader def(r.Current(), r.Left());
            const uint16_t cce = def.U16();
            plain->NameDef.assign(def.Current(), def.Current() + std::min<size_t>(cce, def.Left()));
        }
        item = std::move(plain);
    } else if (options & 0x0010) {
        item = std::make_unique<TExtNameOLE>();
    } else {
        item = std::make_unique<TExtNameDDE>();
    }
    item->OptionWord = options;
    item->ScopeWord = scope;
    item->Name = std::move(name);
    item->Tail.assign(r.Current(), r.Current() + r.Left());
    items_.push_back(std::move(item));
}

// ---- SUPBOOK ----

void TSupBook::AddSheet(const std::u16string& name) {
    auto sheet = std::make_unique<TSupBookSheet>();
    sheet->Name = WideToBIFFStr(name);
    Sheets.push_back(std::move(sheet));
}

int TSupBook::FindSheet(const std::u16string& name) const {
    for (int i = 0; i < SheetCount(); ++i)
        if (WideSameText(Sheets[size_t(i)]->GetName(), name)) return i;
    return -1;
}

std::u16string TSupBook::GetPathText() const {
    std::vector<char16_t> chars = RawChars(FileName);
    std::u16string text;
    for (size_t i = 0; i < chars.size(); ++i) {
        const char16_t c = chars[i];
        if (i == 0 && c < 3) continue;  // the encoding marker
        if (c == kPathVolume) {
            if (i + 1 < chars.size()) {
                ++i;
                if (chars[i] == u'@') text += u"\\\\";
                else text += std::u16string(1, chars[i]) + u":\\";
            }
        } else if (c == kPathSameVolume || c == kPathSeparator) {
            text += u'\\';
        } else if (c == kPathParent) {
            text += u"..\\";
        } else if (c >= kPathSpecialFirst && c <= kPathSpecialLast) {
        } else {
            text += c;
        }
    }
    return text;
}

std::u16string TSupBook::GetBookText() const {
    std::vector<char16_t> chars = RawChars(FileName);
    const bool hasSheets = !Sheets.empty();
    size_t lastSeparator = chars.size();
    for (size_t i = chars.size(); i-- > 0;)
        if (chars[i] == kPathSameVolume || chars[i] == kPathSeparator) {
            lastSeparator = i;
            break;
        }
    std::u16string text;
    bool bracket = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        const char16_t c = chars[i];
        if (i == 0 && c < 3) continue;
        if (c == kPathVolume) {
            if (i + 1 < chars.size()) {
                ++i;
                if (chars[i] == u'@') text += u"\\\\";
                else text += std::u16string(1, chars[i]) + u":\\";
            }
        } else if (c == kPathSameVolume || c == kPathSeparator) {
            if (!hasSheets) {
                text += u'|';
            } else if (i == lastSeparator) {
                text += u"\\[";
                bracket = true;
            } else {
                text += u'\\';
            }
        } else if (c == kPathParent) {
            text += u"..\\";
        } else if (c >= kPathSpecialFirst && c <= kPathSpecialLast) {
        } else {
            text += c;
        }
    }
    if (bracket) return text + u']';
    // A book in the same folder has no separator: the whole name goes in brackets.
    if (hasSheets) return u'[' + text + u']';
    return text + u'!';
}

void TSupBook::WriteRecords(const TRecordWriter& out) const {
    std::vector<uint8_t> data;
    PutU16(data, uint16_t(TabCount));
    if (Marker != 0) {
        PutU16(data, Marker);
        out(BIFFRECID_SUPBOOK, data);
    } else {
        // A long record goes on in CONTINUE records that begin at a sheet name, so that no
        // string is cut.
        PutString16(data, FileName);
        uint16_t id = BIFFRECID_SUPBOOK;
        for (const auto& sheet : Sheets) {
            std::vector<uint8_t> name;
            PutString16(name, sheet->Name);
            if (data.size() + name.size() > size_t(kMaxRecordDataBIFF8)) {
                out(id, data);
                data.clear();
                id = BIFFRECID_CONTINUE;
            }
            data.insert(data.end(), name.begin(), name.end());
        }
        out(id, data);
    }
    for (int i = 0; i < ExtNames.Count(); ++i) ExtNames[i].Write(out);
    for (size_t i = 0; i < Sheets.size(); ++i) Sheets[i]->CRNs.WriteRecords(out, uint16_t(i), Sheets[i]->HasXCT);
}

namespace {

// A string of a record joined from pieces: where a piece begins inside the characters, it
// begins with a flag byte of its own for the characters that follow.
std::string ReadPiecedChars(TRecordReader& r, int count, const std::vector<size_t>& pieceStarts) {
    uint8_t flag = r.U8() & 1;
    bool wide = flag != 0;
    std::u16string chars;
    for (int i = 0; i < count; ++i) {
        if (std::binary_search(pieceStarts.begin(), pieceStarts.end(), r.Position())) {
            flag = r.U8() & 1;
            wide = wide || flag;
        }
        chars += flag ? char16_t(r.U16()) : char16_t(r.U8());
    }
    if (wide) return WideToBIFFStr(chars);
    std::string raw(1, '\0');
    for (char16_t c : chars) raw += char(c);
    return raw;
}

std::string ReadPiecedString16(TRecordReader& r, const std::vector<size_t>& pieceStarts) {
    const int count = r.U16();
    return ReadPiecedChars(r, count, pieceStarts);
}

}  // namespace

int TSupBookList::AddFromRecord(const uint8_t* data, size_t size,
                                const std::vector<size_t>& pieceStarts) {
    TRecordReader r(data, size);
    auto book = std::make_unique<TSupBook>();
    book->TabCount = r.U16();
    const uint16_t word = r.U16();
    if (word == kSupBookOwn || word == kSupBookAddIn) {
        book->Marker = word;
    } else {
        // The book's name, cut by a piece as sheet names can be; a name too long for
        // the record is damage, reported by the bounded reads.
        book->FileName = ReadPiecedChars(r, word, pieceStarts);
        for (uint32_t i = 0; i < book->TabCount; ++i) {
            auto sheet = std::make_unique<TSupBookSheet>();
            sheet->Name = ReadPiecedString16(r, pieceStarts);
            book->Sheets.push_back(std::move(sheet));
        }
    }
    items_.push_back(std::move(book));
    return int(items_.size()) - 1;
}

int TSupBookList::AddExternal(const std::u16string& path, const std::u16string& file,
                              const std::u16string& sheet) {
    auto book = std::make_unique<TSupBook>();
    book->TabCount = 1;
    std::u16string dir = path;
    if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
    std::u16string encoded = dir;
    if (!dir.empty()) encoded += kPathSeparator;
    encoded += file;
    book->FileName = WideToBIFFStr(encoded);
    book->AddSheet(sheet);
    items_.push_back(std::move(book));
    return int(items_.size()) - 1;
}

int TSupBookList::AddInternal(uint32_t tabCount, uint16_t marker) {
    auto book = std::make_unique<TSupBook>();
    book->TabCount = tabCount;
    book->Marker = marker;
    items_.push_back(std::move(book));
    return int(items_.size()) - 1;
}

// ---- TExternalNames ----

void TExternalNames::Clear() {
    ExtSheets.Clear();
    SupBooks.Clear();
}

void TExternalNames::AddSupBook(const uint8_t* data, size_t size,
                                const std::vector<size_t>& pieceStarts) {
    SupBooks.AddFromRecord(data, size, pieceStarts);
}

void TExternalNames::AddExtName(const uint8_t* data, size_t size) {
    if (SupBooks.Count() == 0) RaiseListIndexError(-1);
    SupBooks[SupBooks.Count() - 1].ExtNames.AddFromRecord(data, size);
}

namespace {

TSupBookSheet& CachedSheet(TSupBookList& books, int sheetIndex) {
    if (books.Count() == 0) throw Exception("No SUPBOOK for CRN");
    TSupBook& book = books[books.Count() - 1];
    if (sheetIndex < 0 || sheetIndex >= book.SheetCount())
        throw Exception("Invalid SUPBOOK Sheet Index");
    return *book.Sheets[size_t(sheetIndex)];
}

}  // namespace

void TExternalNames::AddXCT(int sheetIndex) { CachedSheet(SupBooks, sheetIndex).HasXCT = true; }

void TExternalNames::AddCRN(int sheetIndex, const uint8_t* data, size_t size) {
    CachedSheet(SupBooks, sheetIndex).CRNs.AddRecord(data, size);
}

void TExternalNames::ReadExternSheet(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    const int count = r.U16();
    ExtSheets.FromFile = true;
    for (int i = 0; i < count; ++i) {
        const uint16_t book = r.U16();
        const uint16_t first = r.U16();
        const uint16_t last = r.U16();
        ExtSheets.Add(book, first, last);
    }
}

int TExternalNames::OwnSupBook() const {
    for (int i = 0; i < SupBooks.Count(); ++i)
        if (SupBooks[i].Marker == kSupBookOwn) return i;
    return -1;
}

int TExternalNames::GetSheetRefIndex(int sheet, int sheetCount, int lastSheet) {
    if (lastSheet < sheet) lastSheet = sheet;
    int own = OwnSupBook();
    if (own >= 0) {
        for (int i = 0; i < ExtSheets.Count(); ++i) {
            const TExtSheet& e = ExtSheets[i];
            if (e.SupBookIndex == own && e.FirstSheet == sheet && e.LastSheet == lastSheet) return i;
        }
    } else {
        own = SupBooks.AddInternal(uint32_t(sheetCount), kSupBookOwn);
    }
    return ExtSheets.Add(own, uint16_t(sheet), uint16_t(lastSheet));
}

void TExternalNames::GetAddInName(const std::u16string& name, int& externSheet, int& namePosition) {
    int book = -1;
    for (int i = 0; i < SupBooks.Count() && book < 0; ++i)
        if (SupBooks[i].Marker == kSupBookAddIn) book = i;
    if (book < 0) book = SupBooks.AddInternal(1, kSupBookAddIn);
    externSheet = -1;
    for (int i = 0; i < ExtSheets.Count() && externSheet < 0; ++i)
        if (ExtSheets[i].SupBookIndex == book) externSheet = i;
    if (externSheet < 0) externSheet = ExtSheets.Add(book, 0xFFFE, 0xFFFE);
    TExtNameList& names = SupBooks[book].ExtNames;
    const std::u16string wanted = WideUpper(name);
    for (namePosition = 0; namePosition < names.Count(); ++namePosition)
        if (WideUpper(names[namePosition].GetNameText()) == wanted) return;
    // A plain name whose definition is #REF!, as the add-in's names are written.
    auto item = std::make_unique<TExtNameName>();
    item->Name = WideToBIFFStr(name);
    item->NameDef = {0x1C, 0x17};
    item->Tail = {0x02, 0x00, 0x1C, 0x17};
    names.Add(std::move(item));
}

int TExternalNames::FindBook(const std::u16string& path, const std::u16string& file) const {
    const std::u16string key = WideUpper(path + file);
    for (int i = 0; i < SupBooks.Count(); ++i) {
        const TSupBook& book = SupBooks[i];
        if (book.Marker == 0 && WideUpper(book.GetPathText()) == key) return i;
    }
    return -1;
}

bool TExternalNames::FindExtSheet(const std::u16string& path, const std::u16string& file,
                                  const std::u16string& sheet, int& externSheet,
                                  int& sheetIndex) const {
    const int book = FindBook(path, file);
    if (book < 0) return false;
    const int position = SupBooks[book].FindSheet(sheet);
    if (position < 0) return false;
    for (int i = 0; i < ExtSheets.Count(); ++i) {
        const TExtSheet& e = ExtSheets[i];
        if (e.SupBookIndex == book && e.FirstSheet == position && e.LastSheet == position) {
            externSheet = i;
            sheetIndex = position;
            return true;
        }
    }
    return false;
}

bool TExternalNames::AddExtSheetRef(const std::u16string& path, const std::u16string& file,
                                    const std::u16string& sheet, int& externSheet,
                                    int& supBook) {
    int book = FindBook(path, file);
    int position = 0;
    if (book < 0) {
        book = SupBooks.AddExternal(path, file, sheet);
    } else {
        TSupBook& b = SupBooks[book];
        position = b.FindSheet(sheet);
        if (position < 0) {
            b.AddSheet(sheet);
            position = b.SheetCount() - 1;
            b.TabCount = std::max<uint32_t>(b.TabCount, uint32_t(b.SheetCount()));
        }
    }
    externSheet = ExtSheets.Add(book, uint16_t(position), uint16_t(position));
    supBook = book;
    return false;
}

bool TExternalNames::FindExtName(const std::u16string& path, const std::u16string& file,
                                 const std::u16string& name, int& externSheet,
                                 int& namePosition) const {
    const std::u16string key = WideUpper(path + file);
    const std::u16string wanted = WideUpper(name);
    for (int i = 0; i < ExtSheets.Count(); ++i) {
        const int b = ExtSheets[i].SupBookIndex;
        if (b < 0 || b >= SupBooks.Count()) continue;
        const TSupBook& book = SupBooks[b];
        if (WideUpper(book.GetPathText()) != key) continue;
        for (int k = 0; k < book.ExtNames.Count(); ++k)
            if (WideUpper(book.ExtNames[k].GetNameText()) == wanted) {
                externSheet = i;
                namePosition = k;
                return true;
            }
    }
    return false;
}

std::u16string TExternalNames::GetRefText(int externSheet, int nameIndex) const {
    if (externSheet < 0 || externSheet >= ExtSheets.Count()) return u"#REF!";
    const TExtSheet& e = ExtSheets[externSheet];
    if (e.SupBookIndex < 0 || e.SupBookIndex >= SupBooks.Count()) return u"#REF!";
    const TSupBook& book = SupBooks[e.SupBookIndex];
    if (nameIndex >= 0) {
        if (nameIndex < 1 || nameIndex > book.ExtNames.Count()) return u"#REF!";
        // Add-in functions and names of this workbook go by their names alone.
        const std::u16string name = book.ExtNames[nameIndex - 1].GetNameText();
        return book.Marker != 0 ? name : book.GetBookText() + name;
    }
    std::u16string text = book.GetBookText();
    std::u16string sheet;
    if (e.FirstSheet < book.SheetCount()) sheet = book.Sheets[e.FirstSheet]->GetName();
    if (e.LastSheet != e.FirstSheet && e.LastSheet < book.SheetCount())
        sheet += u':' + book.Sheets[e.LastSheet]->GetName();
    return u"'" + QuotedSheetPart(text + sheet) + u"'!";
}

int TExternalNames::SheetIndexOf(int externSheet) const {
    if (externSheet < 0 || externSheet >= ExtSheets.Count()) return -1;
    const TExtSheet& e = ExtSheets[externSheet];
    if (e.SupBookIndex < 0 || e.SupBookIndex >= SupBooks.Count()) return -1;
    if (SupBooks[e.SupBookIndex].Marker != kSupBookOwn) return -1;
    return e.FirstSheet;
}

int TExternalNames::LastSheetIndexOf(int externSheet) const {
    const int first = SheetIndexOf(externSheet);
    return first < 0 ? first : ExtSheets[externSheet].LastSheet;
}

void TExternalNames::GetExtNameValue(int externSheet, int nameIndex, TFormulaValue& value) const {
    if (externSheet < 0 || externSheet >= ExtSheets.Count())
        throw Exception("Extrensheet index out of range.");
    const TExtSheet& e = ExtSheets[externSheet];
    if (e.FirstSheet <= 0xFF || e.LastSheet <= 0xFF) throw Exception("Extern name is a reference.");
    if (e.SupBookIndex < 0 || e.SupBookIndex >= SupBooks.Count())
        throw Exception("Extrensheet index out of range.");
    const TSupBook& book = SupBooks[e.SupBookIndex];
    CheckListIndex(nameIndex - 1, book.ExtNames.Count());
    const TExtName& name = book.ExtNames[nameIndex - 1];
    if (name.GetKind() == enkDDE) throw Exception("Can not access DDE values.");
    if (name.GetKind() == enkOLE) throw Exception("Can not access OLE values.");
    TExtNameCells cells;
    if (static_cast<const TExtNameName&>(name).DefinedCells(cells) && !cells.Area) {
        if (cells.FirstSheet < book.SheetCount()) {
            book.Sheets[size_t(cells.FirstSheet)]->GetCachedValue(cells.Col1, cells.Row1, value);
        } else {
            FVSetError(value, 4);
        }
        return;
    }
    FVSetString(value, name.GetNameText());
}

void TExternalNames::SheetDeleted(int sheet) {
    auto shift = [sheet](uint16_t& field) {
        if (field == kExtSheetDeleted || field == kExtSheetName) return;
        if (field == sheet) field = kExtSheetDeleted;
        else if (field > sheet) --field;
    };
    for (int i = 0; i < ExtSheets.Count(); ++i) {
        TExtSheet& e = ExtSheets[i];
        if (e.SupBookIndex < 0 || e.SupBookIndex >= SupBooks.Count()) continue;
        if (SupBooks[e.SupBookIndex].Marker != kSupBookOwn) continue;
        if (e.FirstSheet == sheet && e.LastSheet > sheet && e.LastSheet < kExtSheetName) {
            // A range that held the sheet loses it at its start: the next sheet takes
            // its place.
            --e.LastSheet;
        } else if (e.FirstSheet >= sheet) {
            shift(e.FirstSheet);
            shift(e.LastSheet);
        } else if (e.LastSheet >= sheet && e.LastSheet < kExtSheetName) {
            // A range that held the sheet loses it at its end.
            --e.LastSheet;
        }
    }
}

void TExternalNames::SetInternalSheetCount(int count) {
    for (int i = 0; i < SupBooks.Count(); ++i)
        if (SupBooks[i].Marker == kSupBookOwn) SupBooks[i].TabCount = uint32_t(count);
}

void TExternalNames::WriteRecords(const TRecordWriter& out) const {
    for (int i = 0; i < SupBooks.Count(); ++i) SupBooks[i].WriteRecords(out);
    ExtSheets.WriteRecord(out);
}

}  // namespace xls
