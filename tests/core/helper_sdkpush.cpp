#include "helper_sdkpush.h"

#include <QThread>

#include "cclient.h"
#include "cclientprivate.h"
#include "corsett_control.h"

namespace sdkpush {

void onThread(const std::function<void()> &fn)
{
    QThread *t = QThread::create(fn);
    t->start();
    // wait blocks until fn has returned, so the thread has stopped running by the time it is
    // deleted.
    t->wait();
    delete t;
}

void message(int type, int param, const QByteArray &text, int value, const QByteArray &data)
{
    CorsettControl::pushMessage(type, param, text, value, data);
}

void messageScribbled(int type, int param, const QByteArray &text, int value,
                      const QByteArray &data)
{
    // The private object is fetched on the calling thread and passed to the callback as its user
    // pointer.
    void *user = CClient::instance()->clientPrivate();
    onThread([=] {
        // The SDK's buffers live only for the call: scribble over them once it returns.
        QByteArray t = text, d = data;
        CClientPrivate::messageCallBack(type, param, t.isNull() ? nullptr : t.data(), 0, value,
                                        d.isNull() ? nullptr : d.data(), user);
        t.fill('#');
        d.fill('#');
    });
}

void messageWithWindow(int type, int param, int value, void *hWnd)
{
    void *user = CClient::instance()->clientPrivate();
    onThread([=] {
        CClientPrivate::messageCallBack(type, param, "", 0, value,
                                        static_cast<const char *>(hWnd), user);
    });
}

} // namespace sdkpush
