#pragma once
// The streams of the blank workbook, each assembled from its structures.
#include <cstdint>
#include <vector>

namespace xls::blank {

// BIFF8 records of the workbook globals and of the one empty sheet.
std::vector<uint8_t> WorkbookStream();
// "\1CompObj": the class of the document and its clipboard format.
std::vector<uint8_t> CompObjStream();
// "\1Ole": a plain embedding header.
std::vector<uint8_t> OleStream();
// "\5SummaryInformation": code page, revision, four zero times and a white thumbnail.
std::vector<uint8_t> SummaryInformationStream();
// "\5DocumentSummaryInformation": the code page in both of its property sets.
std::vector<uint8_t> DocumentSummaryInformationStream();

}  // namespace xls::blank
