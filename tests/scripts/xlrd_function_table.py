#!/usr/bin/python3
"""Prints xlrd's worksheet-function table, one row per line:
id name min max classes (argument classes 1 to 6 as R/V/A, '-' for none)."""
import xlrd.formula as formula

for fid in sorted(formula.func_defs):
    name, mn, mx, _flags, _known, _ret, kargs = formula.func_defs[fid]
    classes = ''.join(kargs[min(k, len(kargs) - 1)] if kargs else '-' for k in range(6))
    print(fid, name, mn, mx, classes)
