#!/usr/bin/python3
"""Reads BIFF8 cell-formula token streams, one per line as hex bytes, and prints
xlrd's decompiled text for each (or "ERROR <message>"). The book is a minimal stand-in
with the sheets Sheet1 and Sheet2 (EXTERNSHEET entries 0 and 1) and the defined
names Total, Other, MyName."""
import sys

from xlrd import formula


class Name:
    def __init__(self, name):
        self.name = name
        self.macro = 0
        self.binary = 0
        self.builtin = 0
        self.hidden = 0
        self.func = 0
        self.complex = 0
        self.scope = -1
        self.result = None
        self.evaluated = 1


class Book:
    biff_version = 80
    encoding = 'cp1252'
    logfile = sys.stderr
    addin_func_names = []
    _supbook_locals_inx = 0
    _supbook_addins_inx = -1
    _externsheet_info = [(0, 0, 0), (0, 1, 1)]
    _externsheet_type_b57 = []
    _all_sheets_map = [0, 1]
    _sheet_names = ['Sheet1', 'Sheet2']
    name_obj_list = [Name('Total'), Name('Other'), Name('MyName')]

    def sheet_names(self):
        return self._sheet_names


def main():
    book = Book()
    for line in sys.stdin:
        data = bytes.fromhex(line.strip())
        try:
            text = formula.decompile_formula(book, data, len(data), formula.FMLA_TYPE_CELL,
                                             browx=0, bcolx=0)
        except Exception as e:  # report and go on with the next formula
            text = 'ERROR %s %s' % (type(e).__name__, e)
        print(text)


main()
