#pragma once
#include <QString>

namespace platform {

// The folder of the running executable, from the executable's own path (usable before the
// application object exists).
QString executableFolder();

} // namespace platform
