#pragma once
// The message dialogs shown while a capture lives, caught instead of shown: each one's
// caption and text, in order. The sink installed before comes back when it ends.
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace xls::testcommon {

class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<std::u16string>& Texts() const { return texts_; }
    // The texts in UTF-8.
    std::vector<std::string> Utf8Texts() const;
    // "caption|text" of each.
    std::vector<std::u16string> CaptionsAndTexts() const;
    void Clear();

private:
    MessageSink previous_;
    std::vector<std::u16string> captions_;
    std::vector<std::u16string> texts_;
};

}  // namespace xls::testcommon
