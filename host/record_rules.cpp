/*
 * Out-of-line throwers for the header's inline record checks, so the message formatting stays out
 * of every inline caller.
 */
#include "host/record_rules.h"

#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

void RaiseFieldOutside(size_t offset, size_t layoutSize) {
    throw Exception(Format("Record field at offset %zu lies outside the %zu-byte record", offset, layoutSize));
}

void RaiseNoRoomForNul() { throw Exception("A text field needs room for its terminating NUL"); }

}  // namespace xls
