// Placeholder until the blank workbook lands.
namespace xls {
int BlankWorkbookPlaceholder() { return 0; }
}
