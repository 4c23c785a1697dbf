#include "native/native_state.h"

#include "engine/workbook/tabrix.h"
#include "platform/exception.h"

namespace xls {

NativeState& State() {
    static NativeState state;
    return state;
}

TForm1& OpenForm() {
    TForm1* form = State().Form1.get();
    if (!form) throw Exception("No workbook is open.");
    return *form;
}

TTabrix2& OpenWorkbook() { return *OpenForm().XLSdll; }

}  // namespace xls
