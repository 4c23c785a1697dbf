#pragma once
// The workbook's shared string table: one reference-counted entry per distinct text,
// found through a 256-way hash trie keyed by CRC-32, read from and written to the SST
// and EXTSST records with their CONTINUE records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/record_channel.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TXFont;
class TXFonts;

constexpr size_t kMaxTextLength = 65535;

struct TSSTRun {
    uint32_t Position = 0;
    TXFont* Font = nullptr;
};

// The formatting runs and phonetic data of an entry: most texts have neither, so they
// are kept apart and cost a plain entry one pointer.
struct TSSTEntryExtra {
    std::vector<TSSTRun> Runs;
    std::string Phonetic;
};

// One distinct string. Kind holds the BIFF8 option bits: bit 0 UTF-16, bit 2 phonetic
// block, bit 3 formatting runs.
struct TSSTEntry {
    uint32_t SSTIndex = 0xFFFF;
    int32_t RefCount = 0;
    uint16_t CharCount = 0;
    uint8_t Kind = 0;
    // CRC-32 of the lookup key: the characters, then the runs and the phonetic data.
    uint32_t Hash = 0;
    // The order in which entries are written: the file's order, then entries added.
    TSSTEntry* Prev = nullptr;
    TSSTEntry* Next = nullptr;
    // The next entry of its chain in the hash trie.
    TSSTEntry* ChainNext = nullptr;
    std::string Chars;             // CharCount bytes, or 2 * CharCount (UTF-16LE)
    std::unique_ptr<TSSTEntryExtra> Extra;

    bool IsWide() const { return Kind & 1; }
    bool HasRuns() const { return Kind & 8; }
    bool HasPhonetic() const { return Kind & 4; }
    const std::vector<TSSTRun>& Runs() const;
    const std::string& Phonetic() const;
    // The runs and phonetic data, made on first use.
    TSSTEntryExtra& MutableExtra();
};

// CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF) without the final
// inversion; 0xFFFFFFFF for no bytes.
uint32_t SSTKeyHash(const uint8_t* data, size_t size);

// The hash trie: a level has slots, each a chain of at most 8 entries or a sub-level of
// 256 slots one byte further into the hash. The root starts with 256 slots and doubles
// whenever the entries outnumber its slots twice over, so the trie stays one or two levels
// deep however many strings it holds. Where the hash has no bits left, chains grow
// instead of splitting.
class TSSTHashTrie {
public:
    TSSTHashTrie();
    ~TSSTHashTrie();
    TSSTHashTrie(const TSSTHashTrie&) = delete;
    TSSTHashTrie& operator=(const TSSTHashTrie&) = delete;

    int Count() const { return count_; }
    TSSTEntry* Find(const TSSTEntry& key) const;
    // Stores the entry, or returns the stored equal one.
    TSSTEntry* Insert(TSSTEntry* entry);
    // Unlinks the stored entry; the caller frees it.
    bool Remove(TSSTEntry* entry);
    void Clear();
    int Depth() const;

private:
    struct Level;
    void Place(Level* level, TSSTEntry* entry);
    // Stores the entry, or returns the stored equal one; known distinct entries (those
    // placed again when the root grows) are stored without comparing.
    TSSTEntry* Store(TSSTEntry* entry, bool distinct);
    void GrowRoot();

    std::unique_ptr<Level> root_;
    int count_ = 0;
};

class TSST2 {
public:
    explicit TSST2(TXFonts* fonts);
    ~TSST2();
    TSST2(const TSST2&) = delete;
    TSST2& operator=(const TSST2&) = delete;

    // 8224 for BIFF8, 2080 below.
    int MaxRecordDataSize = kMaxRecordDataBIFF8;
    int64_t TotalCount() const { return totalCount_; }
    int UniqueCount() const { return trie_.Count(); }

    // A new reference to the entry of the text (refused above 65535 characters).
    TSSTEntry* AddString(const std::u16string& text);
    // The same for a text with formatting runs (font changes at character positions).
    TSSTEntry* AddFormattedString(const std::u16string& text, const std::vector<TSSTRun>& runs);
    // One reference less; true when the entry was removed.
    bool Release(TSSTEntry* entry);
    static std::u16string GetText(const TSSTEntry* entry);
    TSSTEntry* GetReadEntry(int index) const;
    int ReadCount() const { return int(readList_.size()); }
    void ClearReadList() { readList_.clear(); }
    void Clear();

    const TSSTRun& GetRun(const TSSTEntry* entry, int i) const;
    static int RunCount(const TSSTEntry* entry);

    // Reads an SST record of that length (its header already read) and the CONTINUE
    // records it needs.
    void Read(TRecordChannel& stream, uint16_t recordLength);
    // Writes SST, its CONTINUE records and EXTSST.
    void Write(TRecordChannel& stream);

    // The entries in write order (for tests and the cell writer).
    TSSTEntry* First() const { return first_; }
    const TSSTHashTrie& Trie() const { return trie_; }

private:
    TSSTEntry* AddOrReference(std::unique_ptr<TSSTEntry> entry);
    void Unlink(TSSTEntry* entry);
    void FreeEntry(TSSTEntry* entry);

    TXFonts* fonts_;
    TSSTHashTrie trie_;
    std::vector<TSSTEntry*> readList_;
    // The file's count of string cells, kept wide so no count a file gives can overflow.
    int64_t totalCount_ = 0;
    TSSTEntry* first_ = nullptr;
    TSSTEntry* last_ = nullptr;
};

}  // namespace xls
