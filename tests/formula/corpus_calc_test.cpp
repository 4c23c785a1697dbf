// Formula cells of the corpus whose functions are all built in, evaluated by the
// calculator and compared with the results cached by the program that wrote each file.
// The test prints how many agree and every kind of difference with examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/model/cells.h"
#include "engine/model/sheet.h"
#include "engine/formula/worksheet_functions.h"
#include "engine/workbook/book_calculation.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

// A function the calculator leaves to OnFunction: the cell is not compared.
struct TNotBuiltIn {};

std::string Text(const TFormulaValue& v) {
    char buf[40];
    switch (v.Kind) {
        case fvkNumber: std::snprintf(buf, sizeof buf, "%.15g", v.Number); return buf;
        case fvkBoolean: return v.Flag ? "TRUE" : "FALSE";
        case fvkError: return WideToUtf8(ErrorNames[v.Flag < 8 ? v.Flag : 0]);
        case fvkString: return "\"" + WideToUtf8(v.String) + "\"";
        default: return "kind " + std::to_string(v.Kind);
    }
}

// The kind of difference between the cached and the computed value, or "" when they agree.
std::string Difference(const TFormulaValue& cached, const TFormulaValue& computed) {
    if (cached.Kind != computed.Kind) return "kind";
    switch (cached.Kind) {
        case fvkNumber: {
            const double d = std::fabs(cached.Number - computed.Number);
            if (d <= 1e-9 * std::max(1.0, std::fabs(cached.Number))) return "";
            return "number";
        }
        case fvkString: return cached.String == computed.String ? "" : "text";
        case fvkBoolean: return (cached.Flag != 0) == (computed.Flag != 0) ? "" : "boolean";
        case fvkError: return cached.Flag == computed.Flag ? "" : "error";
        default: return "kind";
    }
}

TEST(CorpusCalc, BuiltInFormulasAgreeWithTheirCachedResults) {
    ORV2_SKIP_WITHOUT_CORPUS();
    int compared = 0, agree = 0, notBuiltIn = 0, books = 0;
    std::map<std::string, int> kinds;
    std::map<std::string, std::vector<std::string>> examples;
    for (const std::string& file : testcommon::CorpusXlsFiles()) {
        TTabrix2 book;
        if (!testcommon::ReadBookFile(book, file).empty()) continue;
        ++books;
        book.OnFunction = [](TTabrix2*, const std::string&, const TFormulaValueArray&, TFormulaValue&,
                             TFunctionContext&) {
            throw TNotBuiltIn();
        };
        const std::string name = std::filesystem::path(file).filename().string();
        for (int s = 0; s < book.Sheets().Count(); ++s) {
            TSheet& sheet = *book.Sheets().GetItem(s);
            std::vector<std::pair<int, int>> cells;
            sheet.Cells().BeginIterate();
            for (TCell* c = sheet.Cells().Next(); c; c = sheet.Cells().Next()) {
                const uint8_t kind = c->GetCellType();
                if (kind >= ckNumberFormula && kind <= ckErrorFormula)
                    cells.push_back({int(c->CellKey & 0xFF), int(c->CellKey >> 8)});
            }
            for (auto [col, row] : cells) {
                TFormulaValue cached, computed;
                sheet.GetCellValue(col, row, cached);
                std::vector<TCellRef> chain;
                std::string kind;
                try {
                    sheet.CalcFormulaCell(col, row, computed, chain);
                    kind = Difference(cached, computed);
                } catch (const TNotBuiltIn&) {
                    ++notBuiltIn;
                    continue;
                } catch (const Exception& e) {
                    kind = "raised: " + e.Message().substr(0, 40);
                    if (kind.find("Unknown function") != std::string::npos) {
                        ++notBuiltIn;
                        continue;
                    }
                }
                ++compared;
                if (kind.empty()) {
                    ++agree;
                    continue;
                }
                ++kinds[kind];
                std::string formula;
                try {
                    formula = sheet.GetCellAsFormula(col, row);
                } catch (const Exception&) {
                }
                if (examples[kind].size() < 12)
                    examples[kind].push_back(name + " " + WideToUtf8(sheet.GetName()) + "!" + std::to_string(col) +
                                             ":" + std::to_string(row) + " =" + formula + " cached " +
                                             Text(cached) + " computed " + Text(computed));
            }
        }
    }
    std::printf("corpus calculation: %d books, %d formula cells compared, %d agree (%.1f%%), %d with other "
                "functions\n",
                books, compared, agree, compared ? 100.0 * agree / compared : 0.0, notBuiltIn);
    for (const auto& [kind, n] : kinds) {
        std::printf("  %s: %d\n", kind.c_str(), n);
        for (const std::string& e : examples[kind]) std::printf("    %s\n", e.c_str());
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GE(agree, compared * 99 / 100);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// Whether a formula's value can not be held to its cached result: the clock, chance,
// the machine, or another workbook.
bool Unrepeatable(const std::string& formula) {
    for (const char* word : {"NOW(", "TODAY(", "RAND(", "RANDBETWEEN(", "INFO(", "CELL(", "[", ".xls"})
        if (formula.find(word) != std::string::npos) return true;
    return false;
}

// Every formula cell of the corpus computed as the stand-in server computes it (the
// worksheet-function library plugged in), from a copy whose cached results are all
// overwritten first, so that no cached value can stand in for a computed one. Prints the
// share that equals the result each file holds, and the functions behind the rest.
TEST(CorpusCalc, TheServersCalculationGivesTheHeldResults) {
    ORV2_SKIP_WITHOUT_CORPUS();
    int compared = 0, agree = 0, macros = 0;
    std::map<std::string, int> reasons;
    std::map<std::string, std::vector<std::string>> examples;
    for (const std::string& file : testcommon::CorpusXlsFiles()) {
        TTabrix2 book;
        if (!testcommon::ReadBookFile(book, file).empty()) continue;
        book.OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args,
                             TFormulaValue& result, TFunctionContext& context) {
            ComputeWorksheetFunction(context, name, args, result);
        };
        const std::string name = std::filesystem::path(file).filename().string();
        struct TCellHeld {
            int Sheet, Col, Row;
            TFormulaValue Held;
        };
        std::vector<TCellHeld> cells;
        for (int s = 0; s < book.Sheets().Count(); ++s) {
            TSheet& sheet = *book.Sheets().GetItem(s);
            sheet.Cells().BeginIterate();
            for (TCell* c = sheet.Cells().Next(); c; c = sheet.Cells().Next()) {
                const uint8_t kind = c->GetCellType();
                if (kind < ckNumberFormula || kind > ckArrayFormula) continue;
                const int col = int(c->CellKey & 0xFF), row = int(c->CellKey >> 8);
                std::string formula;
                try {
                    formula = sheet.GetCellAsFormula(col, row);
                } catch (const Exception&) {
                    continue;
                }
                if (Unrepeatable(formula)) continue;
                // As if entered: a cell that can not be computed raises with the reason.
                static_cast<TFormulaCell*>(c)->Entered = 1;
                cells.push_back({s, col, row, {}});
                sheet.GetCellValue(col, row, cells.back().Held);
            }
        }
        // The results overwritten: an error no formula gives here.
        TFormulaValue mark;
        FVSetError(mark, 1);
        for (const TCellHeld& c : cells) book.Sheets().GetItem(c.Sheet)->StoreFormulaResult(c.Col, c.Row, mark);
        TBookCalculation calc(book);
        for (const TCellHeld& c : cells) {
            TSheet& sheet = *book.Sheets().GetItem(c.Sheet);
            TFormulaValue computed;
            std::string reason;
            try {
                calc.CellValue(c.Sheet, c.Col, c.Row, computed);
                reason = Difference(c.Held, computed);
                if (!reason.empty() && computed.Kind == fvkError && computed.Flag == 1 && c.Held.Kind != fvkError)
                    reason = "not computed";
            } catch (const Exception& e) {
                const std::string message = e.Message();
                // A function of the workbook's own macros (a name in mixed case) is no
                // worksheet function: nothing but the macro computes it.
                const std::string unknown = "Unknown function ";
                const std::string called = message.rfind(unknown, 0) == 0 ? message.substr(unknown.size()) : "";
                if (called != WideToUtf8(WideUpper(Utf8ToWide(called)))) {
                    ++macros;
                    continue;
                }
                reason = "raised: " + message.substr(0, 40);
                // "Unknown function NAME": the name is the reason.
                if (reason.rfind("raised: Unknown function ", 0) == 0) reason = reason.substr(0, reason.find('(') );
            }
            ++compared;
            if (reason.empty() || (c.Held.Kind == fvkError && c.Held.Flag == 1 && reason == "")) {
                ++agree;
                continue;
            }
            ++reasons[reason];
            if (examples[reason].size() < 8)
                examples[reason].push_back(name + " " + WideToUtf8(sheet.GetName()) + "!" + std::to_string(c.Col) +
                                           ":" + std::to_string(c.Row) + " =" + sheet.GetCellAsFormula(c.Col, c.Row) +
                                           " held " + Text(c.Held) + " computed " + Text(computed));
        }
    }
    std::printf("server calculation of the corpus: %d formula cells, %d equal the held result (%.1f%%); %d call "
                "functions of the workbook's macros\n",
                compared, agree, compared ? 100.0 * agree / compared : 0.0, macros);
    for (const auto& [reason, n] : reasons) {
        std::printf("  %s: %d\n", reason.c_str(), n);
        for (const std::string& e : examples[reason]) std::printf("    %s\n", e.c_str());
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GE(agree, compared * 995 / 1000);
}

}  // namespace
}  // namespace xls
