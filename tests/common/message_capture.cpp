/*
 * Captures each message caption and text while the object lives, and restores the earlier sink on
 * destruction; results are read back as UTF-8 texts or as caption|text lines.
 */
#include "common/message_capture.h"

#include "platform/codepage.h"

namespace xls::testcommon {

MessageCapture::MessageCapture() {
    previous_ = SetMessageSink([this](const std::u16string& caption, const std::u16string& text) {
        captions_.push_back(caption);
        texts_.push_back(text);
    });
}

MessageCapture::~MessageCapture() { SetMessageSink(previous_); }

std::vector<std::string> MessageCapture::Utf8Texts() const {
    std::vector<std::string> out;
    for (const std::u16string& text : texts_) out.push_back(WideToUtf8(text));
    return out;
}

std::vector<std::u16string> MessageCapture::CaptionsAndTexts() const {
    std::vector<std::u16string> out;
    // The sink appends to both lists together, so index i pairs them: caption Error with text Bad
    // row gives Error|Bad row.
    for (size_t i = 0; i < texts_.size(); ++i) out.push_back(captions_[i] + u"|" + texts_[i]);
    return out;
}

void MessageCapture::Clear() {
    captions_.clear();
    texts_.clear();
}

}  // namespace xls::testcommon
