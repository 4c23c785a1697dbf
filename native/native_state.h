#pragma once
// The state of one loaded library: the message language and the open workbook.
#include <cstdint>
#include <memory>

namespace xls {

// The hidden form of the open workbook. It owns the engine instance XLSdll (a TTabrix2
// made with the form's stored settings) once the engine exists; until then no workbook
// can be opened and this type has nothing to hold.
struct TForm1 {};

struct NativeState {
    int32_t Language = 0;          // 0 Croatian (the value at load), 1 English
    std::unique_ptr<TForm1> Form1;  // the open workbook, or none
};

// The one instance of this library.
NativeState& State();

// The open workbook's form; raises "No workbook is open." when there is none.
TForm1& OpenForm();

}  // namespace xls
