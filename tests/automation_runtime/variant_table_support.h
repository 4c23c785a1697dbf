#pragma once
// Variants written and read in the form of the conversion table: "EMPTY", "I4:5",
// "R8:1.5", "BSTR:a\u010D", "BOOL:-1", "ERROR:0x80020004", "DISPATCH:<value>",
// "BYREF_I4:7", "BYREF_VARIANT:<value>", and results "ok <value>" or "hr 0x........".
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/dispatch_object.h"
#include "platform/automation/variant.h"

namespace xls::testing {

std::string Describe(const VARIANT& value);
std::string ResultOf(HRESULT hr, const VARIANT& value);

// A source of the table with the storage its references point at.
struct TableSource {
    Variant value;
    std::vector<std::shared_ptr<void>> keep;
};
TableSource ParseSource(const std::string& text);

// An object whose default value is fixed, or whose default value fails with a code.
class ValueObject : public DispatchObject {
public:
    ValueObject(Variant value, HRESULT failure) : value_(std::move(value)), failure_(failure) {}

protected:
    std::span<const Member> Members() const override;
    Variant Call(DISPID id, const DispatchArgs& args) override;

private:
    Variant value_;
    HRESULT failure_;
};

}  // namespace xls::testing
