#pragma once
// Small helpers several core tests share.
#include <QByteArray>
#include <QDateTime>
#include <QStringList>

class CClient;

CClient *client();

// A window handle from a number.
void *wnd(quintptr v);

// The day the demo server's recordings are placed on, and a time of a day (that one unless told).
QDate demoDay();
QDateTime at(int h, int m, int s = 0, const QDate &d = demoDay());

// The texts of the modal requests so far, in order.
QStringList modalTexts();

// A file of the test data: folder like "/alarmdocs/"; a missing file stops the test.
QByteArray fixture(const char *folder, const QString &name);
