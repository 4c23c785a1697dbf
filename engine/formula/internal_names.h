#pragma once
// The defined names of a BIFF8 workbook (NAME records): named ranges set by the host,
// built-in names such as the print area, and every other name a file carries.
// Name tokens refer to a name by its position in this list (1-based), so the list is never
// re-sorted: a new name is appended, and removing a name renumbers the name tokens of
// every definition and asks the owner (OnRemap) to do the same for its formulas.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/formula/external_names.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TEncodeFormula;
class TInternalNames;

// How the 1-based name indexes of tokens change: old index -> new index, 0 for a name
// that is gone (its tokens become #REF!).
using TNameRemap = std::function<int(int oldIndex)>;
// Whether an EXTERNSHEET entry refers to this workbook: a ptgNameX token through such an
// entry (a name written with its sheet, Sheet2!Name) holds an index of the defined names.
using TOwnBookEntry = std::function<bool(int externSheet)>;
// Rewrites the name tokens of a BIFF8 token stream of length bytes with the remap: every
// ptgName, and every ptgNameX through an entry ownBook accepts. Tokens the stream cannot
// hold whole end the walk.
void RemapNameTokens(uint8_t* tokens, int length, const TNameRemap& remap, const TOwnBookEntry& ownBook = nullptr);

constexpr uint16_t kNameBuiltIn = 0x0020;
// The English name of a built-in name's code (Print_Area for 6); empty for an unknown one.
std::u16string BuiltInNameText(int code);
constexpr uint8_t kBuiltInPrintArea = 0x06;
constexpr uint8_t kBuiltInPrintTitles = 0x07;

class TInternalName {
public:
    explicit TInternalName(TInternalNames* owner) : owner_(owner) {}

    uint16_t NameOptions = 0;
    uint8_t KeyShortcut = 0;
    uint16_t ExtSheetWord = 0;
    uint16_t SheetIndex = 0;  // 0 the workbook, N sheet N - 1
    std::string NameData;     // flag byte + characters; a built-in name: its code
    TDynByteArray Definition; // tokens, then the data of their array constants
    std::string MenuText, DescriptionText, HelpText, StatusText;
    int32_t TokenLength = 0;
    bool FromFile = false;
    // Records that stood right after the name's NAME in the file (its comment, function
    // group, publishing): they belong to it and are written after it again.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> FollowingRecords;

    void ReadRecord(const uint8_t* data, size_t size);
    void WriteRecord(const TRecordWriter& out) const;

    bool IsBuiltIn() const { return (NameOptions & kNameBuiltIn) != 0; }
    // The built-in code (first character), or -1.
    int BuiltInCode() const;
    // The name's text; a built-in name gives its English name (Print_Area).
    std::u16string GetName() const;
    void SetName(const std::u16string& text);
    void SetDefinition(const std::u16string& text);

    bool IsArea3D(bool allowTwoAreas = false) const;
    bool IsRef3D() const;
    int GetExtSheetIndex() const;
    int GetRow1() const;
    int GetRow2() const;
    int GetCol1() const;
    void SetRow1(uint16_t row);
    void SetRow2(uint16_t row);
    void SetDeleted();

private:
    TInternalNames* owner_;
};

class TInternalNames {
public:
    explicit TInternalNames(TEncodeFormula* encoder) : encoder_(encoder) {}

    // Fired with -1 after a name was removed.
    std::function<void(TInternalNames* sender, int delta)> OnChange;
    // Fired when name indexes change, before OnChange: the owner applies the remap to
    // the name tokens of its own formulas (cells, validations, conditional formats).
    std::function<void(const TNameRemap& remap)> OnRemap;
    // Set by the formula handler: which ptgNameX tokens refer to these names (pass it to
    // RemapNameTokens with the remap).
    TOwnBookEntry OwnBookEntry;

    TInternalName* Add();
    int Count() const { return int(items_.size()); }
    TInternalName* GetItem(int index) const;
    // The index of the name with that text (case ignored): a workbook-wide one first,
    // else the first sheet-local one; -1 when there is none.
    int FindName(const std::u16string& text) const;
    int IndexOf(const TInternalName* name) const;
    void Delete(int index);
    // Replaces the other name with the same built-in code and sheet by spare: spare takes
    // that name's place, so the tokens that referred to the old name now refer to spare.
    void DeleteBuiltin(int code, uint16_t sheetIndex, TInternalName* spare);
    // Names of the sheet deleted: they are removed; names of later sheets follow.
    void SheetDeleted(int sheet);
    void Clear() { items_.clear(); }

    void ReadName(const uint8_t* data, size_t size);
    void WriteRecords(const TRecordWriter& out) const;

    TEncodeFormula* Encoder() const { return encoder_; }

private:
    // Removes the entry at index; the tokens that referred to it then refer to
    // redirect (an index after the removal), or become #REF! when redirect is -1.
    void RemoveAt(int index, int redirect);

    TEncodeFormula* encoder_;
    std::vector<std::unique_ptr<TInternalName>> items_;
};

}  // namespace xls
