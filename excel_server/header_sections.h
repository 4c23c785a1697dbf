#pragma once
// The left, centre and right sections of a page header or footer text ("&Lleft&Ccentre
// &Rright"); the other codes of the text stay in their section.
#include <string>

namespace xls::excel {

constexpr size_t kMaxHeaderLength = 255;

struct HeaderSections {
    std::u16string Part[3];  // left, centre, right
};

// Text before any section code belongs to the centre, as the application shows it.
HeaderSections SplitHeader(const std::u16string& text);
// The sections that are not empty, each after its code.
std::u16string JoinHeader(const HeaderSections& sections);

}  // namespace xls::excel
