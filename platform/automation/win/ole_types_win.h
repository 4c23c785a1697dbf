#pragma once
// On Windows the automation types, result codes and constants are the system's (oleaut32,
// ole32): variants, strings, argument blocks and interfaces cross into servers and out of
// them, so they must be the system's own. The names our code uses are brought into our
// namespace; result codes and constants are the system's macros and enumerations.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// Without the national-language and drawing functions, whose macros (GetNumberFormat,
// TextOut, ...) would rename members of our own.
#ifndef NONLS
#define NONLS
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <oleauto.h>

#include <cstdint>

// The calling convention of interface methods.
#define ORV2_COM_CALL STDMETHODCALLTYPE

namespace xls {

using ::BSTR;
using ::CLSID;
using ::DATE;
using ::DISPID;
using ::DISPPARAMS;
using ::EXCEPINFO;
using ::GUID;
using ::HRESULT;
using ::IDispatch;
using ::IID;
using ::IUnknown;
using ::LCID;
using ::OLECHAR;
using ::SCODE;
using ::ULONG;
using ::VARIANT;
using ::VARIANT_BOOL;
using ::VARIANTARG;
using ::VARTYPE;
using ::WORD;

// The array of names handed to GetIDsOfNames.
using DispatchNames = LPOLESTR*;

// The fixed English locale of a server's own conversions.
constexpr LCID LOCALE_EN_US = 0x0409;

}  // namespace xls
