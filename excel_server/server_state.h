#pragma once
// What the objects of one application instance share: its settings and its open
// workbooks. Objects handed out hold the workbook and name their sheet by its identity,
// so that one held across a close or a sheet deletion fails with a message instead of
// reaching freed memory.
#include <memory>
#include <string>
#include <vector>

#include "engine/workbook/book_calculation.h"
#include "engine/workbook/tabrix.h"

namespace xls::excel {

class ServerBook {
public:
    // Reads the workbook file; raises the engine's error when it cannot.
    explicit ServerBook(const std::u16string& fileName);

    // The engine of an open workbook; raises when the workbook was closed.
    TTabrix2& Engine();
    bool IsOpen() const { return engine_ != nullptr; }
    void Close() {
        calculation_.reset();
        engine_.reset();
    }
    // The values of the workbook's formulas; raises when the workbook was closed.
    TBookCalculation& Calculation();
    // Computes every formula, then writes the workbook to its file name.
    void Save();
    // The file name as it was opened (the name of the workbook is its last part).
    const std::u16string& FileName() const { return fileName_; }

    // The worksheet of that identity; raises when it is gone.
    TSheet& SheetById(int id);
    // The worksheet at a 1-based index; raises for an index outside the sheets.
    TSheet& SheetAt(int index);

private:
    std::unique_ptr<TTabrix2> engine_;
    std::unique_ptr<TBookCalculation> calculation_;
    std::u16string fileName_;
};

struct ServerState {
    bool Visible = false;
    bool DisplayAlerts = true;
    bool ScreenUpdating = true;
    std::vector<std::shared_ptr<ServerBook>> Books;

    // The workbook at a 1-based index; raises for an index outside the open workbooks.
    std::shared_ptr<ServerBook> BookAt(int index);
    // Closes every workbook without saving (Quit, Workbooks.Close).
    void CloseAll();
};

// Limits of what a host may ask for.
constexpr int kMaxSheets = 255;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

// Raises unless row and column (1-based) name a cell of a sheet.
void CheckCell(int row, int column);

}  // namespace xls::excel
