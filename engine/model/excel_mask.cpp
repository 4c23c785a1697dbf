/*
 * Checks the length of a number-format text and splits it into sections at each semicolon that
 * lies outside double quotes.
 */
#include "engine/model/excel_mask.h"

#include "platform/exception.h"

namespace xls {

void TExcelMask::SetMask(const std::string& mask) {
    if (mask.size() > 255) throw Exception("Format string more than 255 characthers");
    mask_ = mask;
    sections_.assign(1, std::string());
    bool quoted = false;
    for (char c : mask_) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            // When four sections already exist, this semicolon and the rest of the text are
            // dropped.
            if (sections_.size() == 4) break;
            sections_.emplace_back();
            continue;
        }
        sections_.back() += c;
    }
}

}  // namespace xls
