#include "platform/exception.h"

#include "platform/format.h"

namespace xls {

void RaiseListIndexError(long long index) {
    throw Exception(Format("List index out of bounds (%lld)", index));
}

}  // namespace xls
