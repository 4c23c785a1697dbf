#pragma once
// The one list of the library's exports, in ordinal order. R(name, ordinal, layout size)
// is an export that takes a parameter record; N(name, ordinal) one that takes no
// arguments. The declarations, the export identifiers, the record sizes and the
// linker's version script are all made from this list.
#define ORV2_EXPORT_LIST(R, N)        \
    R(FileNew, 1, 262)                \
    N(FileClose, 2)                   \
    N(FileSave, 3)                    \
    R(Border, 4, 78)                  \
    R(FontFormat, 5, 36)              \
    R(Align, 6, 22)                   \
    R(BackgroundColor, 7, 26)         \
    R(FontColor, 8, 26)               \
    R(FontSizeName, 9, 278)           \
    R(Footer, 10, 270)                \
    R(Header, 11, 270)                \
    R(LanguageSet, 12, 6)             \
    R(Version, 13, 18)                \
    R(DeleteRow, 14, 10)              \
    R(InsertRows, 15, 14)             \
    R(CopyCell, 16, 26)               \
    R(CopyRow, 17, 14)                \
    R(NamedRangeAdd, 18, 210)         \
    R(NamedCellPosition, 19, 274)     \
    R(SheetRename, 20, 266)           \
    R(SheetCount, 21, 6)              \
    R(SheetDelete, 22, 6)             \
    N(SheetAdd, 23)                   \
    R(FindRow, 24, 274)               \
    R(FindColumn, 25, 274)            \
    R(FindSheet, 26, 266)             \
    R(CellReadBoolean, 27, 15)        \
    R(CellReadDouble, 28, 22)         \
    R(CellReadInteger, 29, 18)        \
    R(CellReadTime, 30, 18)           \
    R(CellReadDate, 31, 18)           \
    R(CellReadDateTime, 32, 22)       \
    R(CellReadFormula32k, 33, 32785)  \
    R(CellReadString32k, 34, 32785)   \
    R(CellReadString256, 35, 274)     \
    R(CellWriteBoolean, 36, 15)       \
    R(CellWriteDouble, 37, 22)        \
    R(CellWriteInteger, 38, 18)       \
    R(CellWriteTime, 39, 18)          \
    R(CellWriteDate, 40, 18)          \
    R(CellWriteDateTime, 41, 22)      \
    R(CellWriteFormula32k, 42, 32785) \
    R(CellWriteString32k, 43, 32785)  \
    R(CellWriteString256, 44, 274)    \
    R(FileOpen, 45, 262)
