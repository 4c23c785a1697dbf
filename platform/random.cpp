#ifdef _WIN32
#define _CRT_RAND_S
#include <stdlib.h>
#else
#include <sys/random.h>
#include <cerrno>
#endif

#include <cstdint>
#include <cstring>

#include "platform/exception.h"
#include "platform/random.h"

namespace xls {

void FillRandom(void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
#ifdef _WIN32
    while (count > 0) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) throw Exception("No random source");
        const size_t n = count < sizeof value ? count : sizeof value;
        std::memcpy(p, &value, n);
        p += n;
        count -= n;
    }
#else
    while (count > 0) {
        const ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Exception("No random source");
        }
        p += n;
        count -= size_t(n);
    }
#endif
}

}  // namespace xls
