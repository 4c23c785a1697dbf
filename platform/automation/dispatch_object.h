#pragma once
// The server side of late binding: a base class for objects that publish members by name,
// and the arguments of one call as the member sees them (first to last, by-reference
// values read through, the value of a put apart).
#include <atomic>
#include <span>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace xls {

// Raised by a member to have Invoke return a result code; for a refused argument, its
// position (first = 0) becomes the argument index that Invoke reports.
struct DispatchError {
    HRESULT code;
    int argument = -1;
};

class DispatchArgs {
public:
    // Checks the argument block: only the value of a put may be named. Raises DispatchError.
    DispatchArgs(WORD flags, const DISPPARAMS& params);

    bool IsPut() const { return put_ != nullptr; }
    // Number of positional arguments, omitted ones included.
    unsigned Count() const { return count_; }
    // Raises DISP_E_BADPARAMCOUNT unless low <= Count() <= high.
    void ExpectCount(unsigned low, unsigned high) const;
    // Whether argument i is there and not the omitted value.
    bool Has(unsigned i) const;
    // The value of argument i (read through a reference); DISP_E_PARAMNOTOPTIONAL when it is
    // missing or omitted.
    Variant Value(unsigned i) const;
    // Argument i converted (fixed English rules); the conversion's error names the argument.
    int32_t Int(unsigned i) const;
    double Double(unsigned i) const;
    bool Bool(unsigned i) const;
    std::u16string Text(unsigned i) const;
    // The object of argument i, borrowed; DISP_E_TYPEMISMATCH when it holds none.
    IDispatch* Object(unsigned i) const;

    // The value of a put, read through a reference.
    Variant PutValue() const;
    int32_t PutInt() const;
    double PutDouble() const;
    bool PutBool() const;
    std::u16string PutText() const;

    // Converts a value with the fixed English rules; argument names the position for the error.
    static Variant Convert(const VARIANT& value, VARTYPE vt, int argument);

private:
    const VARIANT& Raw(unsigned i) const;
    unsigned PutIndex() const;

    const DISPPARAMS& params_;
    unsigned count_ = 0;
    const VARIANT* put_ = nullptr;
};

// A reference-counted object published through IDispatch. A derived class lists its
// members with the call kinds each carries out, and answers calls; Invoke turns every C++
// exception into a result code, so none crosses it: DispatchError into its code, Exception
// (and other std::exception) into DISP_E_EXCEPTION with the message as description,
// std::bad_alloc into E_OUTOFMEMORY.
//
// A call of a kind the member does not carry out (a put on a property that is only read, a
// method call on a property, a get of a method) is refused before the member runs: with
// exception information, DISP_E_EXCEPTION whose code is DISP_E_MEMBERNOTFOUND and whose
// description names the member and the kind; without, DISP_E_MEMBERNOTFOUND.
class DispatchObject : public IDispatch {
public:
    // Call kinds of a member, the DISPATCH_ flags it answers. A method called for its
    // result (DISPATCH_METHOD with DISPATCH_PROPERTYGET, as script hosts call) is a get
    // where the member has no method; a put by reference is a put.
    static constexpr WORD kMethod = DISPATCH_METHOD;
    static constexpr WORD kGet = DISPATCH_PROPERTYGET;
    static constexpr WORD kPut = DISPATCH_PROPERTYPUT;

    struct Member {
        const char16_t* name;
        DISPID id;
        WORD kinds;
    };

    HRESULT ORV2_COM_CALL QueryInterface(const IID& iid, void** object) override;
    ULONG ORV2_COM_CALL AddRef() override;
    ULONG ORV2_COM_CALL Release() override;
#ifdef _WIN32
    // No type information: callers bind by name (win/dispatch_type_info_win.cpp).
    HRESULT ORV2_COM_CALL GetTypeInfoCount(UINT* count) override;
    HRESULT ORV2_COM_CALL GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
#endif
    HRESULT ORV2_COM_CALL GetIDsOfNames(const IID& iid, DispatchNames names, unsigned count, LCID lcid,
                                        DISPID* ids) override;
    HRESULT ORV2_COM_CALL Invoke(DISPID member, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* excepInfo, unsigned* argErr) final;

    // The objects of this module alive now: a server module may be unloaded at none.
    static long LiveObjects();

protected:
    DispatchObject();
    virtual ~DispatchObject();
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    virtual std::span<const Member> Members() const = 0;
    // Answers a call of member id (one of Members()) of a kind it carries out; the result
    // is returned to a caller that asked for one.
    virtual Variant Call(DISPID id, const DispatchArgs& args) = 0;
    // The source named in the exception information.
    virtual std::u16string Source() const { return u""; }

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace xls
