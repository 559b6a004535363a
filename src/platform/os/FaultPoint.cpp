/*
 * Holds one process-wide hook in an atomic pointer; faultPoint does nothing while it is null.
 */
#include "platform/os/FaultPoint.h"

#include <atomic>

namespace pcr1::os {

namespace {
std::atomic<FaultHook> g_hook{nullptr};
}

void setFaultHook(FaultHook hook) {
    g_hook.store(hook);
}

void faultPoint(const char* point) {
    if (const FaultHook hook = g_hook.load())
        hook(point);
}

} // namespace pcr1::os
