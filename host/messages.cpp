/*
 * Chooses the text that heads an export's error message box, in Croatian or English. ExportText
 * first handles the four file exports in a switch, where Join splices the file name between fixed
 * pieces of text. Every other export is found by a linear scan of kFixed, whose rows pair an
 * ExportId with the texts of both languages. The language value picks English only when it equals
 * kEnglish, so any other number yields Croatian, and an export found in neither place gets an
 * empty text. Each text ends in a blank line, or in a heading line for the Croatian save and close
 * texts, so that the error's own message can follow.
 */
#include "host/messages.h"

namespace xls {
namespace {

// A row of kFixed: an export and its text in each language. The pointers refer to string literals,
// which live for the whole run, so the table needs no owned storage and is built at compile time.
struct FixedTexts {
    ExportId id;
    const char16_t* croatian;
    const char16_t* english;
};

// Texts that name no file. The blanks before the line breaks of LanguageSet, and the
// spelling of the English texts, are as the host's users have always seen them.
constexpr FixedTexts kFixed[] = {
    {ExportId::CellWriteString256,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteString256>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteString256>\r\n\r\n"},
    {ExportId::CellWriteString32k,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteString32k>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteString32k>\r\n\r\n"},
    {ExportId::CellWriteFormula32k,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteFormula32k>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteFormula32k>\r\n\r\n"},
    {ExportId::CellWriteDateTime,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteDateTime>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteDateTime>\r\n\r\n"},
    {ExportId::CellWriteDate,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteDate>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteDate>\r\n\r\n"},
    {ExportId::CellWriteTime,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteTime>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteTime>\r\n\r\n"},
    {ExportId::CellWriteInteger,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteInteger>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteInteger>\r\n\r\n"},
    {ExportId::CellWriteDouble,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteDouble>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteDouble>\r\n\r\n"},
    {ExportId::CellWriteBoolean,
     u"Došlo je do pogreške prilikom ažuriranja podataka u .XLS datoteci. <CellWriteBoolean>\r\n\r\n",
     u"Error during writing data in .XLS file. <CellWriteBoolean>\r\n\r\n"},
    {ExportId::CellReadString256,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadString256>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadString256>\r\n\r\n"},
    {ExportId::CellReadString32k,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadString32k>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadString32k>\r\n\r\n"},
    {ExportId::CellReadFormula32k,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadFormula32k>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadFormula32k>\r\n\r\n"},
    {ExportId::CellReadDateTime,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadDateTime>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadDateTime>\r\n\r\n"},
    {ExportId::CellReadDate,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadDate>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadDate>\r\n\r\n"},
    {ExportId::CellReadTime,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadTime>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadTime>\r\n\r\n"},
    {ExportId::CellReadInteger,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadInteger>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadInteger>\r\n\r\n"},
    {ExportId::CellReadDouble,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadDouble>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadDouble>\r\n\r\n"},
    {ExportId::CellReadBoolean,
     u"Došlo je do pogreške prilikom čitanja podataka iz .XLS datoteke. <CellReadBoolean>\r\n\r\n",
     u"Error during reading data from .XLS file. <CellReadBoolean>\r\n\r\n"},
    {ExportId::FindSheet, u"Došlo je do pogreške prilikom traženja sheet-a u .XLS datoteci. <FindSheet>\r\n\r\n",
     u"Error during finding sheet in .XLS file. <FindSheet>\r\n\r\n"},
    {ExportId::FindColumn, u"Došlo je do pogreške prilikom traženja podataka u .XLS datoteci. <FindColumn>\r\n\r\n",
     u"Error during finding data in .XLS file. <FindColumn>\r\n\r\n"},
    {ExportId::FindRow, u"Došlo je do pogreške prilikom traženja podataka u .XLS datoteci. <FindRow>\r\n\r\n",
     u"Error during finding data in .XLS file. <FindRow>\r\n\r\n"},
    {ExportId::SheetAdd, u"Došlo je do pogreške prilikom uređivanja stranica u .XLS datoteci. <SheetAdd>\r\n\r\n",
     u"Error during changing sheets in .XLS file. <SheetAdd>\r\n\r\n"},
    {ExportId::SheetDelete,
     u"Došlo je do pogreške prilikom uređivanja stranica u .XLS datoteci. <SheetDelete>\r\n\r\n",
     u"Error during changing sheets in .XLS file. <SheetDelete>\r\n\r\n"},
    {ExportId::SheetCount, u"Došlo je do pogreške prilikom uređivanja stranica u .XLS datoteci. <SheetCount>\r\n\r\n",
     u"Error during changing sheets in .XLS file. <SheetCount>\r\n\r\n"},
    {ExportId::SheetRename,
     u"Došlo je do pogreške prilikom uređivanja stranica u .XLS datoteci. <SheetRename>\r\n\r\n",
     u"Error during changing sheets in .XLS file. <SheetRename>\r\n\r\n"},
    {ExportId::NamedCellPosition,
     u"Došlo je do pogreške prilikom pretrage imenovanih ćelija u .XLS datoteci. <NamedCellPosition>\r\n\r\n",
     u"Error during finding named cells in .XLS file. <NamedCellPosition>\r\n\r\n"},
    {ExportId::NamedRangeAdd,
     u"Došlo je do pogreške prilikom kreiranja imenovanog skupa ćelija u .XLS datoteci. <NamedRangeAdd>\r\n\r\n",
     u"Error during creating named range in .XLS file. <NamedRangeAdd>\r\n\r\n"},
    {ExportId::CopyRow, u"Došlo je do pogreške prilikom uređivanja podataka u .XLS datoteci. <CopyRow>\r\n\r\n",
     u"Error during changing rows in .XLS file. <CopyRow>\r\n\r\n"},
    {ExportId::CopyCell, u"Došlo je do pogreške prilikom kopiranja podataka u .XLS datoteci. <CopyCell>\r\n\r\n",
     u"Error during copy data in .XLS file. <CopyCell>\r\n\r\n"},
    {ExportId::InsertRows, u"Došlo je do pogreške prilikom uređivanja podataka u .XLS datoteci. <InsertRows>\r\n\r\n",
     u"Error during changing rows in .XLS file. <InsertRows>\r\n\r\n"},
    {ExportId::DeleteRow, u"Došlo je do pogreške prilikom uređivanja podataka u .XLS datoteci. <DeleteRow>\r\n\r\n",
     u"Error during changing rows in .XLS file. <DeleteRow>\r\n\r\n"},
    {ExportId::ExecMacro,
     u"Došlo je do pogreške prilikom pokretanja makro naredbe u .XLS datoteci. <ExecMacro>\r\n\r\n",
     u"Error during executing macro in .XLS file. <ExecMacro>\r\n\r\n"},
    {ExportId::Version, u"Došlo je do pogreške prilikom čitanja verzije DLL-a.\r\n\r\n",
     u"Error during reading DLL version.\r\n\r\n"},
    {ExportId::LanguageSet, u"Došlo je do pogreške prilikom postavljanja jezika. \r\n\r\n",
     u"Error during language change. \r\n\r\n"},
    {ExportId::Header, u"Došlo je do pogreške prilikom uređivanja zaglavlja u .XLS datoteci. <Header>\r\n\r\n",
     u"Error during changing Header in .XLS file. <Header>\r\n\r\n"},
    {ExportId::Footer, u"Došlo je do pogreške prilikom uređivanja podnožja u .XLS datoteci. <Footer>\r\n\r\n",
     u"Error during changing footer in .XLS file. <Footer>\r\n\r\n"},
    {ExportId::FontSizeName,
     u"Došlo je do pogreške prilikom ažuriranja fontova u .XLS datoteci. <FontSizeName>\r\n\r\n",
     u"Error during writing font data in .XLS file. <FontSizeName>\r\n\r\n"},
    {ExportId::FontColor, u"Došlo je do pogreške prilikom ažuriranja fontova u .XLS datoteci. <FontColor>\r\n\r\n",
     u"Error during writing font data in .XLS file. <FontColor>\r\n\r\n"},
    {ExportId::BackgroundColor,
     u"Došlo je do pogreške prilikom ažuriranja boje pozadine u .XLS datoteci. <BackgroundColor>\r\n\r\n",
     u"Error during writing background color data in .XLS file. <BackgroundColor>\r\n\r\n"},
    {ExportId::Align, u"Došlo je do pogreške prilikom postavljanja poravnanja u .XLS datoteci. <Align>\r\n\r\n",
     u"Error during seting alignment in .XLS file. <Align>\r\n\r\n"},
    {ExportId::FontFormat, u"Došlo je do pogreške prilikom oblikovanja fonta u .XLS datoteci. <FontFormat>\r\n\r\n",
     u"Error during font formatting in .XLS file. <FontFormat>\r\n\r\n"},
    {ExportId::Border, u"Došlo je do pogreške prilikom postavljanja rubova u .XLS datoteci. <Border>\r\n\r\n",
     u"Error during adjusting borders in .XLS file. <Border>\r\n\r\n"},
};

// Concatenates three pieces into a new string. For a = File open error with this file: <, b =
// book.xls and c = >. with two line breaks, the result is File open error with this file:
// <book.xls>. followed by the two line breaks.
std::u16string Join(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
    // Copying into owned storage first lets the result outlive the views, which can refer to the
    // caller's strings.
    std::u16string text(a);
    text += b;
    text += c;
    return text;
}

}  // namespace

// Returns a new string on every call and reads no shared state itself. The language comes only
// from the parameter, so the caller decides which setting applies.
std::u16string ExportText(ExportId id, int32_t language, std::u16string_view fileName) {
    // Only exactly kEnglish (1) chooses English. 0 and every other value, such as 2 or -1, give
    // the Croatian text, which is the same fallback LanguageSet uses when it stores an unknown
    // language.
    bool english = language == kEnglish;
    // The file exports come first because their texts embed fileName; the table below holds only
    // texts that name no file.
    switch (id) {
        case ExportId::FileNew:
            // The English and Croatian texts both wrap the name in angle brackets. With fileName
            // C:\data\a.xls, the English result reads File create error with this file:
            // <C:\data\a.xls>. and ends in a blank line.
            return english ? Join(u"File create error with this file: <", fileName, u">.\r\n\r\n")
                           : Join(u"Došlo je do pogreške prilikom kreiranja <", fileName, u"> datoteke.\r\n\r\n");
        case ExportId::FileOpen:
            // Same shape as FileNew, with the open wording; an empty fileName still gives the
            // brackets, as <>.
            return english ? Join(u"File open error with this file: <", fileName, u">.\r\n\r\n")
                           : Join(u"Došlo je do pogreške prilikom otvaranja <", fileName, u"> datoteke.\r\n\r\n");
        case ExportId::FileSave:
            // The English save text ignores fileName entirely. The Croatian one names the file and
            // ends with an Original message: line, so the error's own message reads as its
            // continuation.
            return english ? std::u16string(u"Error during saving .XLS file.\r\n\r\n")
                           : Join(u"Spremanje u .XLS datoteku nije uspjelo. Ponovite izvođenje programa a prethodno "
                                  u"zatvorite ostale programe koji koriste <",
                                  fileName, u"> datoteku.\r\n\r\nOriginal message:\r\n");
        case ExportId::FileClose:
            // Mirrors FileSave: only the Croatian close text carries the file name and the
            // Original message: heading.
            return english ? std::u16string(u"Error during closing .XLS file.\r\n\r\n")
                           : Join(u"Zatvaranje .XLS datoteke nije uspjelo. Ponovite izvođenje programa a prethodno "
                                  u"zatvorite ostale programe koji koriste <",
                                  fileName, u"> datoteku.\r\n\r\nOriginal message:\r\n");
        // Every other id, including the ones that name no file, falls through to the table lookup.
        default:
            break;
    }
    // Linear scan of the 42 rows. The first row with a matching id supplies the text, and the
    // chosen pointer converts to a new std::u16string.
    for (const FixedTexts& t : kFixed)
        if (t.id == id) return english ? t.english : t.croatian;
    // An id in neither the switch nor the table gets an empty text, so only the error's own
    // message follows it. A new export needs a row in kFixed or a case above to get a heading.
    return {};
}

}  // namespace xls
