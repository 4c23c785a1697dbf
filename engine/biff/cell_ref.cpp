#include "engine/biff/cell_ref.h"

#include <utility>

namespace xls {

void UnpackCellKey(CellKey key, int& col, int& row) {
    col = int(key & 0xFF);
    row = int(key >> 8);
}

void NormalizeArea(int& col1, int& row1, int& col2, int& row2) {
    if (col1 > col2) std::swap(col1, col2);
    if (row1 > row2) std::swap(row1, row2);
}

bool ClipArea(int& col1, int& row1, int& col2, int& row2) {
    if (col1 > kMaxCol || row1 > kMaxRow || col2 < 0 || row2 < 0) return false;
    if (col1 < 0) col1 = 0;
    if (row1 < 0) row1 = 0;
    if (col2 > kMaxCol) col2 = kMaxCol;
    if (row2 > kMaxRow) row2 = kMaxRow;
    return true;
}

std::u16string ColRowToRefStr(int col, int row, bool absCol, bool absRow) {
    std::u16string s;
    if (absCol) s += u'$';
    if (col < 26) {
        s += char16_t(65 + col);
    } else {
        s += char16_t(64 + col / 26);
        s += char16_t(65 + col % 26);
    }
    if (absRow) s += u'$';
    for (char c : std::to_string(row + 1)) s += char16_t(c);
    return s;
}

std::string CellRefText(int col, int row) {
    const std::u16string text = ColRowToRefStr(col, row, false, false);
    return std::string(text.begin(), text.end());  // letters and digits
}

std::u16string AreaToRefStr(int col1, int row1, int col2, int row2,
                            bool absCol1, bool absRow1, bool absCol2, bool absRow2) {
    return ColRowToRefStr(col1, row1, absCol1, absRow1) + u":" +
           ColRowToRefStr(col2, row2, absCol2, absRow2);
}

static bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

bool RefStrToColRow(std::u16string_view text, int& col, int& row, bool& absCol, bool& absRow) {
    absCol = false;
    absRow = false;
    size_t i = 0, n = text.size();
    if (n == 0) return false;
    if (text[i] == u'$') {
        absCol = true;
        ++i;
    }
    if (i >= n || !IsUpper(text[i]) || i + 1 >= n) return false;
    if (!IsUpper(text[i + 1])) {
        col = text[i] - 65;
        ++i;
    } else {
        // Columns past IV would land in another column; they are not references.
        col = (text[i] - 64) * 26 + (text[i + 1] - 65);
        if (col > kMaxCol) return false;
        i += 2;
        if (i >= n) return false;
    }
    if (text[i] == u'$') {
        absRow = true;
        ++i;
    }
    // Rows outside 1..65536 would wrap into another row; they are not references.
    if (i >= n || n - i > 5) return false;
    int number = 0;
    for (; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        number = number * 10 + (text[i] - u'0');
    }
    if (number < 1 || number > kMaxRow + 1) return false;
    row = number - 1;
    return true;
}

bool AreaStrToColRow(std::u16string_view text, int& col1, int& row1, int& col2, int& row2,
                     bool& absCol1, bool& absRow1, bool& absCol2, bool& absRow2) {
    int colon = CharPosition(u':', text);
    if (colon <= 1) return false;
    return RefStrToColRow(text.substr(0, colon - 1), col1, row1, absCol1, absRow1) &&
           RefStrToColRow(text.substr(colon), col2, row2, absCol2, absRow2);
}

int CharPosition(char c, std::string_view text) {
    size_t p = text.find(c);
    return p == std::string_view::npos ? -1 : int(p) + 1;
}

int CharPosition(char16_t c, std::u16string_view text) {
    size_t p = text.find(c);
    return p == std::u16string_view::npos ? -1 : int(p) + 1;
}

}  // namespace xls
