#pragma once
// The check a number-format text passes before a cell format takes it.
#include <string>
#include <vector>

namespace xls {

class TExcelMask {
public:
    // Raises "Format string more than 255 characthers" for a text of 256 bytes or more
    // (the ANSI bytes of the format); any shorter text is accepted.
    void SetMask(const std::string& mask);
    // The text split at the ";" outside quotes, at most four sections.
    const std::vector<std::string>& Sections() const { return sections_; }

private:
    std::string mask_;
    std::vector<std::string> sections_;
};

}  // namespace xls
