/*
 * Sets up the shared e-map test fixture: it reads demo data files, loads the demo organisation
 * into a fresh device manager, and starts a loopback server that serves the demo map pictures
 * along with a set of awkward HTTP answers. The constructor answers every modal box Ok and
 * initialises the language before it makes the device manager, and it starts the server last.
 * documentText depends on that server's port, so it belongs after construction. The destructor
 * stops the server before it clears the answerer.
 */
#include "helper_mapfixture.h"

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "florganization.h"
#include "modalseam.h"

#include <tinyxml.h>

#include <QFile>
#include <QTextCodec>

QByteArray demoFile(const QString &name)
{
    QFile f(clienttest::sourceDir("/resources/app/demo-server/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The whole file is read first. A missing `from` returns false before the file is reopened, so
// that file is left as it was.
bool replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = f.readAll();
    f.close();
    if (!text.contains(from))
        return false;
    text.replace(from, to);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

LoopbackHttpServer::Answer demoMapAnswer(const QByteArray &path)
{
    // Only paths under /maps/ are looked up, and mid(1) drops the leading slash: "/maps/depot.png"
    // reads demo-server/maps/depot.png. An empty file also answers 404, because emptiness is the
    // only test for a miss.
    const QByteArray picture = path.startsWith("/maps/") ? demoFile(QString::fromUtf8(path.mid(1))) : QByteArray();
    if (picture.isEmpty())
        return LoopbackHttpServer::ok("missing", 404, "Not Found");
    return LoopbackHttpServer::ok(picture);
}

MapFixture::MapFixture()
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(appDir.path());
    // Clears whatever requests were recorded before this fixture, so tests count only their own.
    ModalSeam::clearRequests();
    devices = std::make_unique<CDeviceManager>();
    CFLOrganization doc;
    // The server sends the organisation as GB18030; the demo file is UTF-8.
    const QByteArray org = QTextCodec::codecForName("GB18030")->fromUnicode(
        QString::fromUtf8(demoFile(QStringLiteral("organization.xml"))));
    doc.Parse(org.constData());
    devices->loadOrganization(&doc);
    // The special paths are tested in order, and any other path falls through to the demo picture
    // lookup at the end.
    server.start([](const QByteArray &path, const QByteArray &) {
        if (path == "/maps/cut.png") {
            LoopbackHttpServer::Answer a = LoopbackHttpServer::ok(QByteArray(4000, 'c'));
            a.closeMidBody = true;
            return a;
        }
        if (path == "/maps/nobody.png") {
            // A success head without a length, then the close before any picture byte.
            LoopbackHttpServer::Answer a;
            a.head = "HTTP/1.1 200 OK\r\nConnection: close";
            a.bodyDelayMs = 300;
            a.closeAfter = true;
            return a;
        }
        if (path == "/maps/overlimit.png") {
            LoopbackHttpServer::Answer a;
            // The head promises 9000000 bytes while the body holds only ten.
            a.head = "HTTP/1.1 200 OK\r\nContent-Length: 9000000";
            a.body = "never read";
            return a;
        }
        // Both prefixes are 11 characters long, so mid(11) strips either one:
        // "/maps/late-depot.png" serves depot.png.
        if (path.startsWith("/maps/late-") || path.startsWith("/maps/open-")) {
            // The demo picture, its body 300 ms after the head: with a lower-case length, or
            // with no length and the connection closed after it.
            const QByteArray picture = demoMapAnswer("/maps/" + path.mid(11)).body;
            LoopbackHttpServer::Answer a;
            if (path.startsWith("/maps/late-")) {
                a.head = "HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(picture.size());
            } else {
                a.head = "HTTP/1.1 200 OK\r\nConnection: close";
                a.closeAfter = true;
            }
            a.body = picture;
            a.bodyDelayMs = 300;
            return a;
        }
        if (path.startsWith("/maps/floor")) {
            // As a web server reads the target: the query apart, then the escapes decoded.
            const QByteArray file = QByteArray::fromPercentEncoding(path.split('?').first().mid(6));
            // The names are compared after decoding, so "/maps/floor%25202.png?x" becomes
            // "floor%202.png" and matches, while "/maps/floor%202.png" decodes to "floor 2.png"
            // and gets 404.
            for (const char *name : {"floor #2.png", "floor?2.png", "floor%202.png", "floor 100%.png"})
                if (file == name)
                    return demoMapAnswer("/maps/headquarters.png");
            return LoopbackHttpServer::ok("missing", 404, "Not Found");
        }
        if (path == "/maps/notapicture.png")
            return LoopbackHttpServer::ok(QByteArray("<html>no picture here</html>"));
        if (path == "/maps/chunked.png") {
            LoopbackHttpServer::Answer a;
            a.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked";
            // One 4-byte chunk "abcd", then the zero-length chunk that ends the body.
            a.body = "4\r\nabcd\r\n0\r\n\r\n";
            return a;
        }
        return demoMapAnswer(path);
    });
}

MapFixture::~MapFixture()
{
    server.stop();
    ModalSeam::setAnswerer({});
}

QByteArray MapFixture::documentText() const
{
    QByteArray text = demoFile(QStringLiteral("documents/emap.xml"));
    // Only the exact 8090 root text is rewritten, and it takes the live server's port.
    text.replace("http://127.0.0.1:8090/", "http://127.0.0.1:" + QByteArray::number(server.port()) + "/");
    return text;
}

std::unique_ptr<TiXmlDocument> parseXml(const QByteArray &text)
{
    auto doc = std::make_unique<TiXmlDocument>();
    // The document is returned whether or not Parse succeeded, so callers check its error state
    // themselves.
    doc->Parse(text.constData(), nullptr, TIXML_ENCODING_LEGACY);
    return doc;
}
