// The formula handler with the name lists: formula text through tokens and back, names
// and external books, rows inserted and deleted, sheets deleted.
#include <gtest/gtest.h>

#include "engine/formula/formula_handler.h"
#include "engine/biff/biff_strings.h"
#include "engine/biff/record_bytes.h"
#include "formula/names_support.h"

namespace xls {
namespace {

using test::TFakeBook;

TInternalName* DefineName(TFormulaHandler& h, const std::u16string& name,
                          const std::u16string& definition) {
    TInternalName* n = h.InternalNames().Add();
    n->SetName(name);
    n->SetDefinition(definition);
    return n;
}

TEST(FormulaHandler, FormulasReadBackAsTheSameText) {
    TFakeBook book({u"Sheet1", u"Sheet2", u"My Data"});
    DefineName(book.Handler, u"Total", u"Sheet2!$A$1:$A$10");
    for (const char16_t* text : {
             u"Sheet2!A1+Sheet2!$B$3", u"SUM(Sheet2!A1:B10)", u"'My Data'!C3*2",
             u"SUM(Sheet1!A1,'My Data'!A1:A3)", u"Total*2", u"SUM(Total)",
             u"'C:\\dir\\[Book.xls]Data'!A1", u"'C:\\dir\\[Book.xls]Data'!$A$1:$B$2+1"}) {
        EXPECT_EQ(book.Decode(book.Encode(text)), text);
    }
}

// A span of sheets is one EXTERNSHEET entry from its first to its last sheet, in either
// order; a deleted sheet inside it shrinks it.
TEST(FormulaHandler, SpansOfSheets) {
    TFakeBook book({u"Sheet1", u"Sheet2", u"My Data", u"Sheet4"});
    const struct {
        const char16_t* Text;
        const char16_t* Shown;
    } cases[] = {
        {u"SUM(Sheet1:Sheet4!A1)", u"SUM(Sheet1:Sheet4!A1)"},
        {u"SUM(Sheet4:Sheet2!$A$1:B3)", u"SUM(Sheet2:Sheet4!$A$1:B3)"},
        {u"SUM('Sheet1:My Data'!A1)", u"SUM('Sheet1:My Data'!A1)"},
    };
    std::vector<std::vector<uint8_t>> encoded;
    for (const auto& c : cases) {
        encoded.push_back(book.Encode(c.Text));
        EXPECT_EQ(book.Decode(encoded.back()), c.Shown);
    }
    const TExternalNames& ext = book.Handler.ExternalNames();
    ASSERT_EQ(ext.ExtSheets.Count(), 3);
    EXPECT_EQ(ext.ExtSheets[1].FirstSheet, 1);
    EXPECT_EQ(ext.ExtSheets[1].LastSheet, 3);
    EXPECT_THROW(book.Encode(u"SUM(Sheet1:Nothing!A1)"), Exception);
    book.DeleteSheet(1);
    EXPECT_EQ(book.Decode(encoded[0]), u"SUM(Sheet1:Sheet4!A1)");
    EXPECT_EQ(book.Decode(encoded[1]), u"SUM('My Data:Sheet4'!$A$1:B3)");
}

TEST(FormulaHandler, OwnSheetsShareOneSupBookAndReuseTheirEntries) {
    TFakeBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
    book.Encode(u"Sheet2!A1+Sheet3!A1");
    book.Encode(u"sheet2!B2");
    const TExternalNames& ext = book.Handler.ExternalNames();
    ASSERT_EQ(ext.SupBooks.Count(), 1);
    EXPECT_EQ(ext.SupBooks[0].Marker, kSupBookOwn);
    EXPECT_EQ(ext.SupBooks[0].TabCount, 3u);
    ASSERT_EQ(ext.ExtSheets.Count(), 2);
    EXPECT_EQ(ext.ExtSheets[0].FirstSheet, 1);
    EXPECT_EQ(ext.ExtSheets[1].FirstSheet, 2);

    test::TRecordCollector out;
    book.Handler.ExternalNames().SetInternalSheetCount(3);
    ext.WriteRecords(out.Writer());
    ASSERT_EQ(out.Records.size(), 2u);
    EXPECT_EQ(test::Hex(out.Records[0].Data), "03000104");
    EXPECT_EQ(test::Hex(out.Records[1].Data), "0200" "000001000100" "000002000200");
}

TEST(FormulaHandler, NoSecondOwnSupBookWhenTheFileHasOneWithoutEntries) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    TExternalNames& ext = book.Handler.ExternalNames();
    const uint8_t addIn[] = {0x01, 0x00, 0x01, 0x3A};
    const uint8_t own[] = {0x02, 0x00, 0x01, 0x04};
    ext.AddSupBook(addIn, sizeof addIn);
    ext.AddSupBook(own, sizeof own);
    const uint8_t sheets[] = {0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFE, 0xFF};
    ext.ReadExternSheet(sheets, sizeof sheets);
    const auto tokens = book.Encode(u"Sheet2!A1");
    EXPECT_EQ(ext.SupBooks.Count(), 2);
    ASSERT_EQ(ext.ExtSheets.Count(), 2);
    EXPECT_EQ(ext.ExtSheets[1].SupBookIndex, 1);
    EXPECT_EQ(book.Decode(tokens), u"Sheet2!A1");
}

TEST(FormulaHandler, ExternalSheetsOfOneBookGetTheirOwnEntries) {
    TFakeBook book({u"Sheet1"});
    const auto a = book.Encode(u"'C:\\dir\\[Book.xls]Data'!A1");
    const auto b = book.Encode(u"'C:\\dir\\[Book.xls]Other'!A1");
    const auto c = book.Encode(u"'c:\\DIR\\[book.XLS]data'!B1");
    const TExternalNames& ext = book.Handler.ExternalNames();
    ASSERT_EQ(ext.SupBooks.Count(), 1);
    EXPECT_EQ(ext.SupBooks[0].SheetCount(), 2);
    EXPECT_EQ(ext.SupBooks[0].TabCount, 2u);
    ASSERT_EQ(ext.ExtSheets.Count(), 2);
    EXPECT_EQ(book.Decode(a), u"'C:\\dir\\[Book.xls]Data'!A1");
    EXPECT_EQ(book.Decode(b), u"'C:\\dir\\[Book.xls]Other'!A1");
    EXPECT_EQ(book.Decode(c), u"'C:\\dir\\[Book.xls]Data'!B1");
    int entry = -1, sheet = -1;
    EXPECT_TRUE(ext.FindExtSheet(u"C:\\dir\\", u"Book.xls", u"OTHER", entry, sheet));
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(sheet, 1);
}

TEST(FormulaHandler, BookTextsOfEncodedPaths) {
    struct Case {
        std::u16string path;
        std::u16string book;
        std::u16string pathText;
    } cases[] = {
        {u"\x01\x01" u"Cdir\x03" u"book.xls", u"C:\\dir\\[book.xls]", u"C:\\dir\\book.xls"},
        {u"\x01" u"book.xls", u"[book.xls]", u"book.xls"},
        {u"\x01\x04" u"up\x03" u"b.xls", u"..\\up\\[b.xls]", u"..\\up\\b.xls"},
        {u"\x01\x01@server\x03share\x03" u"b.xls", u"\\\\server\\share\\[b.xls]",
         u"\\\\server\\share\\b.xls"},
    };
    for (const Case& c : cases) {
        TSupBook b;
        b.FileName = WideToBIFFStr(c.path);
        b.AddSheet(u"S");
        EXPECT_EQ(b.GetBookText(), c.book);
        EXPECT_EQ(b.GetPathText(), c.pathText);
    }
    TExternalNames ext;
    std::vector<uint8_t> rec = {0x01, 0x00, 0x09, 0x00, 0x00};
    for (char ch : std::string("\x01" "book.xls")) rec.push_back(uint8_t(ch));
    rec.insert(rec.end(), {0x01, 0x00, 0x00, 'S'});
    ext.AddSupBook(rec.data(), rec.size());
    ext.ExtSheets.Add(0, 0, 0);
    EXPECT_EQ(ext.GetRefText(0, -1), u"'[book.xls]S'!");
}

// What the decoder writes of a reference to another book (a book with a drive, a server,
// the root of the same drive or no path, a sheet or a name of it) encodes again to the
// same reference, and so does
// the form typed into the application, [Book.xls]Sheet!A1.
TEST(FormulaHandler, ReferencesToOtherBooksEncodeAsTheDecoderWritesThem) {
    TFakeBook book({u"Sheet1"});
    TExternalNames& ext = book.Handler.ExternalNames();
    auto supBook = [&](const std::string& path, std::vector<std::string> sheets, const std::string& name) {
        std::vector<uint8_t> rec = {uint8_t(sheets.size()), 0x00, uint8_t(path.size()), 0x00, 0x00};
        rec.insert(rec.end(), path.begin(), path.end());
        for (const std::string& sheet : sheets) {
            rec.insert(rec.end(), {uint8_t(sheet.size()), 0x00, 0x00});
            rec.insert(rec.end(), sheet.begin(), sheet.end());
        }
        ext.AddSupBook(rec.data(), rec.size());
        std::vector<uint8_t> extName = {0, 0, 0, 0, 0, 0, uint8_t(name.size()), 0x00};
        extName.insert(extName.end(), name.begin(), name.end());
        extName.insert(extName.end(), {0x02, 0x00, 0x1C, 0x17});
        ext.AddExtName(extName.data(), extName.size());
    };
    supBook(std::string("\x01\x01" "C" "data\x03" "Other.xls"), {"Sheet1", "My Data"}, "Costs");
    supBook(std::string("\x01" "Near.xls"), {"Prices"}, "Rate");
    supBook(std::string("\x01\x01@server\x03share\x03" "Far.xls"), {"S"}, "Top");
    supBook(std::string("\x01\x02tmp\x03" "Root.xls"), {"S"}, "Low");
    for (const auto& [b, sheet] : {std::pair{0, 0}, {0, 1}, {1, 0}, {2, 0}}) ext.ExtSheets.Add(b, sheet, sheet);
    for (int b = 0; b < 4; ++b) ext.ExtSheets.Add(b, kExtSheetName, kExtSheetName);
    const struct {
        std::vector<uint8_t> Tokens;
        const char16_t* Text;
    } cases[] = {
        {{0x5A, 0, 0, 1, 0, 1, 0xC0}, u"'C:\\data\\[Other.xls]Sheet1'!B2"},
        {{0x3B, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0}, u"'C:\\data\\[Other.xls]My Data'!$A$1:$B$3"},
        {{0x5A, 2, 0, 0, 0, 0, 0}, u"'[Near.xls]Prices'!$A$1"},
        {{0x5A, 3, 0, 0, 0, 0, 0xC0}, u"'\\\\server\\share\\[Far.xls]S'!A1"},
        {{0x59, 4, 0, 1, 0, 0, 0}, u"C:\\data\\[Other.xls]Costs"},
        {{0x59, 5, 0, 1, 0, 0, 0}, u"[Near.xls]Rate"},
        {{0x59, 6, 0, 1, 0, 0, 0}, u"\\\\server\\share\\[Far.xls]Top"},
        {{0x59, 7, 0, 1, 0, 0, 0}, u"\\tmp\\[Root.xls]Low"},
    };
    for (const auto& c : cases) {
        const std::u16string text = book.Decode(c.Tokens);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(book.Decode(book.Encode(text)), text);
    }
    EXPECT_EQ(ext.SupBooks.Count(), 4);
    EXPECT_EQ(book.Decode(book.Encode(u"[near.xls]prices!$A$1*2")), u"'[Near.xls]Prices'!$A$1*2");
    EXPECT_EQ(book.Decode(book.Encode(u"VLOOKUP(A1,[Near.xls]Rate,2,FALSE)")),
              u"VLOOKUP(A1,[Near.xls]Rate,2,FALSE)");
    // A sheet or book the file does not know is added as written; a name it does not know
    // is refused.
    EXPECT_EQ(book.Decode(book.Encode(u"[Near.xls]Totals!B1+'[New Book.xls]Sheet 1'!C3")),
              u"'[Near.xls]Totals'!B1+'[New Book.xls]Sheet 1'!C3");
    EXPECT_EQ(ext.SupBooks.Count(), 5);
    EXPECT_THROW(book.Encode(u"[Near.xls]Nothing"), Exception);
}

TEST(FormulaHandler, NameTokensKeepTheirNamesWhenNamesAreAdded) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    DefineName(book.Handler, u"Zeta", u"Sheet1!$A$1");
    DefineName(book.Handler, u"Mid", u"Sheet2!$B$2:$C$3");
    const auto tokens = book.Encode(u"Zeta+SUM(Mid)");
    DefineName(book.Handler, u"Alpha", u"Sheet1!$C$1");
    DefineName(book.Handler, u"Beta", u"Zeta");
    EXPECT_EQ(book.Decode(tokens), u"Zeta+SUM(Mid)");
    EXPECT_EQ(book.Handler.InternalNames().GetItem(0)->GetName(), u"Zeta");
    EXPECT_EQ(book.Handler.InternalNames().FindName(u"ALPHA"), 2);
}

TEST(FormulaHandler, NamesReadFromAFileKeepTheirMeaningWhenANameIsAdded) {
    TFakeBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
    TInternalNames& names = book.Handler.InternalNames();
    for (const auto& r : test::LoadRecordFixture("namesdemo.xls")) {
        if (r.Id == BIFFRECID_NAME) names.ReadName(r.Data.data(), r.Data.size());
        if (r.Id == BIFFRECID_SUPBOOK) book.Handler.ExternalNames().AddSupBook(r.Data.data(), r.Data.size());
        if (r.Id == BIFFRECID_EXTERNSHEET)
            book.Handler.ExternalNames().ReadExternSheet(r.Data.data(), r.Data.size());
    }
    const int count = names.Count();
    std::vector<std::vector<uint8_t>> formulas;
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i) {
        formulas.push_back({0x23, uint8_t(i + 1), 0, 0, 0});
        texts.push_back(book.Decode(formulas.back()));
        // Names of other sheets than the formula's come with their sheet.
        const std::u16string name = names.GetItem(i)->GetName();
        EXPECT_EQ(texts.back().substr(texts.back().size() - name.size()), name);
        EXPECT_EQ(texts.back().size() == name.size(), names.GetItem(i)->SheetIndex <= 1);
    }
    DefineName(book.Handler, u"AAA_first", u"Sheet1!$A$1");
    for (int i = 0; i < count; ++i) EXPECT_EQ(book.Decode(formulas[size_t(i)]), texts[size_t(i)]);
}

TEST(FormulaHandler, RedefiningThePrintAreaKeepsItsPlace) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    TInternalNames& names = book.Handler.InternalNames();
    auto builtin = [&](uint8_t code, const std::u16string& def) {
        TInternalName* n = names.Add();
        n->NameOptions = kNameBuiltIn;
        n->NameData = std::string("\0", 1) + char(code);
        n->SetDefinition(def);
        return n;
    };
    builtin(kBuiltInPrintArea, u"Sheet1!$A$1:$B$2");
    builtin(kBuiltInPrintTitles, u"Sheet1!$A$1:$IV$1");
    DefineName(book.Handler, u"Other", u"Sheet2!$A$1");
    const auto tokens = book.Encode(u"ROWS(Print_Area)+ROWS(Other)");
    TInternalName* replaced = builtin(kBuiltInPrintArea, u"Sheet1!$A$1:$C$9");
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.GetItem(0), replaced);
    EXPECT_EQ(replaced->SheetIndex, 1);
    EXPECT_EQ(replaced->GetRow2(), 8);
    EXPECT_EQ(names.GetItem(1)->BuiltInCode(), kBuiltInPrintTitles);
    EXPECT_EQ(book.Decode(tokens), u"ROWS(Print_Area)+ROWS(Other)");
    EXPECT_THROW(builtin(kBuiltInPrintArea, u"1+2"), Exception);
}

TEST(FormulaHandler, DeletingANameRenumbersTheTokensAndBreaksItsOwn) {
    TFakeBook book({u"Sheet1"});
    TInternalNames& names = book.Handler.InternalNames();
    DefineName(book.Handler, u"First", u"Sheet1!$A$1");
    DefineName(book.Handler, u"Second", u"Sheet1!$A$2");
    TInternalName* third = DefineName(book.Handler, u"Third", u"First+Second");
    auto cell = book.Encode(u"Second+First");
    int changes = 0;
    names.OnChange = [&](TInternalNames*, int delta) { changes += delta; };
    names.OnRemap = [&](const TNameRemap& remap) {
        RemapNameTokens(cell.data(), int(cell.size()), remap);
    };
    names.Delete(0);
    EXPECT_EQ(changes, -1);
    EXPECT_EQ(book.Decode(cell), u"Second+#REF!");
    std::u16string text;
    book.Handler.DecodeFormula(third->Definition.data(), int(third->Definition.size()), text);
    EXPECT_EQ(text, u"#REF!+Second");
}

// A name of another sheet (Sheet2!Local) is read from files as a ptgNameX token through
// the workbook's own entry: it follows the name list as ptgName tokens do, and becomes a
// 3-D reference error of the same size when its name goes.
TEST(FormulaHandler, SheetQualifiedNameTokensFollowARemovedName) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    TInternalNames& names = book.Handler.InternalNames();
    TExternalNames& ext = book.Handler.ExternalNames();
    DefineName(book.Handler, u"First", u"Sheet1!$A$1")->SheetIndex = 1;
    DefineName(book.Handler, u"Local", u"Sheet2!$B$2")->SheetIndex = 2;
    DefineName(book.Handler, u"Last", u"Sheet2!$C$3")->SheetIndex = 2;
    const int own = ext.ExtSheets[ext.GetSheetRefIndex(0, 2)].SupBookIndex;
    const uint8_t entry = uint8_t(ext.ExtSheets.Add(own, kExtSheetName, kExtSheetName));
    // Sheet2!Last + Sheet1!First + Sheet2!Local, as names 3, 1 and 2.
    std::vector<uint8_t> cell = {0x39, entry, 0, 3, 0, 0, 0, 0x39, entry, 0, 1, 0, 0, 0, 0x03,
                                 0x39, entry, 0, 2, 0, 0, 0, 0x03};
    EXPECT_EQ(book.Decode(cell), u"Sheet2!Last+First+Sheet2!Local");
    TInternalName* all = names.Add();
    all->SetName(u"All");
    all->Definition.assign(cell.begin(), cell.end());
    all->TokenLength = int(cell.size());
    names.OnRemap = [&](const TNameRemap& remap) {
        RemapNameTokens(cell.data(), int(cell.size()), remap, names.OwnBookEntry);
    };
    names.Delete(0);
    EXPECT_EQ(book.Decode(cell), u"Sheet2!Last+#REF!#REF!+Sheet2!Local");
    std::u16string text;
    book.Handler.DecodeFormula(all->Definition.data(), all->TokenLength, text);
    EXPECT_EQ(text, u"Sheet2!Last+#REF!#REF!+Sheet2!Local");
}

TEST(FormulaHandler, RowsInsertedMoveNamesOfTheirSheet) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    auto* below = DefineName(book.Handler, u"Below", u"Sheet1!$A$12:$A$20");
    auto* spans = DefineName(book.Handler, u"Spans", u"Sheet1!$A$5:$A$15");
    auto* above = DefineName(book.Handler, u"Above", u"Sheet1!$A$1:$A$3");
    auto* other = DefineName(book.Handler, u"Other", u"Sheet2!$A$12:$A$20");
    auto* edge = DefineName(book.Handler, u"Edge", u"Sheet1!$A$65535");
    auto* both = DefineName(book.Handler, u"Both", u"SUM(Sheet1!$A$12,Sheet2!$A$12)");
    // A relative row of a name is an offset from the cell that uses it.
    auto* relative = DefineName(book.Handler, u"Relative", u"Sheet1!A12");
    book.Handler.InsertRows(0, 10, 2);
    auto text = [&](TInternalName* n) {
        std::u16string t;
        book.Handler.DecodeFormula(n->Definition.data(), int(n->Definition.size()), t);
        return t;
    };
    EXPECT_EQ(text(below), u"Sheet1!$A$14:$A$22");
    EXPECT_EQ(text(spans), u"Sheet1!$A$5:$A$17");
    EXPECT_EQ(text(above), u"Sheet1!$A$1:$A$3");
    EXPECT_EQ(text(other), u"Sheet2!$A$12:$A$20");
    EXPECT_EQ(text(edge), u"Sheet1!#REF!");
    EXPECT_EQ(text(both), u"SUM(Sheet1!$A$14,Sheet2!$A$12)");
    EXPECT_EQ(text(relative), u"Sheet1!A12");
}

TEST(FormulaHandler, RowsDeletedMoveOrDeleteNames) {
    TFakeBook book({u"Sheet1"});
    auto* inside = DefineName(book.Handler, u"Inside", u"Sheet1!$A$6:$A$8");
    auto* tail = DefineName(book.Handler, u"Tail", u"Sheet1!$A$1:$A$7");
    auto* head = DefineName(book.Handler, u"Head", u"Sheet1!$A$7:$A$20");
    auto* spans = DefineName(book.Handler, u"Spans", u"Sheet1!$A$2:$A$30");
    auto* cell = DefineName(book.Handler, u"Cell", u"Sheet1!$B$40");
    book.Handler.DeleteRows(0, 5, 9);
    auto text = [&](TInternalName* n) {
        std::u16string t;
        book.Handler.DecodeFormula(n->Definition.data(), int(n->Definition.size()), t);
        return t;
    };
    EXPECT_EQ(text(inside), u"Sheet1!#REF!");
    EXPECT_EQ(text(tail), u"Sheet1!$A$1:$A$5");
    EXPECT_EQ(text(head), u"Sheet1!$A$6:$A$15");
    EXPECT_EQ(text(spans), u"Sheet1!$A$2:$A$25");
    EXPECT_EQ(text(cell), u"Sheet1!$B$35");
}

TEST(FormulaHandler, ThreeDReferencesInFormulasFollowRows) {
    TFakeBook book({u"Sheet1", u"Sheet2"});
    auto tokens = book.Encode(u"Sheet2!A5+SUM(Sheet2!A1:A10)+Sheet1!A5");
    book.Handler.AdjustRows3D(tokens.data(), int(tokens.size()), 1, 2, 3);
    EXPECT_EQ(book.Decode(tokens), u"Sheet2!A8+SUM(Sheet2!A1:A13)+Sheet1!A5");
    book.Handler.AdjustRows3D(tokens.data(), int(tokens.size()), 1, 4, -5);
    EXPECT_EQ(book.Decode(tokens), u"Sheet2!#REF!+SUM(Sheet2!A1:A8)+Sheet1!A5");
}

TEST(FormulaHandler, DeletedSheetTurnsItsReferencesIntoRefErrors) {
    TFakeBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
    TInternalNames& names = book.Handler.InternalNames();
    const auto a = book.Encode(u"Sheet2!A1+Sheet3!B2");
    TInternalName* local2 = names.Add();
    local2->SetName(u"Local");
    local2->SetDefinition(u"Sheet2!$A$1");
    local2->SheetIndex = 2;
    TInternalName* local3 = names.Add();
    local3->NameData = WideToBIFFStr(u"Local");
    local3->SetDefinition(u"Sheet3!$A$1");
    local3->SheetIndex = 3;
    auto byName = book.Encode(u"Local");
    names.OnRemap = [&](const TNameRemap& remap) {
        RemapNameTokens(byName.data(), int(byName.size()), remap);
    };
    book.DeleteSheet(1);
    EXPECT_EQ(book.Decode(a), u"#REF!A1+Sheet3!B2");
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names.GetItem(0), local3);
    EXPECT_EQ(local3->SheetIndex, 2);
    EXPECT_EQ(book.Decode(byName), u"#REF!");
    const TExternalNames& ext = book.Handler.ExternalNames();
    EXPECT_EQ(ext.ExtSheets[0].FirstSheet, kExtSheetDeleted);
    EXPECT_EQ(ext.ExtSheets[1].FirstSheet, 1);
}

TEST(FormulaHandler, IndexesFromTokensAndFilesAreChecked) {
    TFakeBook book({u"Sheet1"});
    const std::vector<uint8_t> badSheet = {0x3A, 0x63, 0x00, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(book.Decode(badSheet), u"#REF!A1");
    const std::vector<uint8_t> badName = {0x23, 0x09, 0x00, 0x00, 0x00};
    EXPECT_EQ(book.Decode(badName), u"#NAME?");
    const std::vector<uint8_t> badNameX = {0x39, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(book.Decode(badNameX), u"#REF!");
    // An entry that points at a SUPBOOK the file does not have, and at a sheet this
    // workbook does not have.
    TExternalNames& ext = book.Handler.ExternalNames();
    const uint8_t own[] = {0x01, 0x00, 0x01, 0x04};
    ext.AddSupBook(own, sizeof own);
    const uint8_t sheets[] = {0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x05, 0x00, 0x05, 0x00};
    ext.ReadExternSheet(sheets, sizeof sheets);
    EXPECT_EQ(book.Decode({0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}), u"#REF!A1");
    EXPECT_EQ(book.Decode({0x3A, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC0}), u"#REF!A1");
    TFormulaValue v;
    EXPECT_THROW(ext.GetExtNameValue(7, 1, v), Exception);
    EXPECT_THROW(ext.GetExtNameValue(0, 1, v), Exception);
}

TEST(ExternalNames, DamagedRecordsFailCleanly) {
    TExternalNames ext;
    const uint8_t crn[] = {0x02, 0x01, 0x00, 0x00};
    EXPECT_THROW(ext.AddCRN(0, crn, sizeof crn), Exception);  // no SUPBOOK
    const uint8_t shortBook[] = {0x05, 0x00, 0x10, 0x00, 0x01, 'a', 0};
    EXPECT_THROW(ext.AddSupBook(shortBook, sizeof shortBook), Exception);
    const uint8_t book[] = {0x01, 0x00, 0x01, 0x00, 0x00, 'b', 0x01, 0x00, 0x00, 'S'};
    ext.AddSupBook(book, sizeof book);
    EXPECT_THROW(ext.AddCRN(1, crn, sizeof crn), Exception);
    EXPECT_THROW(ext.AddCRN(0, crn, 3), Exception);
    const uint8_t sheets[] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_THROW(ext.ReadExternSheet(sheets, sizeof sheets), Exception);
    const uint8_t name[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 'x'};
    EXPECT_THROW(ext.AddExtName(name, sizeof name), Exception);
}

TEST(ExternalNames, ExternNameKeepsItsScopeAndCachedValues) {
    TExternalNames ext;
    const uint8_t book[] = {0x01, 0x00, 0x01, 0x00, 0x00, 'b', 0x01, 0x00, 0x00, 'S'};
    ext.AddSupBook(book, sizeof book);
    // A name of sheet 1 of the book with its definition, and a DDE item with cached values.
    const std::vector<uint8_t> scoped = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00,
                                         'a', 'b', 'c', 0x02, 0x00, 0x1C, 0x17};
    const std::vector<uint8_t> dde = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 'i',
                                      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0xF0, 0x3F};
    ext.AddExtName(scoped.data(), scoped.size());
    ext.AddExtName(dde.data(), dde.size());
    test::TRecordCollector out;
    ext.WriteRecords(out.Writer());
    ASSERT_EQ(out.Records.size(), 3u);
    EXPECT_EQ(test::Hex(out.Records[1].Data), test::Hex(scoped));
    EXPECT_EQ(test::Hex(out.Records[2].Data), test::Hex(dde));
    EXPECT_EQ(ext.SupBooks[0].ExtNames[1].GetKind(), enkDDE);
}

TEST(ExternalNames, CachedValuesOfExternalNames) {
    TExternalNames ext;
    const uint8_t book[] = {0x01, 0x00, 0x01, 0x00, 0x00, 'b', 0x01, 0x00, 0x00, 'S'};
    ext.AddSupBook(book, sizeof book);
    // Columns 2..4 of row 0: a number, a string, a boolean.
    std::vector<uint8_t> crn = {0x04, 0x02, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x04, 0x40,
                                0x02, 0x02, 0x00, 0x00, 'h', 'i', 0x04, 0x01, 0, 0, 0, 0, 0, 0, 0};
    ext.AddXCT(0);
    ext.AddCRN(0, crn.data(), crn.size());
    TFormulaValue v;
    ext.SupBooks[0].Sheets[0]->GetCachedValue(3, 0, v);
    EXPECT_EQ(v.Kind, fvkString);
    EXPECT_EQ(v.String, u"hi");
    ext.SupBooks[0].Sheets[0]->GetCachedValue(2, 0, v);
    EXPECT_EQ(v.Number, 2.5);
    ext.SupBooks[0].Sheets[0]->GetCachedValue(4, 0, v);
    EXPECT_EQ(v.Kind, fvkBoolean);
    ext.SupBooks[0].Sheets[0]->GetCachedValue(5, 0, v);
    EXPECT_EQ(v.Kind, fvkError);
    // An external name defined as a 3-D cell of the book reads its cached value, with one
    // sheet number or with the first and last sheet, as the application writes it. Any
    // other definition, a cut one too, gives the name's text.
    const struct {
        std::vector<uint8_t> Definition;
        const char16_t* Value;
    } names[] = {
        {{0x3A, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}, u"hi"},
        {{0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}, u"hi"},
        {{0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xC0}, u"hi"},
        {{0x3B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00}, u"n"},
        {{0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}, u"n"},
        {{0x3A, 0x00, 0x00, 0x00}, u"n"},
        {{0x3A}, u"n"},
        {{0x1C, 0x17}, u"n"},
    };
    ext.ExtSheets.Add(0, kExtSheetName, kExtSheetName);
    int index = 0;
    for (const auto& n : names) {
        std::vector<uint8_t> name = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 'n', uint8_t(n.Definition.size()), 0x00};
        name.insert(name.end(), n.Definition.begin(), n.Definition.end());
        ext.AddExtName(name.data(), name.size());
        TFormulaValue value;
        ext.GetExtNameValue(0, ++index, value);
        EXPECT_EQ(value.Kind, fvkString) << index;
        EXPECT_EQ(value.String, n.Value) << index;
    }
}

TEST(InternalNames, SettingNamesAndDefinitions) {
    TFakeBook book({u"Sheet1"});
    TInternalNames& names = book.Handler.InternalNames();
    TInternalName* n = names.Add();
    try {
        n->SetName(u"AB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid name. Must be at least 3 characters");
    }
    EXPECT_THROW(n->SetDefinition(u"Sheet1!A1"), Exception);
    n->SetName(u"ABC");
    EXPECT_EQ(n->NameData, std::string("\x01" "A\0B\0C\0", 7));
    try {
        names.Add()->SetName(u"abc");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "There is allready an area named abc");
    }
    n->SetDefinition(u"'Sheet1'!A1:B2");
    EXPECT_EQ(n->Definition.size(), 11u);
    EXPECT_EQ(n->GetRow1(), 0);
    EXPECT_EQ(n->GetRow2(), 1);
    EXPECT_EQ(n->GetCol1(), 0);
    // The unnamed name added by the failed call is not written.
    test::TRecordCollector out;
    names.WriteRecords(out.Writer());
    EXPECT_EQ(out.Records.size(), 1u);
    TInternalName* cell = names.Add();
    cell->SetName(u"Cell");
    cell->SetDefinition(u"Sheet1!$B$3");
    cell->SetDeleted();
    EXPECT_EQ(cell->Definition[0], 0x3C);
    try {
        cell->GetRow1();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Name is not of requested type.");
    }
}

TEST(InternalNames, NameRecordWithTextsAndArrayDataRoundTrips) {
    TEncodeFormula encoder;
    TInternalNames names(&encoder);
    // Name "Arr" = {1,"ab"} with a menu text "m" and a status text "st".
    std::vector<uint8_t> rec = {0x00, 0x00, 0x00, 0x03, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x00, 0x02, 0x00, 'A', 'r', 'r',
                                0x60, 0, 0, 0, 0, 0, 0, 0,
                                0x01, 0x00, 0x00,
                                0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                0x02, 0x02, 0x00, 0x00, 'a', 'b',
                                0x00, 'm', 0x00, 's', 't'};
    names.ReadName(rec.data(), rec.size());
    const TInternalName* n = names.GetItem(0);
    EXPECT_EQ(n->TokenLength, 8);
    EXPECT_EQ(n->Definition.size(), 8u + 3 + 9 + 6);
    EXPECT_EQ(n->MenuText, std::string("\0m", 2));
    EXPECT_EQ(n->StatusText, std::string("\0st", 3));
    test::TRecordCollector out;
    names.WriteRecords(out.Writer());
    ASSERT_EQ(out.Records.size(), 1u);
    EXPECT_EQ(test::Hex(out.Records[0].Data), test::Hex(rec));
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

TEST(FormulaHandler, ReadsAndWritesTheRecordsOfBiff8WorkbooksOnly) {
    const auto records = test::LoadRecordFixture("invalid_formula.xls");
    test::TFakeBook book({u"Sheet1"});
    for (const auto& r : records) {
        ASSERT_TRUE(book.Handler.ReadsRecord(r.Id));
        book.Handler.ReadRecord(r.Id, r.Data.data(), r.Data.size());
    }
    test::TRecordCollector out;
    book.Handler.WriteRecords(out.Writer());
    ASSERT_EQ(out.Records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(test::Hex(out.Records[i].Data), test::Hex(records[i].Data)) << i;

    // A BIFF5 workbook keeps these records raw and is given none of the BIFF8 layout: its
    // formulas refer to no other sheet, and it takes no new name.
    test::TFakeBook old({u"Sheet1", u"Sheet2"});
    old.Handler.SetVersion(xvExcel50);
    EXPECT_THROW(old.Encode(u"Sheet2!A1"), Exception);
    EXPECT_THROW(DefineName(old.Handler, u"Total", u"Sheet2!$A$1"), Exception);
    for (uint16_t id : {BIFFRECID_SUPBOOK, BIFFRECID_EXTERNSHEET, BIFFRECID_NAME, BIFFRECID_XCT})
        EXPECT_FALSE(old.Handler.ReadsRecord(id));
    test::TRecordCollector none;
    old.Handler.WriteRecords(none.Writer());
    EXPECT_TRUE(none.Records.empty());

    const uint8_t xct[] = {0xFE, 0xFF, 0x00, 0x00};
    EXPECT_EQ(TFormulaHandler::XCTCount(xct, sizeof xct), 2);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

TEST(ExternalNames, LongSupBookGoesOnInContinueRecordsCutBetweenNames) {
    TExternalNames ext;
    int entry = 0, book = 0;
    std::vector<std::u16string> names;
    for (int i = 0; i < 400; ++i) {
        std::u16string name = u"A rather long sheet name " + std::u16string(1, char16_t(u'A' + i % 26));
        name += char16_t(u'0' + i / 100) + std::u16string(1, char16_t(u'0' + i / 10 % 10)) +
                std::u16string(1, char16_t(u'0' + i % 10));
        if (i % 7 == 0) name += u"\u00e9\u4e2d";
        names.push_back(name);
        ext.AddExtSheetRef(u"C:\\dir\\", u"Big.xls", name, entry, book);
    }
    test::TRecordCollector out;
    ext.WriteRecords(out.Writer());
    std::vector<uint8_t> joined;
    std::vector<size_t> starts;
    size_t pieces = 0;
    for (const auto& r : out.Records) {
        if (r.Id != BIFFRECID_SUPBOOK && r.Id != BIFFRECID_CONTINUE) continue;
        EXPECT_LE(r.Data.size(), 8224u);
        if (r.Id == BIFFRECID_CONTINUE) starts.push_back(joined.size());
        joined.insert(joined.end(), r.Data.begin(), r.Data.end());
        ++pieces;
    }
    EXPECT_GT(pieces, 1u);
    TExternalNames back;
    back.AddSupBook(joined.data(), joined.size(), starts);
    ASSERT_EQ(back.SupBooks[0].SheetCount(), 400);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(back.SupBooks[0].Sheets[size_t(i)]->GetName(), names[size_t(i)]);
}

TEST(ExternalNames, TextsCutByAContinueRecordGoOnWithTheirOwnFlag) {
    // ctab 2, path "pq" cut after "p" (8-bit both), sheet "abcd" cut after "ab", going on as
    // UTF-16 "cd", then sheet "x".
    const std::vector<uint8_t> first = {0x02, 0x00, 0x02, 0x00, 0x00, 'p'};
    const std::vector<uint8_t> second = {0x00, 'q', 0x04, 0x00, 0x00, 'a', 'b'};
    const std::vector<uint8_t> third = {0x01, 'c', 0x00, 'd', 0x00, 0x01, 0x00, 0x00, 'x'};
    std::vector<uint8_t> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    joined.insert(joined.end(), third.begin(), third.end());
    TExternalNames ext;
    ext.AddSupBook(joined.data(), joined.size(), {first.size(), first.size() + second.size()});
    EXPECT_EQ(ext.SupBooks[0].GetPathText(), u"pq");
    ASSERT_EQ(ext.SupBooks[0].SheetCount(), 2);
    EXPECT_EQ(ext.SupBooks[0].Sheets[0]->GetName(), u"abcd");
    EXPECT_EQ(ext.SupBooks[0].Sheets[1]->GetName(), u"x");
}

}  // namespace
}  // namespace xls

