// Every formula text the decoder gives for a formula cell of a BIFF8 file of the corpus
// encodes again into a cell formula of that workbook, but for a short list of kinds of
// text that the encoder knowingly does not take.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/formula/function_table.h"
#include "engine/formula/ptg.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

// A kind of decoded text the encoder refuses, and how to tell it from the message.
struct TKnownRefusal {
    const char* Name;
    const char* Reason;
    bool (*Covers)(const std::u16string& text, const std::string& message);
};

// The function name of an "Invalid function name NAME" message, or "".
std::string RefusedFunction(const std::string& message) {
    const std::string mark = "Invalid function name ";
    const size_t at = message.find(mark);
    return at == std::string::npos ? "" : message.substr(at + mark.size());
}

const TKnownRefusal kKnownRefusals[] = {
    {"function outside the function table",
     "a function of an add-in or of a later file version (EOMONTH, IFERROR, NETWORKDAYS), which the file "
     "calls through an external name; the encoder writes only the functions of the table",
     [](const std::u16string&, const std::string& message) {
         const std::string name = RefusedFunction(message);
         return !name.empty() && FindExcelFunction(Utf8ToWide(name)) < 0;
     }},
    {"range between names",
     "a range operator between two defined names or references the tokenizer does not take as an area "
     "(Start:End)",
     [](const std::u16string& text, const std::string& message) {
         return message.find("Unknown name") != std::string::npos && text.find(u':') != std::u16string::npos;
     }},
    {"token the decoder does not know",
     "the decoder shows a token it does not know as \"Unknown ptg[id]\"; there is no formula to encode",
     [](const std::u16string& text, const std::string&) {
         return text.find(u"Unknown ptg[") != std::u16string::npos;
     }},
};

TEST(CorpusFormulas, DecodedTextsEncodeAgain) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = testcommon::CorpusXlsFiles();
    ASSERT_GT(files.size(), 100u);
    int cells = 0, encoded = 0, books = 0;
    std::vector<int> known(std::size(kKnownRefusals));
    std::map<std::string, int> outsideTable;
    std::vector<uint8_t> buffer(size_t(MaxCellFormulaTokens(xvExcel97)));
    for (const std::string& file : files) {
        TTabrix2 book;
        if (!testcommon::ReadBookFile(book, file).empty()) continue;
        if (book.GetVersion() != xvExcel97) continue;
        ++books;
        book.ShowFormulas = true;
        const std::string shortName = fs::path(file).filename().string();
        for (int s = 0; s < book.Sheets().Count(); ++s) {
            TSheet* sheet = book.Sheets().GetItem(s);
            std::vector<std::pair<int, int>> places;
            sheet->Cells().BeginIterate();
            while (TCell* cell = sheet->Cells().Next()) {
                const uint8_t kind = cell->GetCellType();
                if (kind >= ckNumberFormula && kind <= ckArrayFormula)
                    places.push_back({int(cell->CellKey & 0xFF), int(cell->CellKey >> 8)});
            }
            for (const auto& [col, row] : places) {
                std::u16string text;
                try {
                    text = sheet->GetCellAsString(col, row);
                } catch (const Exception&) {
                    continue;  // a formula the decoder refuses has no text to write back
                }
                ++cells;
                std::string message;
                try {
                    int block = 0;
                    book.FormulaHandler().EncodeCellFormula(text, buffer.data(), int(buffer.size()), block);
                    ++encoded;
                    continue;
                } catch (const Exception& e) {
                    message = e.Message();
                }
                // The message names the formula on a line of its own: keep what follows it.
                const size_t cr = message.find("\r\n");
                const std::string reason = cr == std::string::npos ? message : message.substr(cr + 2);
                bool covered = false;
                for (size_t k = 0; k < std::size(kKnownRefusals) && !covered; ++k)
                    if (kKnownRefusals[k].Covers(text, reason)) {
                        covered = true;
                        ++known[k];
                        if (k == 0) ++outsideTable[RefusedFunction(reason)];
                    }
                if (!covered)
                    ADD_FAILURE() << shortName << " " << WideToUtf8(sheet->GetName()) << " col " << col << " row "
                                  << row << "\n  text:    " << WideToUtf8(text) << "\n  refused: " << reason;
            }
        }
    }
    std::printf("%d of %d decoded formulas of %d BIFF8 workbooks encode again\n", encoded, cells, books);
    for (size_t k = 0; k < std::size(kKnownRefusals); ++k)
        std::printf("refused as \"%s\": %d cells (%s)\n", kKnownRefusals[k].Name, known[k], kKnownRefusals[k].Reason);
    std::printf("functions outside the table: %zu:", outsideTable.size());
    for (const auto& [name, count] : outsideTable) std::printf(" %s %d", name.c_str(), count);
    std::printf("\n");
    EXPECT_GT(cells, 2000);
}

}  // namespace
}  // namespace xls
