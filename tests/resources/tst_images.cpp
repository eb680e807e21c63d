// Every picture the code names is in the built application folder or compiled in.
#include <QtTest>
#include <QDirIterator>
#include <QImageReader>
#include <QMovie>
#include "helper_sourcescan.h"
#include "cinitlanguage.h"
#include "skincolors.h"
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Resource path -> file, from every resource list of the sources and the build tree.
QMap<QString, QString> compiledInFiles()
{
    // Keyed by the resource path as cleanPath leaves it, with one leading slash; the value is the
    // listed file resolved against its .qrc's folder. A path listed in two lists keeps the later
    // list's file.
    QMap<QString, QString> files;
    // The sources' folders without the build trees that may lie among them, and this build's
    // own tree.
    QStringList roots{QDir(clienttest::buildAppDir() + "/..").absolutePath()};
    // A top-level folder holding CMakeCache.txt is taken as a build tree and its resource lists
    // are not read.
    const QDir source(clienttest::sourceDir());
    for (const QFileInfo &fi : source.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!QFile::exists(fi.filePath() + "/CMakeCache.txt"))
            roots << fi.filePath();
    QStringList lists;
    for (const QString &root : qAsConst(roots)) {
        QDirIterator it(root, {"*.qrc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            lists << it.next();
    }
    for (const QString &list : lists) {
        QFile f(list);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&f);
        QString prefix;
        // prefix holds the latest qresource element's prefix, so each file element is joined to
        // the group it sits in.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("qresource")) {
                prefix = xml.attributes().value("prefix").toString();
            } else if (xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value("alias").toString();
                const QString file = xml.readElementText();
                // The alias, when given, is the resource name; cleanPath folds the extra slashes,
                // so prefix "/" with file "icon/a.png" gives "//icon/a.png", then "/icon/a.png",
                // the same as an empty prefix.
                QString path = prefix + "/" + (alias.isEmpty() ? file : alias);
                path = QDir::cleanPath("/" + path);
                files.insert(path, QFileInfo(list).absoluteDir().filePath(file));
            }
        }
    }
    return files;
}

bool compiledIn(const QString &path, const QMap<QString, QString> &files)
{
    const QString p = QDir::cleanPath("/" + path);
    // Both the listing and the file on disk are needed: a .qrc entry whose file is gone counts as
    // missing.
    return files.contains(p) && QFile::exists(files.value(p));
}

bool exists(const QString &name, const QMap<QString, QString> &compiled)
{
    // ":icon/win32/icon.ico" becomes "icon/win32/icon.ico" and is cleaned to
    // "/icon/win32/icon.ico" in compiledIn, so a resource name with or without a slash after the
    // colon is found.
    if (name.startsWith(':'))
        return compiledIn(name.mid(1), compiled);
    // Names are joined to the application folder, the skin folder, or its icon and image folders,
    QString rel = name;
    // Leading slashes are dropped so "/icon/logo.png" is tried as icon/logo.png under each folder,
    // and a bare name such as "cleartext.png" can be found as /Resources/images/cleartext.png
    // among the resources.
    while (rel.startsWith('/'))
        rel = rel.mid(1);
    const QString skin = clienttest::appDir() + "/skin/Pellmark/";
    for (const QString &base : {clienttest::appDir() + "/", skin, skin + "icon/", skin + "image/"})
        if (QFile::exists(base + rel))
            return true;
    // or to a folder of the compiled-in pictures.
    for (const char *dir : {"/Resources/images/", "/release/skin/Pellmark/icon/",
                            "/release64/skin/Pellmark/icon/"})
        if (compiledIn(dir + rel, compiled))
            return true;
    return false;
}

} // namespace

class TestImages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CInitLanguage::instance(); } // brings in the compiled-in pictures

    void everyNamedPictureExists()
    {
        // Every missing name is gathered with its first use, so one run reports them all.
        const auto roots = compiledInFiles();
        QStringList missing;
        const auto names = namedPictures();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            if (!exists(it.key(), roots))
                missing << it.key() + " (" + it.value() + ")";
        QVERIFY2(missing.isEmpty(), qPrintable("missing pictures: " + missing.join("; ")));
    }

    void picturesReadable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("title bar close") << ":/release/skin/Pellmark/icon/close.png";
        QTest::newRow("release64 prefix") << ":/release64/skin/Pellmark/icon/DeviceAlarm.png";
        QTest::newRow("logo") << clienttest::appDir() + "/skin/Pellmark/icon/logo.png";
        QTest::newRow("login logo") << clienttest::appDir() + "/skin/Pellmark/icon/logos.png";
        QTest::newRow("tree icon") << clienttest::appDir() + "/skin/Pellmark/icon/CameraConnected.png";
        // A name no resource list holds gives an empty path here; the reader then fails and the
        // message shows the path it was given.
        QTest::newRow("window icon") << compiledInFiles().value("/icon/win32/icon.ico");
        QTest::newRow("clear text") << compiledInFiles().value("/Resources/images/cleartext.png");
        // The playback control bar builds its icon names from a template.
        for (const char *icon : {"play", "pause", "stop", "preone", "nextone", "slow", "fast", "voice", "novoice"})
            QTest::newRow(icon) << QStringLiteral(":/release/skin/Pellmark/icon/%1.png").arg(QLatin1String(icon));
    }
    void picturesReadable()
    {
        QFETCH(QString, path);
        QImageReader reader(path);
        const QImage img = reader.read();
        QVERIFY2(!img.isNull(), qPrintable(path + ": " + reader.errorString()));
        QVERIFY(img.width() >= 16 && img.height() >= 16);
        // Something is drawn: not one flat colour.
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        bool drawn = false;
        // Each pixel is compared with the top-left one; both loops stop at the first that differs.
        for (int y = 0; y < argb.height() && !drawn; ++y)
            for (int x = 0; x < argb.width() && !drawn; ++x)
                drawn = argb.pixel(x, y) != argb.pixel(0, 0);
        QVERIFY2(drawn, qPrintable(path));
    }

    // The animation must have more than one frame, its first two frames must differ, and its
    // top-left pixel must be fully transparent.
    void loadingAnimationPlays()
    {
        QMovie movie(clienttest::appDir() + "/skin/Pellmark/image/loading.gif");
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
        QVERIFY(movie.jumpToFrame(0));
        const QImage first = movie.currentImage();
        QVERIFY(movie.jumpToNextFrame());
        QVERIFY(!first.isNull());
        QVERIFY(first != movie.currentImage());
        QCOMPARE(first.pixelColor(0, 0).alpha(), 0); // transparent background
    }

    // Each row: a name as the code writes it and whether exists() finds it on disk or among the
    // resources; names starting with ":" are looked up in the resource lists only.
    void nameResolution_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("compiled in") << ":/release/skin/Pellmark/icon/close.png" << true;
        QTest::newRow("window icon, no slash") << ":icon/win32/icon.ico" << true;
        QTest::newRow("under skin folder") << "/icon/logo.png" << true;
        QTest::newRow("under icon folder") << "/skyscraper.png" << true;
        QTest::newRow("loading picture") << "/image/loading.gif" << true;
        QTest::newRow("resource icon by name") << "cleartext.png" << true;
        QTest::newRow("field icon by name") << "3.png" << true;
        QTest::newRow("missing file") << "/icon/none.png" << false;
        QTest::newRow("missing resource") << ":/release/skin/Pellmark/icon/none.png" << false;
        QTest::newRow("another folder's resource") << ":/Resources/images/cleartext.png" << true;
    }
    void nameResolution()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(exists(name, compiledInFiles()), found);
    }

    void styleSheetResolves()
    {
        // The shipped skin: every variable of its style sheet is defined and every picture
        // it points to exists.
        QTemporaryDir dir;
        // A temporary application folder: an empty Language folder and a link named skin to the
        // built skin folder, so the language object's init finds the shipped style sheet through
        // it.
        QVERIFY(QDir().mkpath(dir.filePath("Language")));
        QVERIFY(QFile::link(clienttest::appDir() + "/skin", dir.filePath("skin")));
        CInitLanguage::instance()->init(dir.path());
        QFile ss(CInitLanguage::instance()->styleSheetPath());
        QVERIFY(ss.open(QIODevice::ReadOnly));
        QString sheet = QString::fromUtf8(ss.readAll());
        // After applySkinVariables no placeholder of the listed forms may remain; a failure shows
        // 80 characters around the first one left.
        applySkinVariables(sheet);
        for (const char *name : {"$", "#Text", "#Title", "#Video", "#CtrlBack", "@skinpath"})
            QVERIFY2(!sheet.contains(name), qPrintable(name + QString(": ") + sheet.mid(sheet.indexOf(name) - 40, 80)));
        // Each url(...) of the filled-in sheet must name an existing file, and at least one must
        // be present, so a sheet without pictures does not pass unchecked.
        const QRegularExpression url("url\\(([^)]*)\\)");
        auto m = url.globalMatch(sheet);
        int urls = 0;
        while (m.hasNext()) {
            const QString file = m.next().captured(1);
            QVERIFY2(QFile::exists(file), qPrintable(file));
            ++urls;
        }
        QVERIFY(urls > 0);
        QCOMPARE(textColor(), QColor("#e6ebf0"));
        // Released before the temporary folder is removed at the end of the method.
        CInitLanguage::release();
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
