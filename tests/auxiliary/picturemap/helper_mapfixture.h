#pragma once
// The demo e-map document and organisation, an application folder of its own, and a
// loopback server that serves the demo map pictures.
#include "loopbackhttpserver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CDeviceManager;
class TiXmlDocument;

struct MapFixture
{
    MapFixture();
    ~MapFixture();

    // The demo document with its picture root on the loopback server.
    QByteArray documentText() const;
    QString appPath() const { return appDir.path(); }

    QTemporaryDir appDir;
    LoopbackHttpServer server;
    std::unique_ptr<CDeviceManager> devices;
};

// The demo data file (resources/app/demo-server/<name>).
QByteArray demoFile(const QString &name);
// Replaces every `from` in the file with `to`; false when the file lacks `from` or cannot be
// rewritten.
bool replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to);
// A picture server's answer: the demo map picture at /maps/<name>, else "404 Not Found".
LoopbackHttpServer::Answer demoMapAnswer(const QByteArray &path);
// A document parsed from text in the legacy encoding, as the map screens read theirs.
std::unique_ptr<TiXmlDocument> parseXml(const QByteArray &text);
