/*
 * Maps each result code declared for the automation runtime to a fixed English sentence and gives
 * the empty string for any other value. The switch cases are distinct constants, so each code has
 * exactly one text.
 */
#include "platform/automation/result_text.h"

namespace xls {

// The empty result is the only sign that the code is unknown; no generic fallback sentence is
// produced.
std::string KnownResultText(HRESULT hr) {
    switch (hr) {
        case S_OK: return "The operation completed successfully.";
        case E_NOTIMPL: return "Not implemented.";
        case E_NOINTERFACE: return "No such interface supported.";
        case E_POINTER: return "Invalid pointer.";
        case E_FAIL: return "Unspecified error.";
        case E_UNEXPECTED: return "Catastrophic failure.";
        case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation.";
        case E_INVALIDARG: return "The parameter is incorrect.";
        case DISP_E_UNKNOWNINTERFACE: return "Unknown interface.";
        case DISP_E_MEMBERNOTFOUND: return "Member not found.";
        case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
        case DISP_E_TYPEMISMATCH: return "Type mismatch.";
        case DISP_E_UNKNOWNNAME: return "Unknown name.";
        case DISP_E_NONAMEDARGS: return "No named arguments.";
        case DISP_E_BADVARTYPE: return "Bad variable type.";
        case DISP_E_EXCEPTION: return "Exception occurred.";
        case DISP_E_OVERFLOW: return "Out of present range.";
        case DISP_E_BADINDEX: return "Invalid index.";
        case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
        case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional.";
        case REGDB_E_CLASSNOTREG: return "Class not registered.";
        case CLASS_E_NOAGGREGATION: return "Class does not support aggregation.";
        case CO_E_CLASSSTRING: return "Invalid class string.";
        // The CO_E_ texts describe loading a server module and finding its entry point for
        // creating objects.
        case CO_E_DLLNOTFOUND: return "The server module could not be loaded.";
        case CO_E_ERRORINDLL: return "The server module has no entry point for creating objects.";
        case CO_E_NOTINITIALIZED: return "CoInitialize has not been called.";
        case RPC_E_CHANGED_MODE: return "Cannot change thread mode after it is set.";
        // Unlisted codes, including success codes such as S_FALSE, reach this case.
        default: return "";
    }
}

}  // namespace xls
