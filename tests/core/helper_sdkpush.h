#pragma once
// Delivers SDK callbacks from a thread other than the GUI thread, the way the SDK does.
#include <QByteArray>
#include <functional>

namespace sdkpush {

// Runs the function on a new thread and waits for it to return.
void onThread(const std::function<void()> &fn);

// A message from the SDK stand-in's own thread (the facade must have registered its callbacks
// with CClient::init). Returns at once; the message arrives later.
void message(int type, int param, const QByteArray &text, int value, const QByteArray &data);
// The same from a thread of the test that scribbles over the texts once the callback returned
// (a null array passes a null pointer); returns after the callback.
void messageScribbled(int type, int param, const QByteArray &text, int value,
                      const QByteArray &data);
// A message callback whose data pointer carries a window handle (types 8 and 9).
void messageWithWindow(int type, int param, int value, void *hWnd);

} // namespace sdkpush
