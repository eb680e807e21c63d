#pragma once
// A file the program goes on writing (a recording), as a test looks at it.
#include <QString>

namespace clienttest {

// The file grows within the limit (the event loop runs meanwhile); false when it does not.
bool fileGrows(const QString &file, int limitMs = 30000);

} // namespace clienttest
