#!/usr/bin/python3
"""Prints what xlrd reads, with formatting_info=True, from every cell of every sheet:
"<sheet> <row> <col> <kind> <value> | <number format>", one line per non-empty cell;
kind is xlrd's cell type name, text values are printed as UTF-8, numbers with repr; a
rich-text cell is followed by "runs (<position>, <bold>) ...".
Prints "error <message>" when xlrd refuses the file."""
import sys

import xlrd

KINDS = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_TEXT: "text",
         xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error", xlrd.XL_CELL_BLANK: "blank"}


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:  # xlrd refuses the file
        print("error " + str(e).replace("\n", " "))
        return
    out = []
    for s, sheet in enumerate(book.sheets()):
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                t = sheet.cell_type(r, c)
                if t == xlrd.XL_CELL_EMPTY:
                    continue
                v = sheet.cell_value(r, c)
                value = repr(v) if isinstance(v, float) else str(v)
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                fmt = book.format_map[xf.format_key].format_str
                out.append("%d %d %d %s %s | %s" % (s, r, c, KINDS[t], value, fmt))
                runs = sheet.rich_text_runlist_map.get((r, c))
                if runs:
                    out.append("runs " + " ".join("(%d, %d)" % (p, book.font_list[f].bold) for p, f in runs))
    print("\n".join(out))


if __name__ == "__main__":
    main()
