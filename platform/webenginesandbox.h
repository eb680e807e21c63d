#pragma once
// The web engine's sandbox refuses to start for the root user and ends the process. When the
// program runs as root, the engine is started without it.

namespace platform {

// Call before the first web view or profile is created. When the effective user is root and
// the sandbox is not already off, switches it off (QTWEBENGINE_DISABLE_SANDBOX) and logs one
// line saying so. Returns true when the engine will run without its sandbox.
bool prepareWebEngineSandbox();

} // namespace platform
