#pragma once
// The shipped language and skin of the application folder, as the program shows them.

namespace clienttest {
bool applyShippedSkin();
} // namespace clienttest
