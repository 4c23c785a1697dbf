// The frame in-process, with the message sink captured.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/message_capture.h"
#include "host/export_frame.h"
#include "host/messages.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

namespace xls {
namespace {

// The fixture runs each test in English, and TearDown sets Croatian rather than a saved value, so
// every test starts from English whatever language it switched to.
class ExportFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Language() = kEnglish; }
    void TearDown() override { Language() = kCroatian; }

    // Holds what RunExport shows while the test runs; CaptionsAndTexts gives each message as
    // "caption|text".
    testcommon::MessageCapture messages_;
};

// When the work does not throw, RunExport returns its value untouched and shows nothing, even
// where that value is itself a failure code, as FileNew's 1.
TEST_F(ExportFrameTest, SuccessShowsNothingAndReturnsTheWorksResult) {
    EXPECT_EQ(RunExport(ExportId::SheetAdd, [] { return 3; }), 3);
    EXPECT_EQ(RunExport(ExportId::FileNew, [] { return 1; }), 1);  // refused without a message
    EXPECT_TRUE(messages_.Texts().empty());
}

// Each message is the export's own line with its tag in angle brackets, a blank line, then the
// error text: an Exception's message, "Out of memory" for std::bad_alloc, what() for other std
// exceptions, and "Unknown error" for anything else. SheetAdd's failure result here is 0, the
// others' 1.
TEST_F(ExportFrameTest, EveryKindOfErrorBecomesAMessageAndTheFailureResult) {
    EXPECT_EQ(RunExport(ExportId::Border, []() -> int { throw Exception("'x' is not a valid integer value"); }), 1);
    EXPECT_EQ(RunExport(ExportId::SheetAdd, []() -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(RunExport(ExportId::Header, []() -> int { throw std::runtime_error("broken"); }), 1);
    EXPECT_EQ(RunExport(ExportId::Footer, []() -> int { throw 42; }), 1);
    EXPECT_EQ(messages_.CaptionsAndTexts(), (std::vector<std::u16string>{
                          u"Error|Error during adjusting borders in .XLS file. <Border>\r\n\r\n'x' is not a valid "
                          u"integer value",
                          u"Error|Error during changing sheets in .XLS file. <SheetAdd>\r\n\r\nOut of memory",
                          u"Error|Error during changing Header in .XLS file. <Header>\r\n\r\nbroken",
                          u"Error|Error during changing footer in .XLS file. <Footer>\r\n\r\nUnknown error",
                      }));
}

// A LanguageSet failure shows two untagged messages, Croatian first and then English, each with
// the same error text.
TEST_F(ExportFrameTest, AFailingLanguageChangeShowsBothLanguages) {
    EXPECT_EQ(RunExport(ExportId::LanguageSet, []() -> int { throw Exception("bad"); }), 1);
    EXPECT_EQ(messages_.CaptionsAndTexts(), (std::vector<std::u16string>{
                          u"Error|Došlo je do pogreške prilikom postavljanja jezika. \r\n\r\nbad",
                          u"Error|Error during language change. \r\n\r\nbad",
                      }));
}

// The third argument yields the file name shown between angle brackets; when it throws, the name
// is left empty ("<>") and the export's own error is still shown with its original message.
TEST_F(ExportFrameTest, TheFileNameComesFromTheExportAndNeverRaises) {
    Language() = kCroatian;
    RunExport(
        ExportId::FileSave, []() -> int { throw Exception("disk full"); }, [] { return std::u16string(u"a.xls"); });
    RunExport(
        ExportId::FileClose, []() -> int { throw Exception("gone"); },
        []() -> std::u16string { throw Exception("no engine"); });
    EXPECT_EQ(messages_.CaptionsAndTexts(), (std::vector<std::u16string>{
                          u"Error|Spremanje u .XLS datoteku nije uspjelo. Ponovite izvođenje programa a prethodno "
                          u"zatvorite ostale programe koji koriste <a.xls> datoteku.\r\n\r\nOriginal message:\r\ndisk "
                          u"full",
                          u"Error|Zatvaranje .XLS datoteke nije uspjelo. Ponovite izvođenje programa a prethodno "
                          u"zatvorite ostale programe koji koriste <> datoteku.\r\n\r\nOriginal message:\r\ngone",
                      }));
}

// A sink that throws is absorbed, so RunExport still returns its failure result instead of passing
// the exception on.
TEST_F(ExportFrameTest, AFailingMessageBoxDoesNotReachTheHost) {
    SetMessageSink([](const std::u16string&, const std::u16string&) { throw std::runtime_error("no screen"); });
    EXPECT_EQ(RunExport(ExportId::CopyRow, []() -> int { throw Exception("x"); }), 1);
}

}  // namespace
}  // namespace xls
