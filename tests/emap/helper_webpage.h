#pragma once
// Scripts run in a web view's page, their result waited for.
#include <QVariant>

class QWebEngineView;

// Runs a script in the page and waits (up to 10 s) for its result.
QVariant evaluate(QWebEngineView *view, const QString &script);
