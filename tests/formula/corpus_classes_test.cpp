// The operand classes the encoder gives are the application's: every formula cell of a
// BIFF8 workbook the spreadsheet application wrote (its summary names it as the creating
// application) is decoded, its text encoded again, and the class of each classified token
// (references, names, constants, function calls) compared with the class the file holds,
// token by token. The test prints how many formulas it compared and every kind of class
// still differing, with an example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/function_table.h"
#include "engine/formula/ptg.h"
#include "engine/formula/token_walkers.h"
#include "engine/model/cells.h"
#include "engine/workbook/tabrix.h"
#include "platform/byte_reader.h"
#include "platform/cfb/compound_file.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

// The creating application a compound file's summary names (property 0x12 of the first
// section of "\x05SummaryInformation", an 8-bit string), or "".
std::string CreatingApplication(const std::string& path) {
    if (!CompoundFile::IsCompoundFile(path)) return "";
    try {
        std::unique_ptr<CompoundFile> file = CompoundFile::OpenFile(path);
        const std::u16string name = u"\x05SummaryInformation";
        if (!file->Root().HasElement(name)) return "";
        CompoundStream stream = file->Root().OpenStream(name);
        std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(stream.Size(), 1 << 20)));
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
        TByteReader all(bytes.data(), bytes.size(), "Summary is too short");
        const size_t section = std::min<size_t>(all.U32At(44), bytes.size());
        TByteReader header(bytes.data() + section, bytes.size() - section, "Summary is too short");
        const uint32_t count = header.U32At(4);
        for (uint32_t i = 0; i < count && i < 1000; ++i) {
            if (header.U32At(8 + 8 * size_t(i)) != 0x12) continue;
            TByteReader value(header.At(0), header.Size(), "Summary is too short");
            value.Skip(header.U32At(12 + 8 * size_t(i)));
            if (value.U32() != 0x1E) return "";  // VT_LPSTR
            std::string text = value.Chars(value.U32());
            while (!text.empty() && text.back() == '\0') text.pop_back();
            return text;
        }
    } catch (const Exception&) {
    }
    return "";
}

bool WrittenByTheApplication(const std::string& path) {
    const std::string app = CreatingApplication(path);
    return app.rfind("Microsoft", 0) == 0 && app.find("Excel") != std::string::npos;
}

// One classified token: its kind (the base id, a relative reference as the plain one) and
// its class; a function token with its function's id.
struct TClassed {
    uint8_t Base;
    uint8_t Class;
    int Function;  // -1 but for function tokens
};

// The classified tokens of a BIFF8 stream, in order, leaving out the memory tokens (the
// application's marks of a reference subexpression, which the encoder does not write).
// SUM of one argument written as tAttrSum counts as a value-class SUM call.
std::vector<TClassed> ClassedTokens(const uint8_t* tokens, int length) {
    std::vector<TClassed> out;
    for (int at = 0; at < length;) {
        const uint8_t id = tokens[at];
        const int size = FormulaTokenSize(xvExcel97, tokens + at, length - at);
        if (size <= 0) break;
        if (id == ptgAttr && at + 1 < length && (tokens[at + 1] & 0x10))
            out.push_back({ptgFuncVar, kClassValue, 4});
        if (IsOperandPtg(id)) {
            uint8_t base = PtgBase(id);
            if (base == ptgRefN) base = ptgRef;
            if (base == ptgAreaN) base = ptgArea;
            // A name of another sheet's scope, which the file calls through an external
            // name of its own book, reads as the bare name.
            if (base == ptgNameX) base = ptgName;
            const bool memory = base >= ptgMemArea && base <= ptgMemFunc;
            int function = -1;
            if (base == ptgFunc) function = tokens[at + 1] | tokens[at + 2] << 8;
            if (base == ptgFuncVar) function = (tokens[at + 2] | tokens[at + 3] << 8) & 0x7FFF;
            if (!memory) out.push_back({base, uint8_t(id & 0x60), function});
        }
        at += size;
    }
    return out;
}

const char* ClassName(uint8_t cls) { return cls == kClassRef ? "R" : cls == kClassValue ? "V" : "A"; }

std::string TokenName(const TClassed& t) {
    switch (t.Base) {
        case ptgFunc: case ptgFuncVar:
            if (t.Function < 0 || t.Function >= kExcelFunctionCount) return "function " + std::to_string(t.Function);
            return WideToUtf8(std::u16string(ExcelFunctions[size_t(t.Function)].Name));
        case ptgArray: return "array";
        case ptgName: return "name";
        case ptgRef: return "ref";
        case ptgArea: return "area";
        case ptgRefErr: return "ref error";
        case ptgAreaErr: return "area error";
        case ptgRef3d: return "3-D ref";
        case ptgArea3d: return "3-D area";
        default: return "token " + std::to_string(t.Base);
    }
}

// Where the classes may still differ, and why.
struct TKnownDifference {
    const char* Name;
    const char* Reason;
    // Whether it covers the token (root: the formula's last, its result) of the formula.
    bool (*Covers)(const std::u16string& text, bool arrayFormula, bool root);
};

const TKnownDifference kKnownDifferences[] = {
    {"TYPE of an array constant",
     "TYPE tells an array (64): the application gives its argument a class under which an array constant stays "
     "of the array class, where the published function list gives the value class; the calculator keeps TYPE's "
     "arrays whole whatever their class",
     [](const std::u16string& text, bool, bool) { return text.find(u"TYPE({") != std::u16string::npos; }},
    {"result of an array formula",
     "the encoder gives an array formula the array class as a whole, its result's token included (the calculator "
     "computes it as an array either way); the application writes the result's token of the value class and "
     "takes arrays inside the arguments",
     [](const std::u16string&, bool arrayFormula, bool root) { return arrayFormula && root; }},
};

// Formulas whose tokens do not pair one by one, and why.
const TKnownDifference kKnownUnpaired[] = {
    {"deleted reference",
     "a reference to deleted cells (tRefErr) reads as #REF!, which encodes again as the error constant",
     [](const std::u16string& text, bool, bool) { return text.find(u"#REF!") != std::u16string::npos; }},
};

// The formula's text, its tokens in the file, and its class as a whole: an array
// formula's are those of its ARRAY record.
struct TFormulaAtCell {
    std::u16string Text;
    std::vector<TClassed> Theirs;
    TOperandClass Class = 0;
};

TEST(CorpusFormulas, EncodedClassesAreTheApplications) {
    ORV2_SKIP_WITHOUT_CORPUS();
    int books = 0, formulas = 0, arrays = 0, same = 0, refused = 0;
    std::map<std::string, int> differing;
    std::map<std::string, std::string> examples;
    std::vector<int> unpaired(std::size(kKnownUnpaired));
    std::vector<uint8_t> buffer(size_t(MaxCellFormulaTokens(xvExcel97)));
    for (const std::string& file : testcommon::CorpusXlsFiles()) {
        if (!WrittenByTheApplication(file)) continue;
        TTabrix2 book;
        if (!testcommon::ReadBookFile(book, file).empty() || book.GetVersion() != xvExcel97) continue;
        ++books;
        book.ShowFormulas = true;
        const std::string shortName = fs::path(file).filename().string();
        for (int s = 0; s < book.Sheets().Count(); ++s) {
            TSheet* sheet = book.Sheets().GetItem(s);
            std::vector<std::pair<std::string, TFormulaAtCell>> cells;
            sheet->Cells().BeginIterate();
            while (TCell* cell = sheet->Cells().Next()) {
                auto* formula = dynamic_cast<TFormulaCell*>(cell);
                if (!formula) continue;
                const int col = int(cell->CellKey & 0xFF), row = int(cell->CellKey >> 8);
                auto* array = dynamic_cast<TArrayFormulaCell*>(formula);
                if (array && array->Member != 0) continue;  // each array once, at the cell its record follows
                TFormulaAtCell at;
                try {
                    at.Text = sheet->GetCellAsString(col, row);
                } catch (const Exception&) {
                    continue;  // a formula the decoder refuses has no text to encode
                }
                at.Theirs = array ? ClassedTokens(array->ArrayFormulaData(), array->ArrayFormulaSize())
                                  : ClassedTokens(formula->TokenData(), formula->FormulaLength());
                at.Class = array ? kClassArray : 0;
                cells.push_back({CellRefText(col, row), std::move(at)});
            }
            for (const auto& [place, at] : cells) {
                std::vector<TClassed> ours;
                try {
                    int block = 0;
                    const int length = book.FormulaHandler().GetHandler()->EncodeCellFormula(at.Text, buffer.data(),
                                                                               int(buffer.size()), block, at.Class);
                    ours = ClassedTokens(buffer.data(), length);
                } catch (const Exception&) {
                    ++refused;  // the kinds of text the encoder refuses: DecodedTextsEncodeAgain
                    continue;
                }
                ++formulas;
                if (at.Class == kClassArray) ++arrays;
                const std::string where = shortName + " " + WideToUtf8(sheet->GetName()) + "!" + place + " =" +
                                          WideToUtf8(at.Text);
                const std::vector<TClassed>& theirs = at.Theirs;
                bool paired = theirs.size() == ours.size();
                for (size_t i = 0; paired && i < theirs.size(); ++i)
                    paired = theirs[i].Base == ours[i].Base && theirs[i].Function == ours[i].Function;
                if (!paired) {
                    size_t k = 0;
                    while (k < std::size(kKnownUnpaired) && !kKnownUnpaired[k].Covers(at.Text, false, false)) ++k;
                    if (k < std::size(kKnownUnpaired)) ++unpaired[k];
                    else ADD_FAILURE() << "tokens do not pair: " << where;
                    continue;
                }
                bool all = true;
                for (size_t i = 0; i < theirs.size(); ++i) {
                    if (theirs[i].Class == ours[i].Class) continue;
                    all = false;
                    const std::string kind = TokenName(theirs[i]) + " " + ClassName(theirs[i].Class) + " written as " +
                                             ClassName(ours[i].Class);
                    const bool root = i + 1 == theirs.size();
                    size_t k = 0;
                    while (k < std::size(kKnownDifferences) &&
                           !kKnownDifferences[k].Covers(at.Text, at.Class == kClassArray, root))
                        ++k;
                    if (k == std::size(kKnownDifferences)) {
                        ADD_FAILURE() << kind << ", token " << i + 1 << ": " << where;
                        continue;
                    }
                    const std::string key = std::string(kKnownDifferences[k].Name) + ": " + kind;
                    if (differing[key]++ == 0) examples[key] = where;
                }
                if (all) ++same;
            }
        }
    }
    std::printf("%d formulas (%d array formulas) of %d BIFF8 workbooks the application wrote: %d with every class "
                "the application's; %d refused\n",
                formulas, arrays, books, same, refused);
    std::printf("classes still differing:\n");
    for (const auto& [kind, count] : differing)
        std::printf("  %s: %d tokens (%s)\n", kind.c_str(), count, examples[kind].c_str());
    std::printf("why:\n");
    for (const TKnownDifference& d : kKnownDifferences) std::printf("  %s: %s\n", d.Name, d.Reason);
    for (size_t k = 0; k < std::size(kKnownUnpaired); ++k)
        std::printf("tokens that do not pair, %s: %d formulas (%s)\n", kKnownUnpaired[k].Name, unpaired[k],
                    kKnownUnpaired[k].Reason);
    EXPECT_GT(formulas, 1500);
}

}  // namespace
}  // namespace xls
