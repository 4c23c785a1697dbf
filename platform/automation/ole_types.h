#pragma once
// The value types of our automation runtime: result codes, class identifiers, variants,
// strings, argument blocks and exception information, with the semantics that late-bound
// callers and servers rely on. One header for client and server modules, so that both
// sides agree on every layout. On Windows the system's own types take their place
// (win/ole_types_win.h), under the same names.
#ifdef _WIN32
#include "platform/automation/win/ole_types_win.h"
#else
#include <cstdint>

// The calling convention of interface methods: the system's on Windows, none here.
#define ORV2_COM_CALL

namespace xls {

using HRESULT = int32_t;
using SCODE = int32_t;
using ULONG = uint32_t;
using WORD = uint16_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DISPID = int32_t;
using LCID = uint32_t;
using DATE = double;
// A string: UTF-16 characters, NUL-terminated, with its byte length stored in the four
// bytes before the first character. Made and freed only by the Sys* functions.
using BSTR = char16_t*;
// A character of a name handed to GetIDsOfNames, and the array of those names.
using OLECHAR = char16_t;
using DispatchNames = const char16_t* const*;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT Code(uint32_t value) { return static_cast<HRESULT>(value); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Code(0x80004001);
constexpr HRESULT E_NOINTERFACE = Code(0x80004002);
constexpr HRESULT E_POINTER = Code(0x80004003);
constexpr HRESULT E_FAIL = Code(0x80004005);
constexpr HRESULT E_UNEXPECTED = Code(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000E);
constexpr HRESULT E_INVALIDARG = Code(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = Code(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = Code(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = Code(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = Code(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = Code(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = Code(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = Code(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = Code(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = Code(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = Code(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = Code(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = Code(0x8002000F);
constexpr HRESULT REGDB_E_CLASSNOTREG = Code(0x80040154);
constexpr HRESULT CLASS_E_NOAGGREGATION = Code(0x80040110);
constexpr HRESULT CO_E_CLASSSTRING = Code(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = Code(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = Code(0x800401F9);
constexpr HRESULT CO_E_NOTINITIALIZED = Code(0x800401F0);
constexpr HRESULT RPC_E_CHANGED_MODE = Code(0x80010106);

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Locales a caller names: the user's (our settings in force), and two fixed ones.
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_EN_US = 0x0409;
constexpr LCID LOCALE_HR_HR = 0x041A;

// Invoke kinds.
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Context flags of CoCreateInstance.
constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
constexpr uint32_t CLSCTX_LOCAL_SERVER = 4;

// The threading model that CoInitializeEx asks for.
constexpr uint32_t COINIT_APARTMENTTHREADED = 2;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct IDispatch;
struct IUnknown;

struct VARIANT {
    VARTYPE vt;
    WORD reserved1;
    WORD reserved2;
    WORD reserved3;
    union {
        int16_t iVal;
        int32_t lVal;
        double dblVal;
        DATE date;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        SCODE scode;
        VARIANT_BOOL boolVal;
        int16_t* piVal;
        int32_t* plVal;
        double* pdblVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        IUnknown** ppunkVal;
        SCODE* pscode;
        VARIANT_BOOL* pboolVal;
        VARIANT* pvarVal;
        void* byref;  // the target of any by-reference variant
        uint64_t raw;
    };
};
using VARIANTARG = VARIANT;

// The arguments of one Invoke: rgvarg holds them last first; the named ones (only the
// value of a put, under DISPID_PROPERTYPUT) come first in rgvarg.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    unsigned cArgs;
    unsigned cNamedArgs;
};

// What a server reports with DISP_E_EXCEPTION. The caller frees the strings.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    SCODE scode;
};

}  // namespace xls
#endif
