// Placeholder until the host interface lands.
#include <cstdint>
extern "C" __attribute__((visibility("default"))) int32_t Version(void*, int32_t) { return 1; }
