#pragma once
// Folders of this build: the source tree, the application folder and the test fixtures.
// Their absolute paths live in one generated file of the build folder, so test objects
// compile the same in every clone and share the compiler cache.
#include <QString>

namespace clienttest {
QString sourceDir(const char *rel = "");
// The test process's own copy of the build's application folder (made at the first call,
// removed when the process ends): tests read the shipped files there, and whatever the
// program writes into its folder (device list, settings, records) stays out of the build's
// folder, which `make run` uses. Programs and libraries are links to the build's files. The
// copy's device list names the demo decoder at kDemoDecoderIp.
QString appDir(const char *rel = "");
// The build's application folder itself, for checks on what the build laid out there.
QString buildAppDir(const char *rel = "");
// The test process's own copy of the demo server data, with the demo decoder moved to
// kDemoDecoderIp (and the second one, which only the LAN search finds, to kDemoLanDecoderIp), so
// that a test's demo decoders never meet those of a running program or of another test.
QString demoDir(const char *rel = "");
// The demo decoders' addresses in this test process (127.x.y.90 and .91, x.y from the process
// id); the demo data's own decoder is at kShippedDecoderIp.
extern char kDemoDecoderIp[];
extern char kDemoLanDecoderIp[];
extern const char kShippedDecoderIp[];
QString testData(const char *rel = "");
// Where screenshots go: CLIENT_SCREENSHOT_DIR (the screenshot script) or the build folder's
// "screenshots"; the folder is made.
QString screenshotDir();
} // namespace clienttest
