#pragma once
// Record ids of the records the workbook model reads and writes itself.
#include <cstdint>

namespace xls {

constexpr uint16_t BIFFRECID_BOF = 0x0809;
constexpr uint16_t BIFFRECID_EOF = 0x000A;
constexpr uint16_t BIFFRECID_CONTINUE = 0x003C;
constexpr uint16_t BIFFRECID_FONT = 0x0031;
constexpr uint16_t BIFFRECID_FONT_BIFF3 = 0x0231;
constexpr uint16_t BIFFRECID_FORMAT = 0x041E;
constexpr uint16_t BIFFRECID_FORMAT_BIFF2 = 0x001E;
constexpr uint16_t BIFFRECID_XF = 0x00E0;
constexpr uint16_t BIFFRECID_XF_BIFF3 = 0x0243;
constexpr uint16_t BIFFRECID_XF_BIFF4 = 0x0443;
constexpr uint16_t BIFFRECID_PALETTE = 0x0092;
constexpr uint16_t BIFFRECID_SST = 0x00FC;
constexpr uint16_t BIFFRECID_EXTSST = 0x00FF;
constexpr uint16_t BIFFRECID_STYLE = 0x0293;

}  // namespace xls
