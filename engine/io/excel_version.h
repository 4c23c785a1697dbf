#pragma once
// The file format version of a workbook as read and written.

namespace xls {

enum TExcelVersion { xvNone, xvExcelUnknown, xvExcel21, xvExcel30, xvExcel40, xvExcel50, xvExcel97 };

}  // namespace xls
