#pragma once
// The state of the loaded library: the open workbook.
#include <cstdint>
#include <memory>

#include "host/close_action.h"

namespace xls {

class TTabrix2;

// The hidden form of the open workbook: it is never shown and exists to own the engine
// instance XLSdll, made with the form's stored settings.
class TForm1 {
public:
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The form's close handler: closing the form frees it.
    void FormClose(TCloseAction& action) { action = caFree; }

    std::unique_ptr<TTabrix2> XLSdll;
};

struct NativeState {
    std::unique_ptr<TForm1> Form1;  // the open workbook, or none
};

// The one instance of this library (made on first use, inline since every call looks at it).
inline NativeState& State() {
    static NativeState state;
    return state;
}

[[noreturn]] void RaiseNoWorkbook();

// The open workbook's form; raises "No workbook is open." when there is none.
inline TForm1& OpenForm() {
    TForm1* form = State().Form1.get();
    if (!form) RaiseNoWorkbook();
    return *form;
}
// The open workbook's engine.
inline TTabrix2& OpenWorkbook() { return *OpenForm().XLSdll; }

}  // namespace xls
