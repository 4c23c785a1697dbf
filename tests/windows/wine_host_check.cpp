// The host interface as a Windows program, run under wine by scripts/test-windows.sh: a
// host's whole round (FileNew, FileOpen, a write of every kind, FileSave, FileClose,
// FileOpen, reads, searches, rows inserted; texts and formulas on threads of code pages 1250
// and 1252), failures with the message they show, and the parts of the platform
// layer that are Windows' own: the calling thread's ANSI code page, the ANSI file
// functions, case mapping and message formatting. The message box is replaced by a sink
// that captures what it would show.
//
// Built twice: wine_host_check with ORV2XLS, and wine_excel_check (ORV2_EXCEL_CHECK) with
// ORV2EXCEL, which drives the stand-in server registered in the wine prefix through the
// system's automation. That one also runs macros, takes a thread the host initialised for
// automation (in either model), and, given --no-server, checks that FileOpen fails cleanly
// where no server is registered.
//
// Usage: wine_host_check FOLDER   (writes FOLDER/check.xls, which the script reads with xlrd)
//        wine_excel_check FOLDER [--no-server]
// Prints each failed check and at the end "N passed, N failed"; exits 1 when any failed.
#include <windows.h>
#ifdef ORV2_EXCEL_CHECK
#include <objbase.h>

#include <thread>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/exports.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace {

int g_passed = 0;
int g_failed = 0;
std::vector<std::u16string> g_shown;  // the texts of the message boxes

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string Shown(const std::u16string& text) { return xls::WideToUtf8(text); }

// Whether exactly one message box was shown since the last call, with this text (or, with
// prefixOnly, a text that starts with it).
void CheckShown(const std::u16string& want, const std::string& what, bool prefixOnly = false) {
    bool ok = g_shown.size() == 1 &&
              (prefixOnly ? g_shown[0].compare(0, want.size(), want) == 0 : g_shown[0] == want);
    Check(ok, what + ": shown " + (g_shown.empty() ? std::string("nothing") : Shown(g_shown[0])));
    g_shown.clear();
}

// A record of the given size for the cell at sheet 1, column, row (1-based).
std::vector<uint8_t> CellRecord(size_t size, int32_t column, int32_t row, int32_t sheet = 1) {
    std::vector<uint8_t> r(size, 0);
    xls::SetU32(r.data() + 2, uint32_t(sheet));
    xls::SetU32(r.data() + 6, uint32_t(column));
    xls::SetU32(r.data() + 10, uint32_t(row));
    return r;
}

int32_t Call(int32_t(ORV2_CALL* f)(void*, int32_t), std::vector<uint8_t>& r) {
    return f(r.data(), int32_t(r.size()) - 1);
}

std::vector<uint8_t> NameRecord(const std::string& name) {
    std::vector<uint8_t> r(262, 0);
    xls::SetU32(r.data() + 2, uint32_t(name.size()));
    std::memcpy(r.data() + 6, name.data(), name.size());
    return r;
}

int32_t WriteText(int32_t(ORV2_CALL* f)(void*, int32_t), size_t size, int32_t column, int32_t row,
                  const std::string& text) {
    std::vector<uint8_t> r = CellRecord(size, column, row);
    xls::SetU32(r.data() + 14, uint32_t(text.size()));
    std::memcpy(r.data() + 18, text.data(), text.size());
    return Call(f, r);
}

// The text a read export gives back, or "(failed)".
std::string ReadText(int32_t(ORV2_CALL* f)(void*, int32_t), size_t size, int32_t column, int32_t row) {
    std::vector<uint8_t> r = CellRecord(size, column, row);
    if (Call(f, r) != 0) return "(failed)";
    return std::string(reinterpret_cast<const char*>(r.data()) + 18, size_t(xls::GetU32(r.data() + 14)));
}

std::string LongText() {
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
    return text;
}

const LCID kCroatian = MAKELCID(MAKELANGID(LANG_CROATIAN, SUBLANG_CROATIAN_CROATIA), SORT_DEFAULT);
const LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

// Letters beyond ASCII in formula texts: a sheet named in code page 1250 ("Šifre čž") and
// formulas that name it or hold text constants, in code pages 1250 ("Žš€") and 1252
// ("€ŠŒ™"), as the host types them (no "=").
const std::string kSheet1250 = "\x8A" "ifre \xE8\x9E";
const std::string kFormula1250 = "'" + kSheet1250 + "'!A1&\"\x8E\x9A\x80\"";
const std::string kFormula1252 = "\"\x80\x8A\x8C\x99\"&A1";

// The record of SheetRename and FindSheet: 2 Sheet, 6 TextLen, 10 Text[256].
std::vector<uint8_t> SheetNameRecord(int32_t sheet, const std::string& name) {
    std::vector<uint8_t> r(266, 0);
    xls::SetU32(r.data() + 2, uint32_t(sheet));
    xls::SetU32(r.data() + 6, uint32_t(name.size()));
    std::memcpy(r.data() + 10, name.data(), name.size());
    return r;
}

void WriteEveryKind() {
    Check(WriteText(CellWriteString256, 274, 1, 1, "Hello") == 0, "CellWriteString256");
    Check(WriteText(CellWriteString32k, 32785, 1, 2, LongText()) == 0, "CellWriteString32k");
    Check(WriteText(CellWriteFormula32k, 32785, 1, 3, "=B1+B2") == 0, "CellWriteFormula32k");

    std::vector<uint8_t> dateTime = CellRecord(22, 1, 4);
    uint8_t dt[] = {31, 12, 2024 & 0xFF, 2024 >> 8, 0, 58, 59, 23};  // day, month, year, -, s, m, h
    std::memcpy(dateTime.data() + 14, dt, sizeof dt);
    Check(Call(CellWriteDateTime, dateTime) == 0, "CellWriteDateTime");

    std::vector<uint8_t> date = CellRecord(18, 1, 5);
    uint8_t d[] = {29, 2, 2000 & 0xFF, 2000 >> 8};
    std::memcpy(date.data() + 14, d, sizeof d);
    Check(Call(CellWriteDate, date) == 0, "CellWriteDate");

    std::vector<uint8_t> time = CellRecord(18, 1, 6);
    uint8_t t[] = {0, 15, 30, 12};  // -, second, minute, hour
    std::memcpy(time.data() + 14, t, sizeof t);
    Check(Call(CellWriteTime, time) == 0, "CellWriteTime");

    std::vector<uint8_t> integer = CellRecord(18, 2, 1);
    xls::SetU32(integer.data() + 14, 42u);
    Check(Call(CellWriteInteger, integer) == 0, "CellWriteInteger");

    std::vector<uint8_t> number = CellRecord(22, 2, 2);
    double value = 3.25;
    std::memcpy(number.data() + 14, &value, 8);
    Check(Call(CellWriteDouble, number) == 0, "CellWriteDouble");

    std::vector<uint8_t> boolean = CellRecord(15, 3, 1);
    boolean[14] = 1;
    Check(Call(CellWriteBoolean, boolean) == 0, "CellWriteBoolean");

    // Host text is in the calling thread's ANSI code page: 0xE8 is c with caron in code
    // page 1250 (a Croatian thread) and e with grave in 1252 (an English one).
    SetThreadLocale(kCroatian);
    Check(xls::AnsiCodePage() == 1250, "a Croatian thread's code page is 1250, got " +
                                           std::to_string(xls::AnsiCodePage()));
    Check(WriteText(CellWriteString256, 274, 4, 1, "\xE8" "a\xE8" "kalica") == 0, "CellWriteString256 in 1250");
    SetThreadLocale(kEnglish);
    Check(xls::AnsiCodePage() == 1252, "an English thread's code page is 1252");
    Check(WriteText(CellWriteString256, 274, 4, 2, "cr\xE8me") == 0, "CellWriteString256 in 1252");

    // Formulas in both code pages; the first copied to E2 as a host copies it (read, then
    // written), which names the same sheet.
    SetThreadLocale(kCroatian);
    std::vector<uint8_t> rename = SheetNameRecord(1, kSheet1250);
    Check(Call(SheetRename, rename) == 0, "SheetRename in 1250");
    Check(WriteText(CellWriteFormula32k, 32785, 5, 1, kFormula1250) == 0, "CellWriteFormula32k in 1250");
    const std::string copied = ReadText(CellReadFormula32k, 32785, 5, 1);
    Check(copied == kFormula1250, "CellReadFormula32k in 1250 gives the formula as written: " + copied);
    Check(WriteText(CellWriteFormula32k, 32785, 5, 2, copied) == 0, "CellWriteFormula32k of the formula read");
    SetThreadLocale(kEnglish);
    Check(WriteText(CellWriteFormula32k, 32785, 5, 3, kFormula1252) == 0, "CellWriteFormula32k in 1252");
    Check(g_shown.empty(), "no message box while writing");
}

void ReadEveryKind() {
    Check(ReadText(CellReadString256, 274, 1, 1) == "Hello", "CellReadString256");
    Check(ReadText(CellReadString32k, 32785, 1, 2) == LongText(), "CellReadString32k");
    // The formula text comes back without its "=".
    Check(ReadText(CellReadFormula32k, 32785, 1, 3) == "B1+B2", "CellReadFormula32k");

    std::vector<uint8_t> dateTime = CellRecord(22, 1, 4);
    Check(Call(CellReadDateTime, dateTime) == 0 && dateTime[14] == 31 && dateTime[15] == 12 &&
              (dateTime[16] | dateTime[17] << 8) == 2024 && dateTime[19] == 58 && dateTime[20] == 59 &&
              dateTime[21] == 23,
          "CellReadDateTime");
    std::vector<uint8_t> date = CellRecord(18, 1, 5);
    Check(Call(CellReadDate, date) == 0 && date[14] == 29 && date[15] == 2 && (date[16] | date[17] << 8) == 2000,
          "CellReadDate");
    std::vector<uint8_t> time = CellRecord(18, 1, 6);
    Check(Call(CellReadTime, time) == 0 && time[15] == 15 && time[16] == 30 && time[17] == 12, "CellReadTime");
    std::vector<uint8_t> integer = CellRecord(18, 2, 1);
    Check(Call(CellReadInteger, integer) == 0 && int32_t(xls::GetU32(integer.data() + 14)) == 42, "CellReadInteger");
    std::vector<uint8_t> number = CellRecord(22, 2, 2);
    double value = 0;
    Check(Call(CellReadDouble, number) == 0 && (std::memcpy(&value, number.data() + 14, 8), value == 3.25),
          "CellReadDouble");
    std::vector<uint8_t> boolean = CellRecord(15, 3, 1);
    Check(Call(CellReadBoolean, boolean) == 0 && boolean[14] == 1, "CellReadBoolean");

    // The same cell read on threads of two code pages.
    SetThreadLocale(kCroatian);
    Check(ReadText(CellReadString256, 274, 4, 1) == "\xE8" "a\xE8" "kalica", "CellReadString256 in 1250");
    SetThreadLocale(kEnglish);
    Check(ReadText(CellReadString256, 274, 4, 1) == "?a?kalica", "CellReadString256 of 1250 text in 1252");
    Check(ReadText(CellReadString256, 274, 4, 2) == "cr\xE8me", "CellReadString256 in 1252");

    // The formulas of both code pages, saved and read again.
    SetThreadLocale(kCroatian);
    std::vector<uint8_t> find = SheetNameRecord(0, kSheet1250);
    Check(Call(FindSheet, find) == 0 && xls::GetU32(find.data() + 2) == 1, "FindSheet in 1250");
    Check(ReadText(CellReadFormula32k, 32785, 5, 1) == kFormula1250, "CellReadFormula32k in 1250");
    Check(ReadText(CellReadFormula32k, 32785, 5, 2) == kFormula1250, "CellReadFormula32k of the copied formula");
#ifdef ORV2_EXCEL_CHECK
    // The server computes both over the sheet they name.
    Check(ReadText(CellReadString256, 274, 5, 1) == "Hello\x8E\x9A\x80", "the formula's value in 1250");
    Check(ReadText(CellReadString256, 274, 5, 2) == "Hello\x8E\x9A\x80", "the copied formula's value in 1250");
#endif
    SetThreadLocale(kEnglish);
    Check(ReadText(CellReadFormula32k, 32785, 5, 3) == kFormula1252, "CellReadFormula32k in 1252");
#ifdef ORV2_EXCEL_CHECK
    Check(ReadText(CellReadString256, 274, 5, 3) == "\x80\x8A\x8C\x99Hello", "the formula's value in 1252");
#endif
    Check(g_shown.empty(), "no message box while reading");
}

// The row FindRow gives for a text in a column of sheet 1, or -1 when it fails.
int32_t FoundRow(int32_t column, const std::string& text) {
    std::vector<uint8_t> r = CellRecord(274, column, 0);
    xls::SetU32(r.data() + 14, uint32_t(text.size()));
    std::memcpy(r.data() + 18, text.data(), text.size());
    return Call(FindRow, r) == 0 ? int32_t(xls::GetU32(r.data() + 10)) : -1;
}

// FindRow finds texts, numbers by their texts and nothing for a wildcard; rows inserted
// move what it finds. The same through both libraries.
void SearchAndInsert() {
    Check(FoundRow(1, "Hello") == 1, "FindRow of a text");
    Check(FoundRow(2, "42") == 1, "FindRow of an integer's text");
    Check(FoundRow(2, "3.25") == 2, "FindRow of a number's text");
    Check(FoundRow(1, "H*") == 0, "FindRow takes a wildcard as a plain character");
    Check(FoundRow(1, "nothing") == 0, "FindRow of a text not there");
    std::vector<uint8_t> insert = CellRecord(14, 1, 0);  // sheet 1, row 1; the count at 10
    xls::SetU32(insert.data() + 10, 2u);
    Check(Call(InsertRows, insert) == 0, "InsertRows");
    Check(FoundRow(1, "Hello") == 3, "FindRow after InsertRows");
    Check(g_shown.empty(), "no message box while searching");
}

#ifdef ORV2_EXCEL_CHECK
HMODULE ServerModule() { return GetModuleHandleW(L"ORV2ExcelServer.dll"); }

// A function the module exports, as the type F: through void (*)(), the type that stands for
// any function, as GetProcAddress gives it with a type of its own.
template <class F>
F ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The server holds no object: every reference the library took is released.
void ServerReleased(const std::string& when) {
    HMODULE server = ServerModule();
    auto canUnload = server ? ExportOf<HRESULT(WINAPI*)()>(server, "DllCanUnloadNow") : nullptr;
    Check(canUnload && canUnload() == S_OK, "the server holds no object " + when);
}

int g_macroRuns = 0;

HRESULT CountingMacro(IDispatch* application, void*) {
    if (application) ++g_macroRuns;
    return S_OK;
}

// Only the macros registered with the server run, named alone or after their book.
void Macros() {
    HMODULE server = ServerModule();
    Check(server != nullptr, "the stand-in server runs in this process");
    if (!server) return;
    using MacroProc = HRESULT (*)(IDispatch*, void*);
    auto registerMacro = ExportOf<HRESULT (*)(const char16_t*, MacroProc, void*)>(server, "RegisterAutomationMacro");
    Check(registerMacro && registerMacro(u"Fill", &CountingMacro, nullptr) == S_OK, "RegisterAutomationMacro");
    if (!registerMacro) return;
    std::vector<uint8_t> fill = NameRecord("check.xls!Fill");
    Check(Call(ExecMacro, fill) == 0 && g_macroRuns == 1, "ExecMacro of a registered macro runs it");
    std::vector<uint8_t> unknown = NameRecord("Unknown");
    Check(Call(ExecMacro, unknown) == 1, "ExecMacro of an unknown macro fails");
    CheckShown(u"Error during executing macro in .XLS file. <ExecMacro>\r\n\r\n"
               u"The macro 'Unknown' is not registered with the server",
               "ExecMacro of an unknown macro");
    registerMacro(u"Fill", nullptr, nullptr);
    Check(Call(ExecMacro, fill) == 1 && g_macroRuns == 1, "a withdrawn macro does not run");
    g_shown.clear();
}

// A host thread of the other model (multithreaded): the library cannot have its own
// model there, works all the same, and leaves the host's initialisation alone.
void OtherModelThread(const std::string& path) {
    std::thread([&] {
        Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK, "the host's thread is multithreaded");
        std::vector<uint8_t> name = NameRecord(path);
        Check(Call(FileOpen, name) == 0, "FileOpen on a multithreaded thread");
        Check(ReadText(CellReadString256, 274, 1, 1) == "Hello", "CellReadString256 on a multithreaded thread");
        Check(FileClose() == 0, "FileClose on a multithreaded thread");
        Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_FALSE,
              "the host's initialisation of the thread is left as it was");
        CoUninitialize();
        CoUninitialize();
    }).join();
    for (const std::u16string& text : g_shown) Check(false, "message on the multithreaded thread: " + Shown(text));
    g_shown.clear();
}

// Where no server is registered for "Excel.Application": FileOpen fails with the reason,
// and nothing is left: no connection, no server, no initialisation of automation.
void NoServer(const std::string& path) {
    std::vector<uint8_t> name = NameRecord(path);
    Check(Call(FileOpen, name) == 1, "FileOpen without a server fails");
    CheckShown(u"File open error with this file: <" + xls::AnsiToWide(path) + u">.\r\n\r\nInvalid class string.",
               "FileOpen without a server");
    Check(ServerModule() == nullptr, "no server module was loaded");
    Check(FileSave() == 1, "FileSave after the failed FileOpen fails");
    CheckShown(u"Error during saving .XLS file.\r\n\r\nNo workbook is open.", "no connection is left");
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK,
          "the failed FileOpen ended its initialisation of automation");
    CoUninitialize();
}

// The server's words for a sheet that is not there.
const std::u16string kNoSheet9 = u"Sheet index 9 is outside the workbook's 1 sheets";
const std::u16string kNoSheet0 = u"Sheet index 0 is outside the workbook's 1 sheets";
#else
const std::u16string kNoSheet9 = u"List index out of bounds (8)";
const std::u16string kNoSheet0 = u"List index out of bounds (-1)";
#endif

void Failures(const std::string& missing) {
    // A sheet that is not there: the export's text, an empty line, the engine's message.
    std::vector<uint8_t> number = CellRecord(22, 1, 1, 9);
    Check(Call(CellWriteDouble, number) == 1, "CellWriteDouble on sheet 9 fails");
    CheckShown(u"Error during writing data in .XLS file. <CellWriteDouble>\r\n\r\n" + kNoSheet9,
               "CellWriteDouble on sheet 9");

    // A failing read leaves the host's record as it was.
    std::vector<uint8_t> read = CellRecord(22, 1, 1, 9);
    std::memset(read.data() + 14, 0x5A, 8);
    std::vector<uint8_t> before = read;
    Check(Call(CellReadDouble, read) == 1 && read == before, "a failing CellReadDouble leaves its record alone");
    g_shown.clear();

    // Croatian texts, as the library starts.
    std::vector<uint8_t> language(6, 0);
    Check(Call(LanguageSet, language) == 0, "LanguageSet 0");
    std::vector<uint8_t> integer = CellRecord(18, 1, 1, 0);
    Check(Call(CellReadInteger, integer) == 1, "CellReadInteger on sheet 0 fails");
    CheckShown(u"Do\u0161lo je do pogre\u0161ke prilikom \u010ditanja podataka iz .XLS datoteke. "
               u"<CellReadInteger>\r\n\r\n" + kNoSheet0,
               "Croatian text of CellReadInteger");
    xls::SetU32(language.data() + 2, 1u);
    Check(Call(LanguageSet, language) == 0, "LanguageSet 1");
#ifdef ORV2_EXCEL_CHECK
    Macros();
#endif

    Check(FileClose() == 0, "FileClose");
#ifdef ORV2_EXCEL_CHECK
    ServerReleased("after FileClose");
#endif
    Check(FileClose() == 1, "a second FileClose fails");
    CheckShown(u"Error during closing .XLS file.\r\n\r\n", "a second FileClose", true);

    // A file that is not there: the system's reason through the ANSI file functions.
    std::vector<uint8_t> open = NameRecord(missing);
    Check(Call(FileOpen, open) == 1, "FileOpen of a missing file fails");
    std::u16string prefix = u"File open error with this file: <" + xls::AnsiToWide(missing) + u">.\r\n\r\n";
    Check(g_shown.size() == 1 && g_shown[0].find(u"Cannot open file") != std::u16string::npos,
          "FileOpen of a missing file says it cannot open it: " + (g_shown.empty() ? "" : Shown(g_shown[0])));
    CheckShown(prefix, "FileOpen of a missing file", true);

    std::vector<uint8_t> empty = NameRecord("");
    Check(Call(FileOpen, empty) == 1 && g_shown.empty(), "FileOpen with an empty name fails without a message");
}

}  // namespace

int main(int argc, char** argv) {
    bool noServer = argc == 3 && std::strcmp(argv[2], "--no-server") == 0;
    if (argc != 2 && !noServer) {
        std::fprintf(stderr, "Usage: %s FOLDER [--no-server]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    std::string path = folder + "/check.xls";
    xls::SetMessageSink([](const std::u16string&, const std::u16string& text) { g_shown.push_back(text); });
#ifdef ORV2_EXCEL_CHECK
    std::vector<uint8_t> english(6, 0);
    xls::SetU32(english.data() + 2, 1u);
    Call(LanguageSet, english);
    if (noServer) {
        NoServer(path);
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return g_failed == 0 ? 0 : 1;
    }
    // The host initialised automation on its thread before the library: the library's own
    // initialisation is counted, and ended, on top of it.
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK, "the host initialises automation");
#endif

    // The C library's formatting of sizes and 64-bit numbers, which messages use.
    Check(xls::Format("%zu|%lld|%.4X|%s", size_t(7), -5LL, 0xBEEFu, "x") == "7|-5|BEEF|x", "Format");
    Check(xls::WideUpper(u"\u0161ifra \u00e9t\u00e9") == u"\u0160IFRA \u00c9T\u00c9", "upper case");
    Check(xls::WideSameText(u"\u010cA\u0106", u"\u010da\u0107"), "case-insensitive equality");

    std::vector<uint8_t> version(18, 0xEE);
    Check(Call(Version, version) == 0 && int32_t(xls::GetU32(version.data() + 2)) == 3 && int32_t(xls::GetU32(version.data() + 6)) == 1 &&
              int32_t(xls::GetU32(version.data() + 10)) == 3 && int32_t(xls::GetU32(version.data() + 14)) == 0 && version[0] == 0xEE,
          "Version");
    std::vector<uint8_t> language(6, 0);
    xls::SetU32(language.data() + 2, 1u);
    Check(Call(LanguageSet, language) == 0, "LanguageSet 1");

    DeleteFileA(path.c_str());
    std::vector<uint8_t> name = NameRecord(path);
    Check(Call(FileNew, name) == 0, "FileNew");
    WIN32_FILE_ATTRIBUTE_DATA info{};
    Check(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info) && info.nFileSizeLow == 62976,
          "FileNew writes the 62976-byte blank workbook");
    Check(Call(FileOpen, name) == 0, "FileOpen of the new file");
    WriteEveryKind();
    Check(FileSave() == 0, "FileSave over the new file");
    Check(FileClose() == 0, "FileClose");
    Check(Call(FileOpen, name) == 0, "FileOpen of the saved file");
    ReadEveryKind();
    SearchAndInsert();
    Failures(folder + "/missing.xls");
#ifdef ORV2_EXCEL_CHECK
    ServerReleased("after the failures");
    OtherModelThread(path);
    CoUninitialize();
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK,
          "the library ended exactly the initialisations of automation it made");
    CoUninitialize();
#endif
    for (const std::u16string& text : g_shown) std::printf("unexpected message: %s\n", Shown(text).c_str());

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
