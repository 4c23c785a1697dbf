/* A host program: loads the library, asks its version, chooses English messages,
 * creates a new blank workbook file, opens it, writes a value of every kind, adds a
 * second sheet that it fills, searches, reshapes with row calls, names and formats,
 * saves and closes it, then opens it again and reads every value back.
 *
 * Usage: example_host LIBRARY FILE (libORV2XLS.so or libORV2EXCEL.so; on Windows ORV2XLS.dll
 *        or ORV2EXCEL.dll)
 *
 * The library reads file names and texts as single-byte text in its ANSI code page
 * (chosen from the process's locale when it loads; 1252 unless the locale is Central
 * European), so this example takes plain ASCII names only.
 *
 * Every export takes a pointer to a parameter record that the host owns and the
 * record's size minus 1, and returns 0 on success and 1 on failure (FileSave and
 * FileClose take no record). Records are packed and little-endian; this program builds
 * them byte by byte. Cells are named by 1-based sheet, column and row at offsets 2, 6
 * and 10 of every cell record. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Loading a library and finding an export by name, on Windows and elsewhere. The exports
 * of a 32-bit Windows library use the stdcall convention. */
#ifdef _WIN32
#include <windows.h>
#ifndef _WIN64
#define EXPORT_CALL __stdcall
#endif
typedef HMODULE Library;
static Library load_library(const char* path) { return LoadLibraryA(path); }
static void* find_export(Library l, const char* name) { return (void*)GetProcAddress(l, name); }
static void unload_library(Library l) { FreeLibrary(l); }
static const char* load_error(void) { return "the system could not load it"; }
#else
#include <dlfcn.h>
typedef void* Library;
static Library load_library(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* find_export(Library l, const char* name) { return dlsym(l, name); }
static void unload_library(Library l) { dlclose(l); }
static const char* load_error(void) { return dlerror(); }
#endif
#ifndef EXPORT_CALL
#define EXPORT_CALL
#endif

typedef int32_t(EXPORT_CALL* RecordExport)(void* record, int32_t sizeMinus1);
typedef int32_t(EXPORT_CALL* PlainExport)(void);

static Library library;
static int failures;

static void put_int32(uint8_t* record, size_t offset, int32_t value) {
    uint32_t v = (uint32_t)value;
    for (int i = 0; i < 4; ++i) record[offset + i] = (uint8_t)(v >> (8 * i));
}

static int32_t get_int32(const uint8_t* record, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | record[offset + i];
    return (int32_t)v;
}

static void put_double(uint8_t* record, size_t offset, double value) {
    uint64_t v;
    memcpy(&v, &value, 8);
    for (int i = 0; i < 8; ++i) record[offset + i] = (uint8_t)(v >> (8 * i));
}

static double get_double(const uint8_t* record, size_t offset) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | record[offset + i];
    double d;
    memcpy(&d, &v, 8);
    return d;
}

/* Calls an export by name with a whole record; a failure was already shown to the user
 * in a message box (here: on standard error). */
static int call(const char* name, uint8_t* record, size_t size) {
    RecordExport f = (RecordExport)find_export(library, name);
    if (!f) {
        fprintf(stderr, "The library has no export %s.\n", name);
        ++failures;
        return 1;
    }
    int32_t result = f(record, (int32_t)size - 1);
    if (result != 0) ++failures;
    return result;
}

static int32_t call_plain_result(const char* name) {
    PlainExport f = (PlainExport)find_export(library, name);
    if (!f) {
        fprintf(stderr, "The library has no export %s.\n", name);
        ++failures;
        return -1;
    }
    return f();
}

static int call_plain(const char* name) {
    int32_t result = call_plain_result(name);
    if (result != 0) ++failures;
    return result;
}

/* FileNew and FileOpen: 262 bytes; int32 name length at 2, 256 characters at 6. */
static int file_call(const char* name, const char* path) {
    uint8_t record[262] = {0};
    put_int32(record, 2, (int32_t)strlen(path));
    memcpy(record + 6, path, strlen(path));
    return call(name, record, sizeof record);
}

/* The first 14 bytes of every cell record: a 2-byte field, sheet, column, row. */
static void sheet_cell(uint8_t* record, int32_t sheet, int32_t column, int32_t row) {
    put_int32(record, 2, sheet);
    put_int32(record, 6, column);
    put_int32(record, 10, row);
}

static void cell(uint8_t* record, int32_t column, int32_t row) { sheet_cell(record, 1, column, row); }

/* A text field: int32 length, then the characters. */
static void put_text(uint8_t* record, size_t count_at, size_t text_at, const char* text) {
    put_int32(record, count_at, (int32_t)strlen(text));
    memcpy(record + text_at, text, strlen(text));
}

/* Text writes: int32 length at 14, the characters at 18 (256 or 32767 of them). */
static void write_text(const char* name, int32_t column, int32_t row, const char* text) {
    static uint8_t record[32785];
    size_t size = strcmp(name, "CellWriteString256") == 0 ? 274 : sizeof record;
    memset(record, 0, sizeof record);
    cell(record, column, row);
    put_int32(record, 14, (int32_t)strlen(text));
    memcpy(record + 18, text, strlen(text));
    call(name, record, size);
}

/* Text reads: the length comes back at 14 and the characters, with a NUL, at 18. */
static const char* read_text(const char* name, int32_t column, int32_t row) {
    static uint8_t record[32785];
    size_t size = strcmp(name, "CellReadString256") == 0 ? 274 : sizeof record;
    memset(record, 0, sizeof record);
    cell(record, column, row);
    if (call(name, record, size) != 0) return "(failed)";
    return (const char*)record + 18;
}

/* Dates: day at 14, month at 15, 16-bit year at 16; times: second, minute, hour after a
 * spare byte (at 19 in the date-and-time record, at 15 in the time record). */
static void put_date(uint8_t* record, int day, int month, int year) {
    record[14] = (uint8_t)day;
    record[15] = (uint8_t)month;
    record[16] = (uint8_t)year;
    record[17] = (uint8_t)(year >> 8);
}

static void put_time(uint8_t* record, size_t at, int hour, int minute, int second) {
    record[at] = (uint8_t)second;
    record[at + 1] = (uint8_t)minute;
    record[at + 2] = (uint8_t)hour;
}

static void write_values(void) {
    char long_text[301];
    for (int i = 0; i < 300; ++i) long_text[i] = (char)('a' + i % 26);
    long_text[300] = 0;
    write_text("CellWriteString256", 1, 1, "Hello");
    write_text("CellWriteString32k", 1, 2, long_text);
    write_text("CellWriteFormula32k", 1, 3, "=B1+B2");

    uint8_t date_time[22] = {0};
    cell(date_time, 1, 4);
    put_date(date_time, 31, 12, 2024);
    put_time(date_time, 19, 23, 59, 58);
    call("CellWriteDateTime", date_time, sizeof date_time);

    uint8_t date[18] = {0};
    cell(date, 1, 5);
    put_date(date, 29, 2, 2000);
    call("CellWriteDate", date, sizeof date);

    uint8_t time[18] = {0};
    cell(time, 1, 6);
    put_time(time, 15, 12, 30, 15);
    call("CellWriteTime", time, sizeof time);

    uint8_t integer[18] = {0}; /* int32 at 14; a 16-byte record carries an int16 */
    cell(integer, 2, 1);
    put_int32(integer, 14, 42);
    call("CellWriteInteger", integer, sizeof integer);

    uint8_t number[22] = {0}; /* float64 at 14 */
    cell(number, 2, 2);
    put_double(number, 14, 3.25);
    call("CellWriteDouble", number, sizeof number);

    uint8_t boolean[15] = {0}; /* one byte at 14: 0 FALSE, anything else TRUE */
    cell(boolean, 3, 1);
    boolean[14] = 1;
    call("CellWriteBoolean", boolean, sizeof boolean);
}

/* Three codes of three digits each switch bold, italic and underline (FontFormat); the
 * Border codes are the four sides' switches, then each side's style as four bytes. */
static void format_title(int32_t sheet) {
    uint8_t font[278] = {0}; /* 14 size in points, 18 name length, 22 name */
    sheet_cell(font, sheet, 1, 1);
    put_int32(font, 14, 14);
    put_text(font, 18, 22, "Arial");
    call("FontSizeName", font, sizeof font);

    uint8_t colour[26] = {0}; /* 14 red, 18 green, 22 blue: the nearest palette colour */
    sheet_cell(colour, sheet, 1, 1);
    put_int32(colour, 14, 192);
    call("FontColor", colour, sizeof colour);
    put_int32(colour, 14, 255);
    put_int32(colour, 18, 255);
    call("BackgroundColor", colour, sizeof colour);

    uint8_t align[22] = {0}; /* 14 horizontal (2 centre), 18 vertical (2 centre) */
    sheet_cell(align, sheet, 1, 1);
    put_int32(align, 14, 2);
    put_int32(align, 18, 2);
    call("Align", align, sizeof align);

    uint8_t style[36] = {0}; /* 14 number of codes, 18 the codes */
    sheet_cell(style, sheet, 1, 1);
    put_text(style, 14, 18, "001000001");
    put_int32(style, 14, 3);
    call("FontFormat", style, sizeof style);

    uint8_t border[78] = {0}; /* a medium bottom line */
    sheet_cell(border, sheet, 1, 1);
    put_text(border, 14, 18, "000000000001000000000000000000000000000000000000002000000000");
    put_int32(border, 14, 20);
    call("Border", border, sizeof border);
}

static void page_text(const char* name, int32_t sheet, int32_t position, const char* text) {
    uint8_t record[270] = {0}; /* 2 sheet, 6 position (1 left, 2 centre, 3 right), 10 length, 14 text */
    put_int32(record, 2, sheet);
    put_int32(record, 6, position);
    put_text(record, 10, 14, text);
    call(name, record, sizeof record);
}

static void write_sheet_text(int32_t sheet, int32_t column, int32_t row, const char* text) {
    uint8_t record[274] = {0};
    sheet_cell(record, sheet, column, row);
    put_text(record, 14, 18, text);
    call("CellWriteString256", record, sizeof record);
}

static void reshape(void) {
    int32_t sheets = call_plain_result("SheetAdd"); /* the new number of sheets, 0 on failure */
    if (sheets <= 0) {
        ++failures;
        return;
    }
    uint8_t rename[266] = {0}; /* 2 sheet, 6 name length, 10 name */
    put_int32(rename, 2, sheets);
    put_text(rename, 6, 10, "Fruit");
    if (call("SheetRename", rename, sizeof rename) == 0) printf("Added sheet %d and named it Fruit.\n", sheets);

    write_sheet_text(sheets, 1, 1, "Fruit");
    write_sheet_text(sheets, 2, 1, "Price");
    write_sheet_text(sheets, 1, 2, "apple");
    write_sheet_text(sheets, 1, 3, "pear");

    uint8_t insert[14] = {0}; /* 2 sheet, 6 row, 10 count: new rows before the row */
    put_int32(insert, 2, sheets);
    put_int32(insert, 6, 2);
    put_int32(insert, 10, 1);
    call("InsertRows", insert, sizeof insert);
    write_sheet_text(sheets, 1, 2, "plum");
    uint8_t copy[14] = {0}; /* 2 sheet, 6 row, 10 count: copies onto the rows below */
    put_int32(copy, 2, sheets);
    put_int32(copy, 6, 4);
    put_int32(copy, 10, 2);
    call("CopyRow", copy, sizeof copy);

    uint8_t find[274] = {0}; /* 2 sheet, 6 the column found (out), 10 row, 14 length, 18 text */
    put_int32(find, 2, sheets);
    put_int32(find, 10, 1);
    put_text(find, 14, 18, "Price");
    if (call("FindColumn", find, sizeof find) == 0)
        printf("Inserted a row before apple and copied pear twice below it; the title Price is in column %d.\n",
               get_int32(find, 6));

    uint8_t name[210] = {0}; /* 2 name length, 6 name, 106 range length, 110 range */
    put_text(name, 2, 6, "FruitList");
    put_text(name, 106, 110, "Fruit!$A$2:$A$6");
    call("NamedRangeAdd", name, sizeof name);
    uint8_t where[274] = {0}; /* 2 sheet, 6 column, 10 row (out), 14 length, 18 name */
    put_text(where, 14, 18, "FruitList");
    if (call("NamedCellPosition", where, sizeof where) == 0)
        printf("Named Fruit!$A$2:$A$6 FruitList; it starts at sheet %d, column %d, row %d.\n", get_int32(where, 2),
               get_int32(where, 6), get_int32(where, 10));

    format_title(sheets);
    page_text("Header", sheets, 2, "Fruit list");
    page_text("Footer", sheets, 3, "Page &P");
    printf("Formatted the title (font, colours, alignment, bold and underline, a border) and set a header and a "
           "footer.\n");
}

static void read_values(void) {
    printf("  A1 text: %s\n", read_text("CellReadString256", 1, 1));
    printf("  A2 long text: %zu characters\n", strlen(read_text("CellReadString32k", 1, 2)));
    printf("  A3 formula: %s\n", read_text("CellReadFormula32k", 1, 3));

    uint8_t date_time[22] = {0};
    cell(date_time, 1, 4);
    if (call("CellReadDateTime", date_time, sizeof date_time) == 0)
        printf("  A4 date and time: %04d-%02d-%02d %02d:%02d:%02d\n", date_time[16] | date_time[17] << 8,
               date_time[15], date_time[14], date_time[21], date_time[20], date_time[19]);

    uint8_t date[18] = {0};
    cell(date, 1, 5);
    if (call("CellReadDate", date, sizeof date) == 0)
        printf("  A5 date: %04d-%02d-%02d\n", date[16] | date[17] << 8, date[15], date[14]);

    uint8_t time[18] = {0};
    cell(time, 1, 6);
    if (call("CellReadTime", time, sizeof time) == 0)
        printf("  A6 time: %02d:%02d:%02d\n", time[17], time[16], time[15]);

    uint8_t integer[18] = {0};
    cell(integer, 2, 1);
    if (call("CellReadInteger", integer, sizeof integer) == 0) printf("  B1 integer: %d\n", get_int32(integer, 14));

    uint8_t number[22] = {0};
    cell(number, 2, 2);
    if (call("CellReadDouble", number, sizeof number) == 0) printf("  B2 number: %g\n", get_double(number, 14));

    uint8_t boolean[15] = {0};
    cell(boolean, 3, 1);
    if (call("CellReadBoolean", boolean, sizeof boolean) == 0) printf("  C1 boolean: %d\n", boolean[14]);

    uint8_t sheet[266] = {0}; /* 2 the sheet found (out), 6 name length, 10 name */
    put_text(sheet, 6, 10, "Fruit");
    if (call("FindSheet", sheet, sizeof sheet) == 0) {
        int32_t fruit = get_int32(sheet, 2);
        printf("  sheet Fruit is sheet %d, column A:", fruit);
        for (int32_t row = 1; row <= 6; ++row) {
            uint8_t text[274] = {0};
            sheet_cell(text, fruit, 1, row);
            printf(" %s", call("CellReadString256", text, sizeof text) == 0 ? (const char*)text + 18 : "(failed)");
        }
        printf("\n");
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "Usage: %s LIBRARY FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[2];
    size_t length = strlen(path);
    if (length == 0 || length > 256) {
        fprintf(stderr, "The file name must have 1 to 256 characters.\n");
        return 2;
    }
    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)path[i] >= 0x80) {
            fprintf(stderr, "This example takes ASCII file names only.\n");
            return 2;
        }

    library = load_library(argv[1]);
    if (!library) {
        fprintf(stderr, "Cannot load %s: %s\n", argv[1], load_error());
        return 1;
    }

    /* Version: 18 bytes; 0 a 2-byte field the library leaves alone, then four int32. */
    uint8_t version_record[18] = {0};
    if (call("Version", version_record, sizeof version_record) == 0)
        printf("Loaded %s, version %d.%d.%d.%d.\n", argv[1], get_int32(version_record, 2),
               get_int32(version_record, 6), get_int32(version_record, 10), get_int32(version_record, 14));

    /* LanguageSet: 6 bytes; int32 language at 2 (0 Croatian, 1 English). */
    uint8_t language_record[6] = {0};
    put_int32(language_record, 2, 1);
    if (call("LanguageSet", language_record, sizeof language_record) == 0) printf("Chose English messages.\n");

    if (file_call("FileNew", path) != 0) {
        printf("Could not create %s; the library showed why.\n", path);
        unload_library(library);
        return 1;
    }
    printf("Created the blank workbook %s (one empty sheet \"Sheet1\").\n", path);

    if (file_call("FileOpen", path) == 0) {
        write_values();
        printf("Wrote text, long text, a formula, a date and time, a date, a time, an integer, a number and a "
               "boolean.\n");
        reshape();
        if (call_plain("FileSave") == 0) printf("Saved %s.\n", path);
        call_plain("FileClose");
    }
    if (file_call("FileOpen", path) == 0) {
        printf("Opened it again and read back:\n");
        read_values();
        call_plain("FileClose");
    }
    if (failures) printf("%d calls failed; the library showed why.\n", failures);

    unload_library(library);
    return failures ? 1 : 0;
}
