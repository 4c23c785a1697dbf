#pragma once
// Members of the automation server's objects called by name, bound when the call is made
// (no type information), with the argument forms of the host interface. A failed call
// raises an Exception with the text the host's message box shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace xls {

using OleArgs = std::vector<Variant>;

// A property get; its result.
Variant OleGet(const Variant& object, std::u16string_view member, const OleArgs& args = {});
// A method whose result is used (with no arguments it is called as a method and a get).
Variant OleFunction(const Variant& object, std::u16string_view member, const OleArgs& args = {});
// A method whose result is not used.
void OleProcedure(const Variant& object, std::u16string_view member, const OleArgs& args = {});
// A property put; the last argument is the value (an object value is put by reference).
void OlePut(const Variant& object, std::u16string_view member, const OleArgs& args);

// A text variable for an argument passed by reference: a string of the runtime that lives
// as long as this holder.
class OleText {
public:
    explicit OleText(std::u16string_view text);
    ~OleText();
    OleText(const OleText&) = delete;
    OleText& operator=(const OleText&) = delete;
    Variant Ref() { return Variant::ByRef(VT_BSTR, &text_); }

private:
    BSTR text_;
};

// A variant variable for an argument passed by reference (the omitted value, an object).
class OleVariantRef {
public:
    explicit OleVariantRef(Variant value) : value_(std::move(value)) {}
    Variant Ref() { return Variant::ByRef(VT_VARIANT, static_cast<VARIANT*>(&value_)); }

private:
    Variant value_;
};

// A value converted as the host takes results: the system's variant conversion with the
// user's locale and no flags (an object gives its default value). A value that cannot be
// converted raises "Could not convert variant of type (%s) into type (%s)", one out of
// range "Overflow while converting variant of type (%s) into type (%s)".
std::u16string OleToText(const Variant& value);
double OleToDouble(const Variant& value);
int32_t OleToInt(const Variant& value);
bool OleToBool(const Variant& value);

}  // namespace xls
