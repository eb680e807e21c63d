#pragma once
// Folders of this build: the source tree, the application folder and the test fixtures.
// Their absolute paths live in one generated file of the build folder, so test objects
// compile the same in every clone and share the compiler cache.
#include <QString>

namespace clienttest {
QString sourceDir(const char *rel = "");
QString appDir(const char *rel = "");
QString testData(const char *rel = "");
// Where screenshots go: CLIENT_SCREENSHOT_DIR (the screenshot script) or the build folder's
// "screenshots"; the folder is made.
QString screenshotDir();
} // namespace clienttest
