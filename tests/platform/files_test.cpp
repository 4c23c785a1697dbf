#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

TEST(SaveFileSafely, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    fs::path dir = fs::temp_directory_path() / ("orv2_files_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string target = (dir / "book.xls").string();
    const uint8_t old[] = {1, 2, 3};
    WriteFileBytes(target, old, sizeof old);

    EXPECT_THROW(SaveFileSafely(target,
                                [](const std::string& temp) {
                                    const uint8_t part[] = {9};
                                    WriteFileBytes(temp, part, 1);
                                    throw Exception("disk full");
                                }),
                 Exception);
    EXPECT_EQ(ReadFileBytes(target), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    SaveFileSafely(target, [](const std::string& temp) {
        const uint8_t now[] = {4, 5};
        WriteFileBytes(temp, now, 2);
    });
    EXPECT_EQ(ReadFileBytes(target), std::vector<uint8_t>({4, 5}));
    fs::remove_all(dir);
}

TEST(Dialogs, SinkCapturesCaptionAndText) {
    std::u16string seen;
    MessageSink old = SetMessageSink([&](const std::u16string& caption, const std::u16string& text) {
        seen = caption + u"|" + text;
    });
    EXPECT_EQ(MessageDlg(u"bad", TMsgDlgType::mtError), 1);
    SetMessageSink(old);
    EXPECT_EQ(seen, u"Error|bad");
}

}  // namespace
}  // namespace xls
