#pragma once
// Delivers SDK callbacks from a thread other than the GUI thread, the way the SDK does.
#include <QByteArray>
#include <functional>

namespace sdkpush {

// Runs the function on a new thread and waits for it to return.
void onThread(const std::function<void()> &fn);

// A message callback with text and data texts (a null array passes a null pointer).
void message(int type, int param, const QByteArray &text, int value, const QByteArray &data);
// A message callback whose data pointer carries a window handle (types 8 and 9).
void messageWithWindow(int type, int param, int value, void *hWnd);

} // namespace sdkpush
