/*
 * Serves late binding: DispatchObject answers IUnknown and IDispatch for a derived class that
 * lists its members and answers Call, and DispatchArgs presents one call's argument block first to
 * last. Invoke validates the block and every variant type, finds the member and refuses a call
 * kind the member lacks. It then builds DispatchArgs and runs Call inside a try that turns every
 * exception into a result code, mapping a DispatchError's argument position back to an rgvarg
 * index for argErr. A module-wide atomic counter tracks the objects alive between construction and
 * destruction.
 */
#include "platform/automation/dispatch_object.h"

#include <exception>
#include <new>

#include "platform/automation/bstr.h"
#include "platform/automation/variant_conversion.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {
namespace {

// Any flag outside these four makes Invoke return E_INVALIDARG.
constexpr WORD kKnownFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;

// Shared by all DispatchObject instances of the module; atomic so that increments and decrements
// from different threads are not lost.
std::atomic<long> g_liveObjects{0};

// An argument counts as omitted when it is VT_ERROR holding DISP_E_PARAMNOTFOUND, either directly,
// through a VT_ERROR reference, or behind one VT_VARIANT reference; a VT_VARIANT reference with a
// null target is examined as itself, so it is not omitted.
bool IsOmitted(const VARIANT& v) {
    const VARIANT* value = &v;
    if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) value = v.pvarVal;
    if (value->vt == VT_ERROR) return value->scode == DISP_E_PARAMNOTFOUND;
    if (value->vt == (VT_ERROR | VT_BYREF)) return value->pscode && *value->pscode == DISP_E_PARAMNOTFOUND;
    return false;
}

// VariantCopyInd yields the value itself even for a by-reference argument; a failed copy is
// reported against the argument's position.
Variant ReadThrough(const VARIANT& v, int argument) {
    Variant value;
    HRESULT hr = VariantCopyInd(&value, &v);
    if (FAILED(hr)) throw DispatchError{hr, argument};
    return value;
}

// Does nothing without an info block; the strings allocated here belong to the caller, who frees
// them with ClearExcepInfo.
void FillException(EXCEPINFO* info, const std::u16string& source, const std::u16string& description,
                   SCODE code = E_FAIL) {
    if (!info) return;
    *info = EXCEPINFO{};
    info->scode = code;
    info->bstrSource = SysAllocStringLen(source.data(), static_cast<unsigned>(source.size()));
    info->bstrDescription = SysAllocStringLen(description.data(), static_cast<unsigned>(description.size()));
}

// The kind of a call as the member's kinds count it: a put by reference is a put.
WORD AskedKind(WORD flags) {
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? DISPATCH_PROPERTYPUT : flags;
}

// Used only in the refusal message; because AskedKind folds the two puts together,
// DISPATCH_METHOD|DISPATCH_PROPERTYGET (3) falls to the default text.
const char* KindText(WORD asked) {
    switch (asked) {
        case DISPATCH_METHOD: return "a method";
        case DISPATCH_PROPERTYGET: return "a property get";
        case DISPATCH_PROPERTYPUT: return "a property put";
        default: return "a method or property get";
    }
}

}  // namespace

DispatchArgs::DispatchArgs(WORD flags, const DISPPARAMS& params) : params_(params) {
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    for (unsigned i = 0; i < params.cNamedArgs; ++i) {
        // A named argument is refused unless the call is a put, its id is DISPID_PROPERTYPUT and
        // no put value has been seen yet, so a duplicate fails too. Named arguments lead rgvarg,
        // so rgvarg[i] is the i-th named one.
        if (!put || params.rgdispidNamedArgs[i] != DISPID_PROPERTYPUT || put_) throw DispatchError{DISP_E_NONAMEDARGS};
        put_ = &params.rgvarg[i];
    }
    // A put without a named value fails even when positional arguments are present.
    if (put && !put_) throw DispatchError{DISP_E_PARAMNOTOPTIONAL};
    // Invoke has already checked that cNamedArgs <= cArgs, so this cannot wrap: with cArgs 3 and
    // one named argument, count_ is 2.
    count_ = params.cArgs - params.cNamedArgs;
}

// Positional arguments sit after the named ones in rgvarg, so with cArgs 3 and the put at
// rgvarg[0], Raw(0) is rgvarg[2] and Raw(1) is rgvarg[1].
const VARIANT& DispatchArgs::Raw(unsigned i) const { return params_.rgvarg[params_.cArgs - 1 - i]; }

// Pointer difference from rgvarg; meaningful only when put_ is set.
unsigned DispatchArgs::PutIndex() const { return static_cast<unsigned>(put_ - params_.rgvarg); }

void DispatchArgs::ExpectCount(unsigned low, unsigned high) const {
    if (count_ < low || count_ > high) throw DispatchError{DISP_E_BADPARAMCOUNT};
}

// An index past Count() reads as absent rather than raising, so optional trailing arguments can be
// tested.
bool DispatchArgs::Has(unsigned i) const { return i < count_ && !IsOmitted(Raw(i)); }

Variant DispatchArgs::Value(unsigned i) const {
    if (!Has(i)) throw DispatchError{DISP_E_PARAMNOTOPTIONAL, static_cast<int>(i)};
    return ReadThrough(Raw(i), static_cast<int>(i));
}

// Converts with LOCALE_EN_US whatever lcid the caller passed, since Invoke ignores that lcid.
Variant DispatchArgs::Convert(const VARIANT& value, VARTYPE vt, int argument) {
    Variant result;
    HRESULT hr = VariantChangeTypeEx(&result, &value, LOCALE_EN_US, 0, vt);
    if (FAILED(hr)) throw DispatchError{hr, argument};
    return result;
}

// Each typed reader converts a temporary copy, and the Variant temporaries free any string or
// reference when the expression ends.
int32_t DispatchArgs::Int(unsigned i) const { return Convert(Value(i), VT_I4, i).lVal; }
double DispatchArgs::Double(unsigned i) const { return Convert(Value(i), VT_R8, i).dblVal; }
bool DispatchArgs::Bool(unsigned i) const { return Convert(Value(i), VT_BOOL, i).boolVal != 0; }
std::u16string DispatchArgs::Text(unsigned i) const { return BstrText(Convert(Value(i), VT_BSTR, i).bstrVal); }

IDispatch* DispatchArgs::Object(unsigned i) const {
    if (!Has(i)) throw DispatchError{DISP_E_PARAMNOTOPTIONAL, static_cast<int>(i)};
    const VARIANT& v = Raw(i);
    // Unlike Value, the object is read straight from the raw argument, through at most one
    // VT_VARIANT reference, and no reference is added.
    const VARIANT* value = v.vt == (VT_VARIANT | VT_BYREF) ? v.pvarVal : &v;
    IDispatch* object = nullptr;
    if (value->vt == VT_DISPATCH) object = value->pdispVal;
    else if (value->vt == (VT_DISPATCH | VT_BYREF) && value->ppdispVal) object = *value->ppdispVal;
    // A null object, or any type other than an object or an object reference, is a type mismatch.
    if (!object) throw DispatchError{DISP_E_TYPEMISMATCH, static_cast<int>(i)};
    return object;
}

// The put value is reported under its own index in rgvarg, translated to the position
// that DispatchError counts from the first argument.
Variant DispatchArgs::PutValue() const {
    // With cArgs 3 and the put at rgvarg[0], argument is 2; Invoke maps it back to argErr 0, the
    // put's own rgvarg index.
    int argument = static_cast<int>(params_.cArgs - 1 - PutIndex());
    if (IsOmitted(*put_)) throw DispatchError{DISP_E_PARAMNOTOPTIONAL, argument};
    return ReadThrough(*put_, argument);
}
// The put readers pass the same position to Convert, so a failed conversion also reports the put's
// rgvarg index.
int32_t DispatchArgs::PutInt() const { return Convert(PutValue(), VT_I4, params_.cArgs - 1 - PutIndex()).lVal; }
double DispatchArgs::PutDouble() const { return Convert(PutValue(), VT_R8, params_.cArgs - 1 - PutIndex()).dblVal; }
bool DispatchArgs::PutBool() const { return Convert(PutValue(), VT_BOOL, params_.cArgs - 1 - PutIndex()).boolVal != 0; }
std::u16string DispatchArgs::PutText() const {
    return BstrText(Convert(PutValue(), VT_BSTR, params_.cArgs - 1 - PutIndex()).bstrVal);
}

// Counted in the constructor and destructor, so every living derived object is included regardless
// of its reference count.
DispatchObject::DispatchObject() { ++g_liveObjects; }

DispatchObject::~DispatchObject() { --g_liveObjects; }

long DispatchObject::LiveObjects() { return g_liveObjects; }

HRESULT ORV2_COM_CALL DispatchObject::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    // Both interface ids return the same pointer, since IDispatch derives from IUnknown.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 1, so a new object already belongs to its creator without an extra AddRef.
ULONG ORV2_COM_CALL DispatchObject::AddRef() { return ++references_; }

ULONG ORV2_COM_CALL DispatchObject::Release() {
    ULONG left = --references_;
    // Returns the local copy, because the member is gone once the object is deleted.
    if (left == 0) delete this;
    return left;
}

HRESULT ORV2_COM_CALL DispatchObject::GetIDsOfNames(const IID& iid, DispatchNames names, unsigned count, LCID,
                                                    DISPID* ids) {
    // Any interface id other than IID_NULL is refused before a name is looked at.
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every id starts as DISPID_UNKNOWN, so names left unresolved read as unknown however the
    // lookup ends.
    for (unsigned i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (const Member& member : Members()) {
        // The first member whose name matches, ignoring letter case, wins.
        if (WideSameText(member.name, reinterpret_cast<const char16_t*>(names[0]))) {
            ids[0] = member.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // members take no named parameters
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT ORV2_COM_CALL DispatchObject::Invoke(DISPID member, const IID& iid, LCID, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excepInfo, unsigned* argErr) {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!params || flags == 0 || (flags & ~kKnownFlags)) return E_INVALIDARG;
    // These checks guarantee what DispatchArgs relies on: cNamedArgs <= cArgs, and non-null arrays
    // whenever their counts are nonzero.
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    for (unsigned i = 0; i < params->cArgs; ++i) {
        // Every variant is checked before the member runs, and a by-reference variant with a null
        // target is refused, so the readers never follow a null reference; argErr gets the raw
        // rgvarg index.
        if (!IsKnownVarType(params->rgvarg[i].vt) || ((params->rgvarg[i].vt & VT_BYREF) && !params->rgvarg[i].byref)) {
            if (argErr) *argErr = i;
            return DISP_E_BADVARTYPE;
        }
    }
    const Member* called = nullptr;
    // The first member with this id wins; later duplicates are never called.
    for (const Member& m : Members())
        if (m.id == member && !called) called = &m;
    if (!called) return DISP_E_MEMBERNOTFOUND;
    const WORD asked = AskedKind(flags);
    // With flags 3 (method plus get), asked stays 3, so a member that has either kind passes.
    if ((asked & called->kinds) == 0) {
        if (!excepInfo) return DISP_E_MEMBERNOTFOUND;
        try {
            const std::string text =
                Format("%s cannot be called as %s", WideToUtf8(called->name).c_str(), KindText(asked));
            FillException(excepInfo, Source(), Utf8ToWide(text), DISP_E_MEMBERNOTFOUND);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return DISP_E_EXCEPTION;
    }

    try {
        // Built inside the try, so its DispatchError for bad named arguments also becomes a result
        // code.
        DispatchArgs args(flags, *params);
        Variant value = Call(member, args);
        if (result) {
            // The old contents of result are released before being overwritten, so the caller must
            // pass an initialised variant.
            VariantClear(result);
            *result = value.Detach();
        }
        return S_OK;
    } catch (const DispatchError& e) {
        // The position is counted from the first argument, so it is turned back into an rgvarg
        // index: position 0 with cArgs 3 gives argErr 2. A negative or out-of-range position
        // leaves argErr untouched.
        if (argErr && e.argument >= 0 && static_cast<unsigned>(e.argument) < params->cArgs)
            *argErr = params->cArgs - 1 - e.argument;
        return e.code;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        try {
            // With a null excepInfo nothing is filled, but DISP_E_EXCEPTION is still returned.
            FillException(excepInfo, Source(), Utf8ToWide(e.what()));
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        // Anything that is not a std::exception has no message to report.
        return E_UNEXPECTED;
    }
}

}  // namespace xls
