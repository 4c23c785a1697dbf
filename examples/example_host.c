/* A host program: loads the library, asks its version, chooses English messages and
 * creates a new blank workbook file.
 *
 * Usage: example_host LIBRARY FILE
 *
 * The library reads file names as single-byte text in the ANSI code page (1252), so
 * this example takes plain ASCII names only.
 *
 * Every export takes a pointer to a parameter record that the host owns and the
 * record's size minus 1, and returns 0 on success and 1 on failure. Records are packed
 * and little-endian; this program builds them byte by byte. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int32_t (*RecordExport)(void* record, int32_t sizeMinus1);

static void put_int32(uint8_t* record, size_t offset, int32_t value) {
    uint32_t v = (uint32_t)value;
    for (int i = 0; i < 4; ++i) record[offset + i] = (uint8_t)(v >> (8 * i));
}

static int32_t get_int32(const uint8_t* record, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | record[offset + i];
    return (int32_t)v;
}

static RecordExport bind(void* library, const char* name) {
    RecordExport f = (RecordExport)dlsym(library, name);
    if (!f) fprintf(stderr, "The library has no export %s.\n", name);
    return f;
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

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "Cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    RecordExport version = bind(library, "Version");
    RecordExport language_set = bind(library, "LanguageSet");
    RecordExport file_new = bind(library, "FileNew");
    if (!version || !language_set || !file_new) {
        dlclose(library);
        return 1;
    }
    int status = 0;

    /* Version: 18 bytes; 0 a 2-byte field the library leaves alone, then four int32. */
    uint8_t version_record[18] = {0};
    if (version(version_record, sizeof version_record - 1) == 0)
        printf("Loaded %s, version %d.%d.%d.%d.\n", argv[1], get_int32(version_record, 2),
               get_int32(version_record, 6), get_int32(version_record, 10), get_int32(version_record, 14));
    else
        status = 1;

    /* LanguageSet: 6 bytes; int32 language at 2 (0 Croatian, 1 English). */
    uint8_t language_record[6] = {0};
    put_int32(language_record, 2, 1);
    if (language_set(language_record, sizeof language_record - 1) == 0)
        printf("Chose English messages.\n");
    else
        status = 1;

    /* FileNew: 262 bytes; int32 name length at 2, 256 single-byte characters at 6. */
    uint8_t file_record[262] = {0};
    put_int32(file_record, 2, (int32_t)length);
    memcpy(file_record + 6, path, length);
    if (file_new(file_record, sizeof file_record - 1) == 0) {
        printf("Created the blank workbook %s (one empty sheet \"Sheet1\").\n", path);
    } else {
        printf("Could not create %s; the library showed why.\n", path);
        status = 1;
    }

    dlclose(library);
    return status;
}
