#include "common/workbook_files.h"

#include <functional>

#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::testcommon {
namespace {

std::string MessageOfFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message().empty() ? "(empty message)" : e.Message();
    }
    return "";
}

}  // namespace

void OpenBook(TTabrix2& book, const std::string& path) {
    book.Filename = Utf8ToWide(path);
    book.Read();
}

std::string SaveBook(TTabrix2& book, const std::string& path) {
    book.Filename = Utf8ToWide(path);
    book.Write();
    return path;
}

std::string ReadBookFile(TTabrix2& book, const std::string& path) {
    return MessageOfFailure([&] { OpenBook(book, path); });
}

std::string WriteBookFile(TTabrix2& book, const std::string& path) {
    return MessageOfFailure([&] { SaveBook(book, path); });
}

}  // namespace xls::testcommon
