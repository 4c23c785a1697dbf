#pragma once
// The native exports called in-process: their message boxes caught in messages_, the English
// texts, and the library's state (workbook, language, code page, message sink) put back
// after each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/message_capture.h"
#include "engine/workbook/tabrix.h"
#include "host/messages.h"
#include "native/native_state.h"
#include "platform/codepage.h"

namespace xls {

class InProcessTest : public ::testing::Test {
protected:
    void SetUp() override { Language() = kEnglish; }
    void TearDown() override {
        State().Form1.reset();
        Language() = kCroatian;
        SetAnsiCodePage(1252);
    }

    testcommon::MessageCapture messages_;
};

// The same with a blank workbook open, as the library keeps one after FileNew.
class OpenBookTest : public InProcessTest {
protected:
    void SetUp() override {
        InProcessTest::SetUp();
        State().Form1 = std::make_unique<TForm1>();
    }
    TTabrix2& Book() { return *State().Form1->XLSdll; }
};

}  // namespace xls
