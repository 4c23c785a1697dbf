#include "platform/local_clock.h"

#include <chrono>
#include <ctime>

namespace xls {

TLocalTime LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    TLocalTime out;
    out.Year = local.tm_year + 1900;
    out.Month = local.tm_mon + 1;
    out.Day = local.tm_mday;
    out.Seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ms < 0 ? 0 : ms) / 1000;
    return out;
}

}  // namespace xls
