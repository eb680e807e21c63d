#pragma once
// Device state reports that an organisation load overtakes: the server's "organisation changed"
// message comes before the devices change, and the load it asks for reads their states after
// their reports came, before the program handles them.
#include <functional>

namespace clienttest {

// Pushes the organisation message at the stand-in, runs `changes` (devices taken offline or
// brought back there) and waits, handling no event, until `reports` device state reports have
// come. The caller's next turn of the event loop runs the load, then the reports. False when
// the reports did not come.
bool loadBeforeReports(const std::function<void()> &changes, int reports);

} // namespace clienttest
