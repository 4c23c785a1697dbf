/*
 * Holds the library's message language in a function-local static, starting Croatian.
 */
#include "host/language.h"

namespace xls {

int32_t& Language() {
    static int32_t language = kCroatian;
    return language;
}

}  // namespace xls
