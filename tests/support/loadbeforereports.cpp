/*
 * Counts the device state reports the client's companion emits while the organisation message and
 * the caller's changes go out, waiting without running the event loop.
 */
#include "loadbeforereports.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

#include "cclient.h"
#include "cclientprivate.h"
#include "corsett_control.h"

bool clienttest::loadBeforeReports(const std::function<void()> &changes, int reports)
{
    CClientPrivate *companion = CClient::instance()->clientPrivate();
    if (!companion)
        return false;
    // Counted on the stand-in's thread, as each report reaches the program.
    std::atomic<int> came{0};
    const QMetaObject::Connection counting = QObject::connect(
        companion, &CClientPrivate::deviceStatusChanged, [&came](QString, int) { ++came; });
    CorsettControl::pushMessage(P_CLIENT_MSG_DEVICE_LIST, 0, QByteArray(), 0, QByteArray());
    changes();
    QElapsedTimer waited;
    waited.start();
    // Yielding rather than handling events keeps the requested load queued; gives up after 20
    // seconds.
    while (came.load() < reports && waited.elapsed() < 20000)
        QThread::yieldCurrentThread();
    // Disconnected before `came` goes out of scope, since the lambda holds it by reference.
    QObject::disconnect(counting);
    return came.load() >= reports;
}
