#include "engine/biff/record_storage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "engine/biff/xls_stream.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

struct TemplateRecord {
    uint16_t Id;
    std::vector<uint8_t> Data;
};

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

std::vector<uint8_t> Bof(uint16_t type) {
    return {0x00, 0x06, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0xAF, 0x18, 0xCD, 0x07,
            0xC9, 0x80, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00};
}

std::vector<uint8_t> WriteAccessTemplate() {
    std::vector<uint8_t> out(112, 0x20);
    out[0] = out[1] = out[2] = 0;
    return out;
}

const std::vector<TemplateRecord>& GlobalsTemplate() {
    static const std::vector<TemplateRecord> records = {
        {BIFFRECID_BOF, Bof(0x0005)},
        {BIFFRECID_WRITEACCESS, WriteAccessTemplate()},
        {BIFFRECID_CODEPAGE, Words({1200})},
        {BIFFRECID_DSF, Words({0})},
        {BIFFRECID_TABID, {}},
        {BIFFRECID_FNGROUPCOUNT, Words({14})},
        {BIFFRECID_WINDOWPROTECT, Words({0})},
        {BIFFRECID_PROTECT, Words({0})},
        {BIFFRECID_PASSWORD, Words({0})},
        {BIFFRECID_PROT4REV, Words({0})},
        {BIFFRECID_WINDOW1, Words({100, 100, 10000, 7000, 0x0038, 0, 0, 1, 600})},
        {BIFFRECID_BACKUP, Words({0})},
        {BIFFRECID_HIDEOBJ, Words({0})},
        {BIFFRECID_DATEMODE, Words({0})},
        {BIFFRECID_PRECISION, Words({1})},
        {BIFFRECID_REFRESHALL, Words({0})},
        {BIFFRECID_BOOKBOOL, Words({0})},
        {INTERNAL_FORMATS, {}},
        {INTERNAL_BOUNDSHEETS, {}},
        {BIFFRECID_COUNTRY, Words({1, 46})},
        {BIFFRECID_RECALCID, {0xC1, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
        {INTERNAL_NAMES, {}},
        {INTERNAL_DRAWINGGROUP, {}},
        {INTERNAL_SST, {}},
        {BIFFRECID_EOF, {}},
    };
    return records;
}

std::vector<uint8_t> SetupTemplate() {
    std::vector<uint8_t> out = Words({0, 100, 1, 1, 1, 0x06B6, 600, 600});
    const double half = 0.5;
    uint8_t bytes[8];
    std::memcpy(bytes, &half, 8);
    out.insert(out.end(), bytes, bytes + 8);
    out.insert(out.end(), bytes, bytes + 8);
    out.push_back(0);
    out.push_back(0);
    return out;
}

const std::vector<TemplateRecord>& SheetTemplate() {
    static const std::vector<TemplateRecord> records = {
        {BIFFRECID_BOF, Bof(0x0010)},
        {BIFFRECID_CALCMODE, Words({1})},
        {BIFFRECID_CALCCOUNT, Words({100})},
        {BIFFRECID_REFMODE, Words({1})},
        {BIFFRECID_ITERATION, Words({0})},
        {BIFFRECID_DELTA, {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F}},
        {BIFFRECID_SAVERECALC, Words({1})},
        {BIFFRECID_PRINTGRIDLINES, Words({0})},
        {BIFFRECID_PRINTHEADERS, Words({0})},
        {BIFFRECID_GRIDSET, Words({1})},
        {BIFFRECID_GUTS, Words({0, 0, 0, 0})},
        {BIFFRECID_DEFAULTROWHEIGHT, Words({0, 255})},
        {BIFFRECID_WSBOOL, Words({0x04C1})},
        {INTERNAL_PAGEBREAKS, {}},
        {INTERNAL_HEADERFOOTER, {}},
        {INTERNAL_MARGINS, {}},
        {BIFFRECID_HCENTER, Words({0})},
        {BIFFRECID_VCENTER, Words({0})},
        {BIFFRECID_SETUP, SetupTemplate()},
        {BIFFRECID_PROTECT, Words({0})},
        {BIFFRECID_DEFCOLWIDTH, Words({8})},
        {INTERNAL_COLINFO, {}},
        {INTERNAL_CELLS, {}},
        {BIFFRECID_DIMENSIONS, std::vector<uint8_t>(14, 0)},
        {INTERNAL_DRAWING, {}},
        {BIFFRECID_WINDOW2, {0xB6, 0x04, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INTERNAL_SHEETOBJECTS, {}},
        // A1 active, as in the blank workbook and as readers take a sheet without SELECTION.
        {BIFFRECID_SELECTION, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {BIFFRECID_EOF, {}},
    };
    return records;
}

// The templates as blocks that every storage shares, made once.
std::vector<TRecordBlock> SharedBlocks(const std::vector<TemplateRecord>& table) {
    std::vector<TRecordBlock> blocks(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        blocks[i].Id = table[i].Id;
        blocks[i].Data = table[i].Data;
    }
    return blocks;
}

const std::vector<TRecordBlock>& SharedGlobals() {
    static const std::vector<TRecordBlock> blocks = SharedBlocks(GlobalsTemplate());
    return blocks;
}

const std::vector<TRecordBlock>& SharedSheet() {
    static const std::vector<TRecordBlock> blocks = SharedBlocks(SheetTemplate());
    return blocks;
}

bool InTable(const TRecordBlock* block, const std::vector<TRecordBlock>& table) {
    return std::greater_equal<const TRecordBlock*>()(block, table.data()) &&
           std::less<const TRecordBlock*>()(block, table.data() + table.size());
}

int TemplateIndex(const std::vector<TemplateRecord>& table, uint16_t id) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Id == id) return static_cast<int>(i);
    return -1;
}

bool IsPlaceHolder(uint16_t id) { return id >= 0x8000; }

std::unique_ptr<TRecordBlock> MakeBlock(uint16_t id, const uint8_t* data, size_t length) {
    auto block = std::make_unique<TRecordBlock>();
    block->Id = id;
    if (data && length) block->Data.assign(data, data + length);
    else block->Data.assign(length, 0);
    return block;
}

TBlockPtr OwnCopy(const TRecordBlock& block) { return TBlockPtr(new TRecordBlock(block)); }

bool SameData(const TRecordBlock& block, const uint8_t* data, uint16_t length) {
    return block.Length() == length && (length == 0 || (data && std::memcmp(block.Data.data(), data, length) == 0));
}

}  // namespace

bool IsSharedBlock(const TRecordBlock* block) {
    return block && (InTable(block, SharedSheet()) || InTable(block, SharedGlobals()));
}

void TBlockRelease::operator()(TRecordBlock* block) const {
    if (!IsSharedBlock(block)) delete block;
}

// ---- TRecordBlock

uint8_t TRecordBlock::GetByte(size_t offset) const { return offset < Data.size() ? Data[offset] : 0; }

uint16_t TRecordBlock::GetWord(size_t offset) const {
    if (offset + 2 > Data.size()) return 0;
    return static_cast<uint16_t>(Data[offset] | (Data[offset + 1] << 8));
}

uint32_t TRecordBlock::GetDWord(size_t offset) const {
    if (offset + 4 > Data.size()) return 0;
    return uint32_t(Data[offset]) | (uint32_t(Data[offset + 1]) << 8) | (uint32_t(Data[offset + 2]) << 16) |
           (uint32_t(Data[offset + 3]) << 24);
}

double TRecordBlock::GetDouble(size_t offset) const {
    if (offset + 8 > Data.size()) return 0.0;
    double value;
    std::memcpy(&value, Data.data() + offset, 8);
    return value;
}

void TRecordBlock::SetByte(size_t offset, uint8_t value) {
    if (offset < Data.size()) Data[offset] = value;
}

void TRecordBlock::SetWord(size_t offset, uint16_t value) {
    if (offset + 2 > Data.size()) return;
    Data[offset] = static_cast<uint8_t>(value);
    Data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void TRecordBlock::SetDWord(size_t offset, uint32_t value) {
    if (offset + 4 > Data.size()) return;
    for (int i = 0; i < 4; ++i) Data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void TRecordBlock::SetDouble(size_t offset, double value) {
    if (offset + 8 > Data.size()) return;
    std::memcpy(Data.data() + offset, &value, 8);
}

// ---- TBaseRecordStorage

TRecordBlock* TBaseRecordStorage::AddRecord(uint16_t id, const uint8_t* data, uint16_t length) {
    return AddRecord(MakeBlock(id, data, length));
}

TRecordBlock* TBaseRecordStorage::AddRecord(std::unique_ptr<TRecordBlock> block) {
    return AddSlot(TBlockPtr(block.release()));
}

TRecordBlock* TBaseRecordStorage::InsertRecord(int index, uint16_t id, const uint8_t* data, uint16_t length) {
    CheckListIndex(index, Count() + 1);
    auto at = records_.insert(records_.begin() + index, TBlockPtr(MakeBlock(id, data, length).release()));
    return at->get();
}

TRecordBlock* TBaseRecordStorage::AddSlot(TBlockPtr block) {
    records_.push_back(std::move(block));
    return records_.back().get();
}

void TBaseRecordStorage::Clear() { records_.clear(); }

const TRecordBlock* TBaseRecordStorage::GetRecord(int index) const {
    CheckListIndex(index, Count());
    return records_[static_cast<size_t>(index)].get();
}

TRecordBlock* TBaseRecordStorage::EditRecord(int index) {
    CheckListIndex(index, Count());
    return OwnSlot(static_cast<size_t>(index));
}

TRecordBlock* TBaseRecordStorage::OwnSlot(size_t index) {
    TBlockPtr& slot = records_[index];
    if (IsSharedBlock(slot.get())) {
        const TRecordBlock* shared = slot.get();
        slot = OwnCopy(*shared);
        BlockCopied(shared, slot.get());
    }
    return slot.get();
}

void TBaseRecordStorage::BlockCopied(const TRecordBlock*, TRecordBlock*) {}

std::unique_ptr<TRecordBlock> TBaseRecordStorage::PutRecord(int index, std::unique_ptr<TRecordBlock> block) {
    CheckListIndex(index, Count());
    TBlockPtr& slot = records_[static_cast<size_t>(index)];
    TBlockPtr old(block.release());
    std::swap(slot, old);
    // The caller owns what it gets back: a shared block goes as a copy.
    if (IsSharedBlock(old.get())) return std::make_unique<TRecordBlock>(*old);
    return std::unique_ptr<TRecordBlock>(old.release());
}

void TBaseRecordStorage::WriteRecord(int index, TXLSStream& stream) const {
    const TRecordBlock* block = GetRecord(index);
    if (!block) return;
    uint8_t header[4] = {uint8_t(block->Id), uint8_t(block->Id >> 8), uint8_t(block->Length()),
                         uint8_t(block->Length() >> 8)};
    stream.Write(header, 4);
    if (block->Length()) stream.Write(block->Data.data(), block->Length());
}

void TBaseRecordStorage::WriteAll(TXLSStream& stream) const {
    for (int i = 0; i < Count(); ++i) WriteRecord(i, stream);
}

int64_t TBaseRecordStorage::TotalSize() const {
    int64_t total = 0;
    for (const auto& block : records_)
        if (block) total += block->Length() + 4;
    return total;
}

void TBaseRecordStorage::CopyTo(TBaseRecordStorage& other) const {
    for (const auto& block : records_)
        if (block) other.AddRecord(block->Id, block->Data.data(), block->Length());
}

// ---- TRecordStorageDefault

void TRecordStorageDefault::Clear() {
    TBaseRecordStorage::Clear();
    templates_.Clear();
    ClearReferences();
    notInFile_.clear();
}

TRecordBlock* TRecordStorageDefault::AddDefault(uint16_t id, uint16_t length) {
    return templates_.AddRecord(MakeBlock(id, nullptr, length));
}

void TRecordStorageDefault::UpdateDefault(uint16_t id, const uint8_t* data, uint16_t length) {
    // A short record from a file takes the rest of its bytes from the template, so the
    // typed accessors always find their fields.
    const TRecordBlock* shared = SharedTemplate(id);
    std::vector<uint8_t> padded;
    if (data && id != BIFFRECID_BOF && shared && length < shared->Length()) {
        padded.assign(data, data + length);
        padded.insert(padded.end(), shared->Data.begin() + length, shared->Data.end());
        data = padded.data();
        length = static_cast<uint16_t>(padded.size());
    }

    for (size_t i = 0; i < records_.size(); ++i) {
        const TRecordBlock* block = records_[i].get();
        if (!block || block->Id != id) continue;
        if (block->Length() != length) throw Exception("Size missmatch on default record");
        if (data && length && !SameData(*block, data, length))
            std::memcpy(OwnSlot(i)->Data.data(), data, length);
        return;
    }

    int found = -1;
    for (int i = 0; i < templates_.Count(); ++i) {
        const TRecordBlock* t = templates_.GetRecord(i);
        if (t && t->Id == id) {
            found = i;
            break;
        }
    }
    if (found < 0) throw Exception(Format("Excpected default record %.4X not found.", id));

    for (int i = 0; i <= found; ++i) {
        TBlockPtr moved = std::move(templates_.records_[static_cast<size_t>(i)]);
        if (!moved) continue;
        // A record as the template has it takes the shared block.
        if (i == found) {
            const bool asTemplate = shared && (data ? SameData(*shared, data, length) : length == 0 && shared->Length() == 0);
            moved = asTemplate ? TBlockPtr(const_cast<TRecordBlock*>(shared)) : TBlockPtr(MakeBlock(id, data, length).release());
        }
        RepointDefault(AddSlot(std::move(moved)));
    }
    // Once the last template came in, the list holds empty slots only: it goes.
    if (found + 1 == templates_.Count()) {
        templates_.records_.clear();
        templates_.records_.shrink_to_fit();
    }
}

bool TBaseRecordStorage::MoveToEnd(uint16_t id) {
    const auto at = std::find_if(records_.begin(), records_.end(), [id](const TBlockPtr& b) { return b && b->Id == id; });
    return at != records_.end() && MoveToEnd(at->get());
}

bool TBaseRecordStorage::MoveToEnd(const TRecordBlock* block) {
    if (!block) return false;
    const auto at = std::find_if(records_.begin(), records_.end(), [block](const TBlockPtr& b) { return b.get() == block; });
    if (at == records_.end()) return false;
    std::rotate(at, at + 1, records_.end());
    return true;
}

void TRecordStorageDefault::MoveDefaultToEnd(uint16_t id) { MoveToEnd(GetDefault(id)); }

void TRecordStorageDefault::FillFromDefaults() {
    TBaseRecordStorage::Clear();
    for (int i = 0; i < templates_.Count(); ++i) {
        const TRecordBlock* t = templates_.GetRecord(i);
        if (!t) continue;
        RepointDefault(AddSlot(IsSharedBlock(t) ? TBlockPtr(const_cast<TRecordBlock*>(t)) : OwnCopy(*t)));
    }
}

void TRecordStorageDefault::RenewKeepingDefaults(const std::vector<uint16_t>& drop) {
    std::vector<TRecordBlock> values;
    for (const TBlockPtr& slot : records_) {
        const TRecordBlock* b = slot.get();
        if (!b || IsPlaceHolder(b->Id) || (b->Id & 0xFF) == 0x09) continue;
        if (std::find(drop.begin(), drop.end(), b->Id) != drop.end()) continue;
        if (GetDefault(b->Id) == b) values.push_back(*b);  // not a raw record of the same id
    }
    SetDefaults();
    FillFromDefaults();
    // Each value takes its template's place whole, at its own length: a SELECTION of
    // several areas, or a record another writer made longer, is no size mismatch here.
    for (const TRecordBlock& v : values) {
        const TRecordBlock* current = GetDefault(v.Id);
        const auto at = std::find_if(records_.begin(), records_.end(), [current](const TBlockPtr& b) { return b.get() == current; });
        if (at == records_.end() || SameData(**at, v.Data.data(), v.Length())) continue;
        *at = OwnCopy(v);
        RepointDefault(at->get());
    }
}

TRecordBlock* TRecordStorageDefault::EditDefault(uint16_t id) {
    TRecordBlock** ref = ReferenceOf(id);
    if (!ref || !*ref) return nullptr;
    if (!IsSharedBlock(*ref)) return *ref;
    // The slot that holds the shared block: the record list's, else the template list's.
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].get() == *ref) return OwnSlot(i);
    for (size_t i = 0; i < templates_.records_.size(); ++i) {
        TBlockPtr& slot = templates_.records_[i];
        if (slot.get() != *ref) continue;
        slot = OwnCopy(*slot);
        *ref = slot.get();
        return *ref;
    }
    return nullptr;
}

void TRecordStorageDefault::BlockCopied(const TRecordBlock* shared, TRecordBlock* own) {
    TRecordBlock** ref = ReferenceOf(own->Id);
    if (ref && *ref == shared) *ref = own;
}

void TRecordStorageDefault::UseSharedTemplates(const std::vector<TRecordBlock>& table) {
    templates_.records_.reserve(table.size());
    for (const TRecordBlock& block : table) {
        TRecordBlock* shared = templates_.AddSlot(TBlockPtr(const_cast<TRecordBlock*>(&block)));
        RepointDefault(shared);
    }
}

void TRecordStorageDefault::SetDefaultByte(uint16_t id, size_t offset, uint8_t value) {
    const TRecordBlock* block = GetDefault(id);
    if (block && block->GetByte(offset) != value) EditDefault(id)->SetByte(offset, value);
}

void TRecordStorageDefault::SetDefaultWord(uint16_t id, size_t offset, uint16_t value) {
    const TRecordBlock* block = GetDefault(id);
    if (block && block->GetWord(offset) != value) EditDefault(id)->SetWord(offset, value);
}

void TRecordStorageDefault::SetDefaultDWord(uint16_t id, size_t offset, uint32_t value) {
    const TRecordBlock* block = GetDefault(id);
    if (block && block->GetDWord(offset) != value) EditDefault(id)->SetDWord(offset, value);
}

void TRecordStorageDefault::SetDefaultDouble(uint16_t id, size_t offset, double value) {
    const TRecordBlock* block = GetDefault(id);
    // Compared bit for bit: a NaN or a negative zero is a change too.
    if (!block || offset + 8 > block->Data.size()) return;
    if (std::memcmp(block->Data.data() + offset, &value, 8) != 0) EditDefault(id)->SetDouble(offset, value);
}

// ---- shared parts of the two storages

namespace {

bool Flag(const TRecordBlock* block) { return block && block->GetWord(0) == 1; }
uint16_t Word(const TRecordBlock* block) { return block ? block->GetWord(0) : 0; }

}  // namespace

// ---- TRecordStorageGlobals

TRecordStorageGlobals::TRecordStorageGlobals() { SetDefaults(); }

void TRecordStorageGlobals::SetDefaults() {
    Clear();
    UseSharedTemplates(SharedGlobals());
}

TRecordBlock** TRecordStorageGlobals::ReferenceOf(uint16_t id) {
    int i = TemplateIndex(GlobalsTemplate(), id);
    return i < 0 ? nullptr : &refs_[static_cast<size_t>(i)];
}

const TRecordBlock* TRecordStorageGlobals::SharedTemplate(uint16_t id) const {
    int i = TemplateIndex(GlobalsTemplate(), id);
    return i < 0 ? nullptr : &SharedGlobals()[static_cast<size_t>(i)];
}

void TRecordStorageGlobals::RepointDefault(TRecordBlock* block) {
    TRecordBlock** ref = ReferenceOf(block->Id);
    if (!ref) throw Exception(Format("[int] Unknown move default record %.4X", block->Id));
    *ref = block;
}

bool TRecordStorageGlobals::HasDefault(uint16_t id) const {
    return (id & 0xFF) == 0x09 || (!IsPlaceHolder(id) && TemplateIndex(GlobalsTemplate(), id) >= 0);
}

void TRecordStorageGlobals::UpdateDefaultById(uint16_t id, const uint8_t* data, uint16_t length) {
    // A BOF of any version goes on with its own id: only 0x0809 has a template.
    if (!HasDefault(id)) throw Exception(Format("[int] Unknown default record %.4X", id));
    UpdateDefault(id, data, length);
}

void TRecordStorageGlobals::PlacePseudoRecord(uint16_t id) {
    if (id < INTERNAL_FORMATS || id > INTERNAL_SST)
        throw Exception(Format("[int] Unknown int. default record %.4X", id));
    UpdateDefault(id, nullptr, 0);
}

const TRecordBlock* TRecordStorageGlobals::GetDefault(uint16_t id) const {
    int i = TemplateIndex(GlobalsTemplate(), id);
    return i < 0 ? nullptr : refs_[static_cast<size_t>(i)];
}

std::string TRecordStorageGlobals::GetWriteAccess() const {
    const TRecordBlock* block = GetDefault(BIFFRECID_WRITEACCESS);
    if (!block || block->Length() <= 3) return {};
    size_t end = std::min<size_t>(block->Data.size(), 112);
    std::string text(block->Data.begin() + 3, block->Data.begin() + static_cast<long>(end));
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void TRecordStorageGlobals::SetWriteAccess(const std::string& user) {
    TRecordBlock* block = EditDefault(BIFFRECID_WRITEACCESS);
    if (!block || block->Length() < 112) return;
    std::string text = user.substr(0, 109);
    block->SetWord(0, static_cast<uint16_t>(text.size()));
    block->SetByte(2, 0);
    for (size_t i = 0; i < 109; ++i) block->Data[3 + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0x20;
}

bool TRecordStorageGlobals::GetBackup() const { return Flag(GetDefault(BIFFRECID_BACKUP)); }
void TRecordStorageGlobals::SetBackup(bool value) { SetDefaultWord(BIFFRECID_BACKUP, 0, value ? 1 : 0); }
bool TRecordStorageGlobals::GetRefreshAll() const { return Flag(GetDefault(BIFFRECID_REFRESHALL)); }
void TRecordStorageGlobals::SetRefreshAll(bool value) { SetDefaultWord(BIFFRECID_REFRESHALL, 0, value ? 1 : 0); }
bool TRecordStorageGlobals::GetWindowProtect() const { return Flag(GetDefault(BIFFRECID_WINDOWPROTECT)); }
void TRecordStorageGlobals::SetWindowProtect(bool value) { SetDefaultWord(BIFFRECID_WINDOWPROTECT, 0, value ? 1 : 0); }
bool TRecordStorageGlobals::GetBookBool() const { return Flag(GetDefault(BIFFRECID_BOOKBOOL)); }
void TRecordStorageGlobals::SetBookBool(bool value) { SetDefaultWord(BIFFRECID_BOOKBOOL, 0, value ? 1 : 0); }
bool TRecordStorageGlobals::GetPrecision() const { return Flag(GetDefault(BIFFRECID_PRECISION)); }
void TRecordStorageGlobals::SetPrecision(bool value) { SetDefaultWord(BIFFRECID_PRECISION, 0, value ? 1 : 0); }
uint16_t TRecordStorageGlobals::GetHideObj() const { return Word(GetDefault(BIFFRECID_HIDEOBJ)); }
void TRecordStorageGlobals::SetHideObj(uint16_t value) { SetDefaultWord(BIFFRECID_HIDEOBJ, 0, value); }
bool TRecordStorageGlobals::Get1904() const { return Flag(GetDefault(BIFFRECID_DATEMODE)); }

// ---- TRecordStorageSheet

TRecordStorageSheet::TRecordStorageSheet() { SetDefaults(); }

void TRecordStorageSheet::SetDefaults() {
    Clear();
    UseSharedTemplates(SharedSheet());
    NoteZoomsRead();
}

bool TRecordStorageDefault::Writes(const TRecordBlock& block) const {
    if (std::find(notInFile_.begin(), notInFile_.end(), block.Id) == notInFile_.end()) return true;
    const TRecordBlock* shared = SharedTemplate(block.Id);
    return !shared || !SameData(*shared, block.Data.data(), uint16_t(block.Data.size()));
}

TRecordBlock** TRecordStorageSheet::ReferenceOf(uint16_t id) {
    int i = TemplateIndex(SheetTemplate(), id);
    if (i >= kRefs) throw Exception(Format("[int] Unknown default record %.4X", id));
    return i < 0 ? nullptr : &refs_[static_cast<size_t>(i)];
}

const TRecordBlock* TRecordStorageSheet::SharedTemplate(uint16_t id) const {
    int i = TemplateIndex(SheetTemplate(), id);
    return i < 0 ? nullptr : &SharedSheet()[static_cast<size_t>(i)];
}

void TRecordStorageSheet::RepointDefault(TRecordBlock* block) {
    TRecordBlock** ref = ReferenceOf(block->Id);
    if (!ref) throw Exception(Format("[int] Unknown move default record %.4X", block->Id));
    *ref = block;
}

bool TRecordStorageSheet::HasDefault(uint16_t id) const {
    return (id & 0xFF) == 0x09 || (!IsPlaceHolder(id) && TemplateIndex(SheetTemplate(), id) >= 0);
}

void TRecordStorageSheet::UpdateDefaultById(uint16_t id, const uint8_t* data, uint16_t length) {
    // A sheet BOF of any version is stored as the BIFF8 BOF, with its own length.
    if (!HasDefault(id)) throw Exception(Format("[int] Unknown default record %.4X", id));
    if ((id & 0xFF) == 0x09) id = BIFFRECID_BOF;
    UpdateDefault(id, data, length);
}

void TRecordStorageSheet::PlacePseudoRecord(uint16_t id) {
    if (id < INTERNAL_PAGEBREAKS || id > INTERNAL_DRAWING)
        throw Exception(Format("[int] Unknown int. default record %.4X", id));
    UpdateDefault(id, nullptr, 0);
}

const TRecordBlock* TRecordStorageSheet::GetDefault(uint16_t id) const {
    int i = TemplateIndex(SheetTemplate(), id);
    return i < 0 ? nullptr : refs_[static_cast<size_t>(i)];
}

int16_t TRecordStorageSheet::GetCalcMode() const { return static_cast<int16_t>(Word(GetDefault(BIFFRECID_CALCMODE))); }
void TRecordStorageSheet::SetCalcMode(int16_t value) { SetDefaultWord(BIFFRECID_CALCMODE, 0, static_cast<uint16_t>(value)); }
uint16_t TRecordStorageSheet::GetCalcCount() const { return Word(GetDefault(BIFFRECID_CALCCOUNT)); }
void TRecordStorageSheet::SetCalcCount(uint16_t value) { SetDefaultWord(BIFFRECID_CALCCOUNT, 0, value); }
uint16_t TRecordStorageSheet::GetRefMode() const { return Word(GetDefault(BIFFRECID_REFMODE)); }
void TRecordStorageSheet::SetRefMode(uint16_t value) { SetDefaultWord(BIFFRECID_REFMODE, 0, value); }

double TRecordStorageSheet::GetDelta() const {
    const TRecordBlock* block = GetDefault(BIFFRECID_DELTA);
    return block ? block->GetDouble(0) : 0.0;
}

void TRecordStorageSheet::SetDelta(double value) { SetDefaultDouble(BIFFRECID_DELTA, 0, value); }

bool TRecordStorageSheet::GetIteration() const { return Flag(GetDefault(BIFFRECID_ITERATION)); }
void TRecordStorageSheet::SetIteration(bool value) { SetDefaultWord(BIFFRECID_ITERATION, 0, value ? 1 : 0); }
bool TRecordStorageSheet::GetSaveRecalc() const { return Flag(GetDefault(BIFFRECID_SAVERECALC)); }
void TRecordStorageSheet::SetSaveRecalc(bool value) { SetDefaultWord(BIFFRECID_SAVERECALC, 0, value ? 1 : 0); }
bool TRecordStorageSheet::GetPrintGridlines() const { return Flag(GetDefault(BIFFRECID_PRINTGRIDLINES)); }
void TRecordStorageSheet::SetPrintGridlines(bool value) { SetDefaultWord(BIFFRECID_PRINTGRIDLINES, 0, value ? 1 : 0); }
bool TRecordStorageSheet::GetPrintHeaders() const { return Flag(GetDefault(BIFFRECID_PRINTHEADERS)); }
void TRecordStorageSheet::SetPrintHeaders(bool value) { SetDefaultWord(BIFFRECID_PRINTHEADERS, 0, value ? 1 : 0); }
bool TRecordStorageSheet::GetHCenter() const { return Flag(GetDefault(BIFFRECID_HCENTER)); }
void TRecordStorageSheet::SetHCenter(bool value) { SetDefaultWord(BIFFRECID_HCENTER, 0, value ? 1 : 0); }
bool TRecordStorageSheet::GetVCenter() const { return Flag(GetDefault(BIFFRECID_VCENTER)); }
void TRecordStorageSheet::SetVCenter(bool value) { SetDefaultWord(BIFFRECID_VCENTER, 0, value ? 1 : 0); }
uint16_t TRecordStorageSheet::GetWsBool() const { return Word(GetDefault(BIFFRECID_WSBOOL)); }
void TRecordStorageSheet::SetWsBool(uint16_t value) { SetDefaultWord(BIFFRECID_WSBOOL, 0, value); }
uint16_t TRecordStorageSheet::GetDefColWidth() const { return Word(GetDefault(BIFFRECID_DEFCOLWIDTH)); }
void TRecordStorageSheet::SetDefColWidth(uint16_t value) { SetDefaultWord(BIFFRECID_DEFCOLWIDTH, 0, value); }
uint16_t TRecordStorageSheet::GetProtect() const { return Word(GetDefault(BIFFRECID_PROTECT)); }
void TRecordStorageSheet::SetProtect(uint16_t value) { SetDefaultWord(BIFFRECID_PROTECT, 0, value); }

}  // namespace xls
