#!/usr/bin/python3
"""Prints what xlrd reads from each file named, one line each:

  FILE <n>                       the n-th file named (from 0), read
  FAIL <n> <message>             xlrd refused it (its message, on one line)
  BIFF <version>                 xlrd's BIFF version (20 to 80)
  MODE <datemode>                0 for the 1900 date system, 1 for 1904
  USER <user name hex>           the user name of WRITEACCESS (UTF-8 hex, "-" when empty)
  SHEET <index> <name hex>       a worksheet, counted from 0
  C <sheet> <row> <col> <kind> <value>

kinds: n number (float.hex), d date (float.hex, then the six fields of xldate_as_tuple,
or "x" where xlrd finds no date), s text (UTF-8 as hex, "-" when empty), b boolean (0/1),
e error (its code, then its text). Empty and blank cells are left out.

Options, before the files:
  --formats   xlrd reads the cell formats too; blank cells are listed then (kind k, value
              "-"), and each cell line is followed by
                F <number format as UTF-8 hex, "-" when empty>
              and, for a rich-text cell, by
                R <position> <bold> <position> <bold> ...
  --styles    --formats, and each cell's format line is followed by
                S <font name as UTF-8 hex> <height> <weight> <bold> <italic> <underline>
                  <struck out> <escapement> <colour> <horizontal> <vertical> <left> <right>
                  <top> <bottom> <fill pattern> <pattern colour>
              (colours as rrggbb, "-" where the palette has none; the alignments, line
              styles and fill pattern as xlrd numbers them)
  --layout    each sheet's cells are followed by its layout:
                COL <sheet> <col> <width> <hidden> <outline level> <number format hex>
                  <the fields of S>                     each column xlrd has an entry for
                ROW <sheet> <row> <height> <hidden> <outline level>   each row xlrd has an
                                                        entry for (the last of a row met twice)
                VIEW <sheet> <visibility> <default column width> <grid lines shown>
                                                        (visibility 0 shown, 1 hidden, 2 very hidden)
                BREAK <sheet> <h or v> <index> <start> <end>   each page break
                MERGED <sheet> <first row> <end row> <first col> <end col>   (ends exclusive)
                PANE <sheet> <frozen> <columns left> <rows above> <first row below>
                  <first column right> <active pane>   where the sheet has a PANE record
                  (the split's widths in twips for a pane that is not frozen)
                NOTE <sheet> <row> <col> <text hex> <author hex>   each note (BIFF8)
                LINK <sheet> <first row> <last row> <first col> <last col> <type> <url or
                  path> <text mark> <description> <tool tip>   each hyperlink, its texts as
                  UTF-8 hex ("-" for none, "." for an empty one)
  --names     the book's names follow its sheets:
                NAME <name as UTF-8 hex> <scope> <built in> <formula> <area>
              where formula is xlrd's text of the name's formula as UTF-8 hex ("-" where it
              has none) and area the six numbers of xlrd's Ref3D (sheets, rows, columns;
              ends exclusive) for a name of one area, "-" for any other
  --cp1252    a BIFF5/BIFF7 file that announces code page 1200 (UTF-16) while holding 8-bit
              texts, as Gnumeric's BIFF7 writer does, is read with code page 1252
  --encoding NAME   8-bit texts of BIFF2-BIFF7 files are read in that encoding, whatever
              code page the file names
"""
import sys

import xlrd


def hexed(text):
    return text.encode("utf-8").hex() or "-"


def cell_value(book, cell):
    t = cell.ctype
    if t == xlrd.XL_CELL_NUMBER:
        return "n " + float(cell.value).hex()
    if t == xlrd.XL_CELL_DATE:
        try:
            fields = " ".join(str(v) for v in xlrd.xldate_as_tuple(cell.value, book.datemode))
        except Exception:  # noqa: BLE001 - no date for xlrd
            fields = "x"
        return "d " + float(cell.value).hex() + " " + fields
    if t == xlrd.XL_CELL_TEXT:
        return "s " + hexed(cell.value)
    if t == xlrd.XL_CELL_BOOLEAN:
        return "b %d" % int(cell.value)
    if t == xlrd.XL_CELL_ERROR:
        return "e %d %s" % (cell.value, xlrd.error_text_from_code.get(cell.value, "#???"))
    return "k -"


def rgb(book, index):
    colour = book.colour_map.get(index)
    return "-" if colour is None else "%02x%02x%02x" % colour


def font_fields(book, f):
    if f is None:  # a file without FONT records (SheetJS writes none): the default font
        return "%s 200 400 0 0 0 0 0 -" % hexed("Arial")
    return "%s %d %d %d %d %d %d %d %s" % (hexed(f.name), f.height, f.weight, f.bold, f.italic, f.underline_type,
                                           f.struck_out, f.escapement, rgb(book, f.colour_index))


def format_text(book, xf_index):
    """The number format of an XF (General for none, xf_index -1)."""
    fmt = book.format_map.get(book.xf_list[xf_index].format_key) if xf_index >= 0 else None
    return fmt.format_str if fmt else "General"


def style_fields(book, xf_index):
    """The font, alignment, borders and fill of an XF; a BIFF2 column without a format of its
    own (xf_index -1) has the first font and nothing else."""
    if xf_index < 0:
        return font_fields(book, book.font_list[0] if book.font_list else None) + " 0 0 0 0 0 0 0 -"
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index] if xf.font_index < len(book.font_list) else None
    a, b = xf.alignment, xf.border
    return "%s %d %d %d %d %d %d %d %s" % (
        font_fields(book, font), a.hor_align, a.vert_align, b.left_line_style, b.right_line_style, b.top_line_style,
        b.bottom_line_style, xf.background.fill_pattern, rgb(book, xf.background.pattern_colour_index))


def maybe_hexed(text):
    return "-" if text is None else text.encode("utf-8").hex() or "."


def print_layout(book, si, sheet):
    # The format cells have by default: XF 15, or XF 0 of a file of fewer formats.
    default_xf = 15 if len(book.xf_list) > 15 else 0
    for c, info in sorted(sheet.colinfo_map.items()):
        # A column of a BIFF2 file with a format (COLUMNDEFAULT) and no width (COLWIDTH)
        # has the sheet's standard width; with the default format it adds nothing.
        width = info.width
        if book.biff_version < 30 and not width:
            if info.xf_index == default_xf:
                continue
            width = 256 * (8 if sheet.defcolwidth is None else sheet.defcolwidth)
        print("COL", si, c, width, info.hidden, info.outline_level, hexed(format_text(book, info.xf_index)),
              style_fields(book, info.xf_index))
    for r, info in sorted(sheet.rowinfo_map.items()):
        print("ROW", si, r, info.height, info.hidden, info.outline_level)
    # No DEFCOLWIDTH record means the default of 8 characters.
    print("VIEW", si, sheet.visibility, 8 if sheet.defcolwidth is None else sheet.defcolwidth, sheet.show_grid_lines)
    for kind, breaks in (("h", sheet.horizontal_page_breaks), ("v", sheet.vertical_page_breaks)):
        for index, start, end in breaks:
            print("BREAK", si, kind, index, start, end)
    for area in sorted(sheet.merged_cells):
        print("MERGED", si, *area)
    if sheet.has_pane_record:
        print("PANE", si, sheet.panes_are_frozen, sheet.vert_split_pos, sheet.horz_split_pos,
              sheet.horz_split_first_visible, sheet.vert_split_first_visible, sheet.split_active_pane)
    for (r, c), note in sorted(sheet.cell_note_map.items()):
        print("NOTE", si, r, c, hexed(note.text), hexed(note.author))
    for link in sheet.hyperlink_list:
        print("LINK", si, link.frowx, link.lrowx, link.fcolx, link.lcolx, maybe_hexed(link.type),
              maybe_hexed(link.url_or_path), maybe_hexed(link.textmark), maybe_hexed(link.desc),
              maybe_hexed(link.quicktip))


def print_names(book):
    for name in book.name_obj_list:
        area = "-"
        if name.result is not None and name.result.kind == xlrd.oREF and len(name.result.value) == 1:
            area = " ".join(str(v) for v in name.result.value[0].coords)
        formula = hexed(name.result.text) if name.result is not None and name.result.text else "-"
        print("NAME", hexed(name.name), name.scope, name.builtin, formula, area)


def open_book(path, formats, cp1252, encoding):
    options = {"formatting_info": formats, "on_demand": False, "logfile": open("/dev/null", "w")}
    if encoding:
        options["encoding_override"] = encoding
    try:
        return xlrd.open_workbook(path, **options)
    except Exception as e:  # noqa: BLE001
        if not (cp1252 and "utf-16" in str(e)):
            raise
    options["encoding_override"] = "cp1252"
    return xlrd.open_workbook(path, **options)


def dump(index, path, options):
    formats = "--formats" in options or "--styles" in options
    styles, layout = "--styles" in options, "--layout" in options
    try:
        book = open_book(path, formats or layout, "--cp1252" in options, options.get("--encoding"))
    except Exception as e:  # noqa: BLE001 - every refusal of xlrd's counts as "not read"
        print("FAIL", index, (str(e) or type(e).__name__).replace("\n", " "))
        return
    print("FILE", index)
    print("BIFF", book.biff_version)
    print("MODE", book.datemode)
    print("USER", hexed(book.user_name))
    for si in range(book.nsheets):
        sheet = book.sheet_by_index(si)
        print("SHEET", si, hexed(sheet.name))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY or (cell.ctype == xlrd.XL_CELL_BLANK and not formats):
                    continue
                print("C", si, r, c, cell_value(book, cell))
                if formats:
                    xf_index = sheet.cell_xf_index(r, c)
                    print("F", hexed(format_text(book, xf_index)))
                    runs = sheet.rich_text_runlist_map.get((r, c))
                    if runs:
                        print("R", " ".join("%d %d" % (p, book.font_list[f].bold) for p, f in runs))
                    if styles:
                        print("S", style_fields(book, xf_index))
        if layout:
            print_layout(book, si, sheet)
    if "--names" in options:
        print_names(book)


def main():
    arguments = sys.argv[1:]
    options = {}
    while arguments and arguments[0] in ("--formats", "--styles", "--layout", "--names", "--cp1252", "--encoding"):
        option = arguments.pop(0)
        options[option] = arguments.pop(0) if option == "--encoding" else True
    for index, path in enumerate(arguments):
        dump(index, path, options)


if __name__ == "__main__":
    main()
