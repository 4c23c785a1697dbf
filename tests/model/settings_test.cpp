#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/model/sheet_settings.h"
#include "engine/model/workbook_settings.h"
#include "platform/exception.h"

namespace xls {
namespace {

std::vector<std::vector<uint8_t>> Snapshot(const TBaseRecordStorage& s) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.GetRecord(i)->Data);
    return out;
}

std::vector<uint8_t> Le16(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8)});
    return out;
}

// Runs the change and checks that exactly the named record changed, to the bytes given.
template <typename Storage>
void ExpectOnlyChange(Storage& storage, const std::function<void()>& change, uint16_t id,
                      const std::vector<uint8_t>& expected, const char* what) {
    auto before = Snapshot(storage);
    change();
    auto after = Snapshot(storage);
    ASSERT_EQ(before.size(), after.size()) << what;
    bool seen = false;
    for (int i = 0; i < storage.Count(); ++i) {
        if (storage.GetRecord(i)->Id == id) {
            EXPECT_EQ(after[i], expected) << what;
            seen = true;
        } else {
            EXPECT_EQ(after[i], before[i]) << what << ": record " << std::hex << storage.GetRecord(i)->Id;
        }
    }
    EXPECT_TRUE(seen) << what;
}

TEST(WorkbookSettings, PropertiesChangeExactlyTheirRecordBytes) {
    TRecordStorageGlobals g;
    g.FillFromDefaults();
    TWorkbookData wb(&g);
    TOptionsDialog od(&g);
    std::vector<uint8_t> access(112, 0x20);
    access[0] = 4;
    access[1] = 0;
    access[2] = 0;
    std::memcpy(access.data() + 3, "Mara", 4);
    ExpectOnlyChange(g, [&] { g.SetWriteAccess("Mara"); }, 0x005C, access, "UserName");
    ExpectOnlyChange(g, [&] { g.SetBackup(true); }, 0x0040, Le16({1}), "Backup");
    ExpectOnlyChange(g, [&] { g.SetRefreshAll(true); }, 0x01B7, Le16({1}), "RefreshAll");
    ExpectOnlyChange(g, [&] { g.SetWindowProtect(true); }, 0x0019, Le16({1}), "BookProtected");
    ExpectOnlyChange(g, [&] { wb.SetLeft(1); }, 0x003D, Le16({1, 100, 10000, 7000, 0x38, 0, 0, 1, 600}), "Left");
    ExpectOnlyChange(g, [&] { wb.SetTop(2); }, 0x003D, Le16({1, 2, 10000, 7000, 0x38, 0, 0, 1, 600}), "Top");
    ExpectOnlyChange(g, [&] { wb.SetWidth(3); }, 0x003D, Le16({1, 2, 3, 7000, 0x38, 0, 0, 1, 600}), "Width");
    ExpectOnlyChange(g, [&] { wb.SetHeight(4); }, 0x003D, Le16({1, 2, 3, 4, 0x38, 0, 0, 1, 600}), "Height");
    ExpectOnlyChange(g, [&] { wb.SetSelectedTab(5); }, 0x003D, Le16({1, 2, 3, 4, 0x38, 5, 0, 1, 600}), "SelectedTab");
    ExpectOnlyChange(g, [&] { wb.SetOptions(Bit(woHidden) | Bit(woTabs)); }, 0x003D,
                     Le16({1, 2, 3, 4, 0x21, 5, 0, 1, 600}), "Options");
    ExpectOnlyChange(g, [&] { wb.SetOptions(0); }, 0x003D, Le16({1, 2, 3, 4, 0, 5, 0, 1, 600}), "Options []");
    ExpectOnlyChange(g, [&] { od.SetShowObjects(soHideAll); }, 0x008D, Le16({2}), "ShowObjects");
    // BOOKBOOL 1 means "do not save external link values".
    ExpectOnlyChange(g, [&] { od.SetSaveExtLinkVal(false); }, 0x00DA, Le16({1}), "SaveExtLinkVal");
    EXPECT_FALSE(od.GetSaveExtLinkVal());
    // PRECISION 0 means "precision as displayed".
    ExpectOnlyChange(g, [&] { od.SetPrecisionAsDisplayed(true); }, 0x000E, Le16({0}), "PrecisionAsDisplayed");
    EXPECT_TRUE(od.GetPrecisionAsDisplayed());
    EXPECT_EQ(od.GetShowObjects(), soHideAll);
    EXPECT_EQ(wb.GetOptions(), 0u);
    EXPECT_EQ(g.GetWriteAccess(), "Mara");
}

TEST(WorkbookSettings, DefaultsAndFlagMeanings) {
    TRecordStorageGlobals g;
    TWorkbookData wb(&g);
    TOptionsDialog od(&g);
    EXPECT_EQ(wb.GetLeft(), 100);
    EXPECT_EQ(wb.GetTop(), 100);
    EXPECT_EQ(wb.GetWidth(), 10000);
    EXPECT_EQ(wb.GetHeight(), 7000);
    EXPECT_EQ(wb.GetSelectedTab(), 0);
    EXPECT_EQ(wb.GetOptions(), Bit(woHScroll) | Bit(woVScroll) | Bit(woTabs));
    EXPECT_FALSE(wb.GetDate1904());
    // The template's PRECISION 1 (full precision) and BOOKBOOL 0 (save link values).
    EXPECT_FALSE(od.GetPrecisionAsDisplayed());
    EXPECT_TRUE(od.GetSaveExtLinkVal());
    EXPECT_EQ(od.GetCalcMode(), cmAutomatic);

    uint8_t one[2] = {1, 0};
    g.UpdateDefaultById(0x0022, one, 2);
    EXPECT_TRUE(wb.GetDate1904());
    // WINDOW1 read from a file is kept, and the window properties show it.
    std::vector<uint8_t> window1 = Le16({0x168, 0x1E, 0x3A98, 0x2328, 0x3A, 2, 1, 1, 0x258});
    g.UpdateDefaultById(0x003D, window1.data(), 18);
    EXPECT_EQ(wb.GetLeft(), 0x168);
    EXPECT_EQ(wb.GetSelectedTab(), 2);
    EXPECT_EQ(wb.GetOptions(), Bit(woIconized) | Bit(woHScroll) | Bit(woVScroll) | Bit(woTabs));
    EXPECT_EQ(g.GetWindow1()->Data, window1);
}

TEST(WorkbookSettings, CalcCountAndCalculationRecords) {
    TRecordStorageGlobals g;
    TOptionsDialog od(&g);
    struct {
        uint16_t set, get;
    } cases[] = {{0, 1}, {40000, 32767}, {500, 500}, {0x7FFF, 0x7FFF}};
    for (auto c : cases) {
        od.SetCalcCount(c.set);
        EXPECT_EQ(od.GetCalcCount(), c.get) << c.set;
    }

    TRecordStorageSheet s;
    s.FillFromDefaults();
    od.SetCalcMode(cmAutoExTables);
    od.SetCalcCount(7);
    od.SetDelta(0.25);
    od.SetR1C1Mode(true);
    od.SetIteration(true);
    od.SetSaveRecalc(false);
    od.StoreInto(s);
    EXPECT_EQ(s.GetRecord(1)->Data, Le16({0xFFFF}));  // CALCMODE -1
    EXPECT_EQ(s.GetRecord(2)->Data, Le16({7}));
    EXPECT_EQ(s.GetRecord(3)->Data, Le16({0}));  // REFMODE 0 = R1C1
    EXPECT_EQ(s.GetRecord(4)->Data, Le16({1}));
    EXPECT_EQ(s.GetDelta(), 0.25);
    EXPECT_EQ(s.GetRecord(6)->Data, Le16({0}));

    TOptionsDialog back(&g);
    back.LoadFrom(s);
    EXPECT_EQ(back.GetCalcMode(), cmAutoExTables);
    EXPECT_EQ(back.GetCalcCount(), 7);
    EXPECT_TRUE(back.GetR1C1Mode());
    EXPECT_TRUE(back.GetIteration());
    EXPECT_FALSE(back.GetSaveRecalc());
    // An unknown mode leaves the option as it was.
    s.SetCalcMode(5);
    back.SetCalcMode(cmManual);
    back.LoadFrom(s);
    EXPECT_EQ(back.GetCalcMode(), cmManual);
}

TEST(WorkbookSettings, BuiltInStyles) {
    const auto& styles = TStyles::BuiltInStyles();
    const uint16_t words[] = {0x8010, 0x8011, 0x8012, 0x8013, 0x8000, 0x8014};
    const uint8_t numbers[] = {3, 6, 4, 7, 0, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(styles[i][0] | (styles[i][1] << 8), words[i]);
        EXPECT_EQ(styles[i][2], numbers[i]);
        EXPECT_EQ(styles[i][3], 0xFF);
    }
    TStyles list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.GetItem(0), Exception);
}

TEST(SheetSettings, PropertiesChangeExactlyTheirRecordBytes) {
    TRecordStorageSheet s;
    s.FillFromDefaults();
    TPrintSettings ps(&s);
    TSelection sel(&s);
    namespace ss = sheet_settings;
    // A new sheet's SETUP after the print settings set their options: flags 0x0002.
    auto setup = [](uint16_t paper, uint16_t scale, uint16_t first, uint16_t flags, uint16_t res, double hm, double fm,
                    uint16_t copies) {
        std::vector<uint8_t> d = Le16({paper, scale, first, 1, 1, flags, res, 600});
        uint8_t b[8];
        std::memcpy(b, &hm, 8);
        d.insert(d.end(), b, b + 8);
        std::memcpy(b, &fm, 8);
        d.insert(d.end(), b, b + 8);
        auto c = Le16({copies});
        d.insert(d.end(), c.begin(), c.end());
        return d;
    };
    EXPECT_EQ(s.GetSetup()->Data, setup(0, 100, 1, 0x0002, 600, 0.5, 0.5, 0));
    ExpectOnlyChange(s, [&] { ps.SetPaperSize(psA4); }, 0x00A1, setup(9, 100, 1, 2, 600, 0.5, 0.5, 0), "PaperSize");
    ExpectOnlyChange(s, [&] { ps.SetScalingFactor(80); }, 0x00A1, setup(9, 80, 1, 2, 600, 0.5, 0.5, 0), "Scaling");
    ExpectOnlyChange(s, [&] { ps.SetStartingPage(3); }, 0x00A1, setup(9, 80, 3, 2, 600, 0.5, 0.5, 0), "StartingPage");
    ExpectOnlyChange(s, [&] { ps.SetResolution(0x10258); }, 0x00A1, setup(9, 80, 3, 2, 600, 0.5, 0.5, 0),
                     "Resolution low 16 bits");
    ExpectOnlyChange(s, [&] { ps.SetResolution(300); }, 0x00A1, setup(9, 80, 3, 2, 300, 0.5, 0.5, 0), "Resolution");
    ExpectOnlyChange(s, [&] { ps.SetHeaderMargin(0.75); }, 0x00A1, setup(9, 80, 3, 2, 300, 0.75, 0.5, 0), "HeaderMargin");
    ExpectOnlyChange(s, [&] { ps.SetFooterMargin(1.0); }, 0x00A1, setup(9, 80, 3, 2, 300, 0.75, 1.0, 0), "FooterMargin");
    ExpectOnlyChange(s, [&] { ps.SetCopies(2); }, 0x00A1, setup(9, 80, 3, 2, 300, 0.75, 1.0, 2), "Copies");
    ExpectOnlyChange(s, [&] { ps.SetOptions(Bit(psoNoColor) | Bit(psoNotes) | Bit(psoLeftToRight)); }, 0x00A1,
                     setup(9, 80, 3, 0x29, 300, 0.75, 1.0, 2), "Options: SETUP flags");
    ExpectOnlyChange(s, [&] { ps.SetOptions(Bit(psoNoColor) | Bit(psoNotes) | Bit(psoLeftToRight) | Bit(psoGridlines)); },
                     0x002B, Le16({1}), "Options: PRINTGRIDLINES");
    ExpectOnlyChange(s, [&] { ps.SetOptions(ps.GetOptions() | Bit(psoRowColHeading)); }, 0x002A, Le16({1}),
                     "Options: PRINTHEADERS");
    ExpectOnlyChange(s, [&] { ps.SetOptions(ps.GetOptions() | Bit(psoHorizCenter)); }, 0x0083, Le16({1}), "HCENTER");
    ExpectOnlyChange(s, [&] { ps.SetOptions(ps.GetOptions() | Bit(psoVertCenter)); }, 0x0084, Le16({1}), "VCENTER");
    EXPECT_EQ(ps.GetOptions(), Bit(psoNoColor) | Bit(psoNotes) | Bit(psoLeftToRight) | Bit(psoGridlines) |
                                   Bit(psoRowColHeading) | Bit(psoHorizCenter) | Bit(psoVertCenter));
    EXPECT_EQ(ps.GetPaperSize(), psA4);

    ExpectOnlyChange(s, [&] { ss::SetDefaultColWidth(s, 11); }, 0x0055, Le16({11}), "DefaultColWidth");
    ExpectOnlyChange(s, [&] { ss::SetDefaultRowHeight(s, 300); }, 0x0225, Le16({0, 300}), "DefaultRowHeight");
    ExpectOnlyChange(s, [&] { ss::SetWorkspaceOptions(s, Bit(woOutlineSymbols)); }, 0x0081, Le16({0x0400}),
                     "WorkspaceOptions");
    auto window2 = [](uint16_t flags, uint16_t preview, uint16_t zoom) {
        return Le16({flags, 0, 0, 0x40, 0, preview, zoom, 0, 0});
    };
    ExpectOnlyChange(s, [&] { ss::SetOptions(s, Bit(soGridlines) | Bit(soShowZeros)); }, 0x023E,
                     window2(0x04B2, 0, 0), "Options");
    ExpectOnlyChange(s, [&] { ss::SetZoom(s, 75); }, 0x023E, window2(0x04B2, 0, 75), "Zoom");
    ExpectOnlyChange(s, [&] { ss::SetZoomPreview(s, 60); }, 0x023E, window2(0x04B2, 60, 75), "ZoomPreview");
    ExpectOnlyChange(s, [&] { sel.SetActiveCol(300); }, 0x001D,
                     {3, 0, 0, 0x2C, 0x01, 0, 0, 1, 0, 0, 0, 0, 0, 44, 44}, "ActiveCol");
    ExpectOnlyChange(s, [&] { sel.SetActiveRow(7); }, 0x001D, {3, 7, 0, 0x2C, 0x01, 0, 0, 1, 0, 7, 0, 7, 0, 44, 44},
                     "ActiveRow");
    ExpectOnlyChange(s, [&] { sel.SetRow2(9); }, 0x001D, {3, 7, 0, 0x2C, 0x01, 0, 0, 1, 0, 7, 0, 9, 0, 44, 44}, "Row2");
    ExpectOnlyChange(s, [&] { sel.Clear(); }, 0x001D, {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "Clear");
    ExpectOnlyChange(s, [&] { ss::SetLastRow(s, 65535); }, 0x0200, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                     "SetLastRow 65535");
    EXPECT_EQ(ss::GetLastRow(s), 65535);
    ExpectOnlyChange(s, [&] { ss::SetLastRow(s, 0); }, 0x0200, std::vector<uint8_t>(14, 0), "SetLastRow 0");
    EXPECT_EQ(ss::GetLastRow(s), 0);
    ExpectOnlyChange(s, [&] { ss::SetLastCol(s, 255); }, 0x0200, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
                     "SetLastCol 255");
    EXPECT_EQ(ss::GetLastCol(s), 255);
}

TEST(SheetSettings, Window2FlagsTheOptionsDoNotModelAreKept) {
    TRecordStorageSheet s;
    namespace ss = sheet_settings;
    // A file's WINDOW2: selected (0x200), right to left (0x40), frozen without split (0x100).
    std::vector<uint8_t> w2 = Le16({0x07F6, 0, 0, 0x40, 0, 0, 0, 0, 0});
    s.UpdateDefaultById(0x023E, w2.data(), 18);
    EXPECT_EQ(ss::GetOptions(s), Bit(soGridlines) | Bit(soRowColHeadings) | Bit(soShowZeros));
    ss::SetOptions(s, Bit(soShowFormulas));
    EXPECT_EQ(s.GetWindow2()->GetWord(0), 0x07E1);
    // Members the record cannot show have no effect and are never reported.
    ss::SetOptions(s, Bit(soProtected));
    EXPECT_EQ(s.GetWindow2()->GetWord(0), 0x07E0);
    EXPECT_EQ(ss::GetOptions(s), 0u);
}

TEST(SheetSettings, NewSheetPrintSettings) {
    TRecordStorageSheet s;
    TPrintSettings ps(&s);
    EXPECT_EQ(ps.GetOptions(), Bit(psoPortrait));
    EXPECT_EQ(s.GetSetup()->GetWord(10), 0x0002);
    EXPECT_EQ(ps.GetStartingPage(), 1);
    EXPECT_EQ(ps.MarginLeft, -1.0);
    EXPECT_DOUBLE_EQ(ps.GetMarginLeftCm(), -2.54);
    EXPECT_TRUE(ps.MarginRecords().empty());
    ps.SetMarginLeftCm(2.54);
    EXPECT_DOUBLE_EQ(ps.MarginLeft, 1.0);
    auto margins = ps.MarginRecords();
    ASSERT_EQ(margins.size(), 1u);
    EXPECT_EQ(margins[0].Id, 0x0026);
    EXPECT_EQ(margins[0].GetDouble(0), 1.0);
    ps.Header = u"x";
    ps.HorizPagebreaks().Add();
    ps.Clear();
    EXPECT_EQ(ps.HorizPagebreaks().Count(), 0);
    EXPECT_EQ(ps.Header, u"x");
}

TEST(SheetSettings, PagebreakRecords) {
    TRecordStorageSheet s;
    TPrintSettings ps(&s);
    std::vector<uint8_t> h8 = Le16({1, 10, 0, 255});
    ps.ReadPagebreaks(0x001B, h8.data(), static_cast<uint16_t>(h8.size()), true);
    ASSERT_EQ(ps.HorizPagebreaks().Count(), 1);
    EXPECT_EQ(ps.HorizPagebreaks().GetItem(0)->Row, 9);
    EXPECT_EQ(ps.HorizPagebreaks().GetItem(0)->Col2, 255);
    auto written = ps.PagebreakRecords(true);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Data, h8);

    std::vector<uint8_t> v5 = Le16({3, 2, 4, 6});
    ps.ReadPagebreaks(0x001A, v5.data(), static_cast<uint16_t>(v5.size()), false);
    ASSERT_EQ(ps.VertPagebreaks().Count(), 3);
    written = ps.PagebreakRecords(true);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].Id, 0x001A);
    EXPECT_EQ(written[1].Data, Le16({3, 2, 0, 65535, 4, 0, 65535, 6, 0, 65535}));
    EXPECT_EQ(ps.PagebreakRecords(false)[1].Data, v5);

    // A count larger than the record holds reads only the entries that are there.
    std::vector<uint8_t> lying = Le16({500, 3});
    ps.ReadPagebreaks(0x001B, lying.data(), static_cast<uint16_t>(lying.size()), false);
    EXPECT_EQ(ps.HorizPagebreaks().Count(), 2);
}

TEST(SheetSettings, HeaderAndFooterRecords) {
    TRecordStorageSheet s;
    TPrintSettings ps(&s);
    auto biff5 = ps.HeaderFooterRecords(false);
    EXPECT_EQ(biff5[0].Id, 0x0014);
    EXPECT_EQ(biff5[0].Length(), 0);
    EXPECT_EQ(biff5[1].Data, std::vector<uint8_t>{0});
    EXPECT_EQ(ps.HeaderFooterRecords(true)[1].Length(), 0);

    ps.Header = u"&Ca\u0161";
    auto biff8 = ps.HeaderFooterRecords(true);
    EXPECT_EQ(biff8[0].Data, (std::vector<uint8_t>{4, 0, 1, '&', 0, 'C', 0, 'a', 0, 0x61, 0x01}));
    ps.ReadHeaderFooter(0x0015, biff8[0].Data.data(), biff8[0].Length(), true);
    EXPECT_EQ(ps.Footer, ps.Header);
    std::vector<uint8_t> h5 = {2, 'h', 0xE9};
    ps.ReadHeaderFooter(0x0014, h5.data(), 3, false);
    EXPECT_EQ(ps.Header, u"h\u00E9");
    ps.ReadHeaderFooter(0x0014, nullptr, 0, true);
    EXPECT_EQ(ps.Header, u"");
    // A character count past the record's end reads only what is there.
    std::vector<uint8_t> bad = {200, 0, 0, 'a', 'b'};
    ps.ReadHeaderFooter(0x0014, bad.data(), 5, true);
    EXPECT_EQ(ps.Header, u"ab");
}

TEST(SheetSettings, PaneRecords) {
    TPane pane;
    pane.Clear();
    EXPECT_EQ(pane.GetActivePane(), 3);
    EXPECT_THROW(pane.SetActivePane(4), Exception);
    EXPECT_TRUE(pane.PaneRecords().empty());
    // A pane that splits nothing is its PANE alone, as read.
    pane.PaneType = ptSplit;
    auto alone = pane.PaneRecords();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].Data, Le16({0, 0, 0, 0, 3}));
    pane.PaneType = ptFrozen;
    pane.SplitColX = 2;
    pane.LeftCol = 2;
    auto recs = pane.PaneRecords();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].Data, Le16({2, 0, 0, 2, 1}));
    EXPECT_EQ(recs[1].Data, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(recs[2].Data, (std::vector<uint8_t>{1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 2}));
    pane.SplitRowY = 3;
    pane.TopRow = 3;
    recs = pane.PaneRecords();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].GetWord(8), 0);
    EXPECT_EQ(recs[4].Data, (std::vector<uint8_t>{0, 3, 0, 2, 0, 0, 0, 1, 0, 3, 0, 3, 0, 2, 2}));

    TPane read;
    std::vector<uint8_t> data = {0, 0, 5, 0, 5, 0, 0, 0, 2, 0};
    read.ReadPane(data.data(), 10);
    EXPECT_EQ(read.PaneType, ptSplit);
    EXPECT_EQ(read.SplitRowY, 5);
    EXPECT_EQ(read.GetActivePane(), 2);
    data[8] = 7;
    EXPECT_THROW(read.ReadPane(data.data(), 10), Exception);
}

// The active pane read goes back while the split has that pane (a vertical split has the
// panes 3 and 1, a horizontal one 3 and 2); the selections read go back while each names a
// pane of the split. Otherwise the pane after the split is active and its selections new.
TEST(SheetSettings, ActivePaneAndSelectionsReadGoBackWhileTheSplitHasThem) {
    struct TCase {
        uint16_t ColsX, RowsY, Read;
        std::vector<uint8_t> Selections;  // the pane of each SELECTION read
        uint16_t Written;
        std::vector<uint8_t> WrittenSelections;
    };
    const TCase cases[] = {
        {3000, 0, 3, {3, 1}, 3, {3, 1}},  // a vertical split, the left pane active
        {3000, 0, 1, {1, 3}, 1, {1, 3}},
        {3000, 0, 2, {3, 2}, 1, {3, 1}},  // panes the split lacks
        {3000, 0, 0, {}, 1, {3, 1}},
        {0, 1500, 3, {3, 2}, 3, {3, 2}},
        {0, 1500, 1, {3, 1}, 2, {3, 2}},
        {3000, 1500, 3, {3, 2, 1, 0}, 3, {3, 2, 1, 0}},
        {3000, 1500, 1, {3, 1}, 1, {3, 1}},  // fewer selections than panes: as read
        {3000, 1500, 0, {}, 0, {3, 2, 1, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ColsX << " " << c.RowsY << " " << c.Read);
        TPane pane;
        pane.Clear();
        std::vector<uint8_t> data = Le16({c.ColsX, c.RowsY, 4, 2, c.Read});
        pane.ReadPane(data.data(), uint16_t(data.size()));
        std::vector<std::vector<uint8_t>> read;
        for (uint8_t p : c.Selections) {
            read.push_back({p, 7, 0, 5, 0, 0, 0, 1, 0, 7, 0, 7, 0, 5, 5});
            pane.Selections().AddRecord(0x001D, read.back().data(), uint16_t(read.back().size()));
        }
        const std::vector<TRecordBlock> recs = pane.PaneRecords();
        ASSERT_EQ(recs.size(), 1 + c.WrittenSelections.size());
        EXPECT_EQ(recs[0].Data, Le16({c.ColsX, c.RowsY, 4, 2, c.Written}));
        for (size_t i = 0; i < c.WrittenSelections.size(); ++i) {
            EXPECT_EQ(recs[i + 1].Id, 0x001D);
            EXPECT_EQ(recs[i + 1].Data[0], c.WrittenSelections[i]);
            if (c.Selections == c.WrittenSelections) EXPECT_EQ(recs[i + 1].Data, read[i]);
        }
    }
    // Cleared, the pane has no active pane of its own again.
    TPane pane;
    std::vector<uint8_t> data = Le16({3000, 0, 0, 2, 3});
    pane.ReadPane(data.data(), uint16_t(data.size()));
    pane.Clear();
    pane.PaneType = ptFrozen;
    pane.SplitColX = 2;
    EXPECT_EQ(pane.PaneRecords()[0].GetWord(8), 1);
}

TEST(SheetSettings, SelectedAreasFromSelectionRecords) {
    TSelectedAreas areas;
    EXPECT_EQ(areas.Count(), 1);
    areas.Clear();
    std::vector<uint8_t> sel = {3, 4, 0, 2, 0, 1, 0, 2, 0, 4, 0, 6, 0, 2, 3, 9, 0, 9, 0, 1, 1};
    areas.AddFromSelection(sel.data(), static_cast<uint16_t>(sel.size()));
    EXPECT_EQ(areas.ActiveRow, 4);
    EXPECT_EQ(areas.ActiveCol, 2);
    EXPECT_EQ(areas.ActiveRef, 1);
    ASSERT_EQ(areas.Count(), 2);
    EXPECT_EQ(areas.GetItem(0)->Row2, 6);
    EXPECT_EQ(areas.GetItem(0)->Col2, 3);
    EXPECT_EQ(areas.GetItem(1)->Row1, 9);
    // A count past the record's end adds only the references that are there.
    sel[7] = 50;
    areas.Clear();
    areas.AddFromSelection(sel.data(), static_cast<uint16_t>(sel.size()));
    EXPECT_EQ(areas.Count(), 2);
}

}  // namespace
}  // namespace xls
