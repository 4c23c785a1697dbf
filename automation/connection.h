#pragma once
// The connection of the library: the hidden form that holds the application object of
// the automation server's instance and the name of the workbook file opened in it. Every
// export builds its chain of calls afresh from the application object; no other object of
// the server is kept between calls.
#include <memory>
#include <string>
#include <string_view>

#include "host/close_action.h"
#include "platform/automation/variant.h"

namespace xls {

class TForm1 {
public:
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The form's close handler: closing the form frees it.
    void FormClose(TCloseAction& action) { action = caFree; }

    Variant ExcelApp;      // the application object, once created
    std::string FileName;  // the workbook file as the host named it (its ANSI text)

private:
    bool comInitialised_;  // whether this form's initialisation of automation is to be ended
};

// The current connection, or none.
std::unique_ptr<TForm1>& Form1();

// The application object of the connection; raises "No workbook is open." when there is
// none. Called at the first call on the server, so that an export that ends before it
// behaves alike with and without a connection.
const Variant& ExcelApp();

// The open workbook: item 1 of the application's workbooks.
Variant OpenWorkbook();
// The workbook's sheet collection (a method without arguments).
Variant SheetCollection();
// The number of the workbook's sheets.
int32_t SheetCount();
// The sheet of a number the host gave (passed by reference to that number).
Variant SheetOf(int32_t& sheet);
// The sheet of an index the export computed itself (passed by value).
Variant SheetAt(int32_t index);
// The cell of a sheet: row first, both passed by reference.
Variant CellOf(int32_t& sheet, int32_t& row, int32_t& column);
// Adds a worksheet after the last sheet, whose index (the number of sheets, just read)
// is passed by reference.
void AddSheetAfter(int32_t& last);


}  // namespace xls
