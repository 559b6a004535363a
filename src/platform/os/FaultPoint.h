#pragma once

// Named points where a test can stop the process dead (a power cut in the middle of a piece of
// work), to prove that what the work leaves behind is whole. Only the test programs install a
// hook; the plug-in a plant runs installs none, so there the points do nothing whatever the
// environment says.
namespace pcr1::os {

using FaultHook = void (*)(const char* point);

void setFaultHook(FaultHook hook);
void faultPoint(const char* point);

} // namespace pcr1::os
