// The picture downloader and the thumbnail list on their own: refused addresses, the stop of
// a running download, clean names, the local listing, selection, and the viewer copy.
#include "cclient.h"
#include "cdevicepicture.h"
#include "cdevicepictureoption.h"
#include "chttpclient.h"
#include "clistwidgetuse.h"
#include "ctitlebar.h"
#include "thumbnailreader.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"
#include "helper_pictures.h"
#include "modalseam.h"

#include <QBuffer>
#include <QComboBox>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <QDesktopServices>

namespace {

QByteArray imageBytes(const char *format, QColor colour = Qt::red)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A folder of pictures of one colour, at the size of a capture.
void writeCaptures(const QString &folder, int count, QColor colour)
{
    QImage image(1080, 960, QImage::Format_RGB32);
    image.fill(colour);
    for (int i = 0; i < count; ++i)
        QVERIFY(image.save(QStringLiteral("%1/capture_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')), "JPG"));
}

int iconsShown(const CListWidgetUse &list)
{
    int n = 0;
    for (int row = 0; row < list.listView()->count(); ++row)
        n += list.listView()->item(row)->icon().isNull() ? 0 : 1;
    return n;
}

QColor iconColour(const QListWidgetItem *item)
{
    const QList<QSize> sizes = item->icon().availableSizes();
    if (sizes.isEmpty())
        return QColor();
    const QImage image = item->icon().pixmap(sizes.first()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

} // namespace

class TestPictureDownloader : public QObject
{
    Q_OBJECT

    QString m_base;

    QString snapshot(const char *file) const { return m_base + "/snapshot/D1001/0/" + file; }

private slots:
    void initTestCase()
    {
        CorsettControl::reset();
        m_base = CorsettControl::startPictureServer();
        QVERIFY(m_base.startsWith("http://127.0.0.1:"));
    }
    void cleanupTestCase() { CorsettControl::stopPictureServer(); }
    void init()
    {
        CorsettControl::clearPictureReplies();
        CorsettControl::clearPictureRequests();
    }

    // Only http and https addresses with a host are fetched; the queue goes on after a refusal.
    void addressesOtherThanHttpAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("local file") << QUrl::fromLocalFile(clienttest::sourceDir("/tests/records/tst_picturelist.cpp")).toString() << false;
        QTest::newRow("file without slashes") << "file:tst_picturelist.cpp" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.jpg" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no host") << "http:///a.jpg" << false;
        QTest::newRow("relative") << "/snapshot/D1001/0/a.jpg" << false;
        QTest::newRow("http") << "http://127.0.0.1/a.jpg" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://example.org/a.jpg" << true;
    }
    void addressesOtherThanHttpAreRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetchable);
        QCOMPARE(CHttpClient::isFetchable(QUrl(address, QUrl::TolerantMode)), fetchable);
        if (fetchable)
            return;
        CListWidgetUse list;
        CHttpClient client;
        client.setPictureList(&list);
        client.start();
        client.addRequest(address, "refused");
        client.addRequest(snapshot("after_20260301080000.jpg"), "after");
        QTRY_COMPARE(itemTexts(list), QStringList{"after"});
        QCOMPARE(CorsettControl::pictureRequests().size(), 1);
    }

    void stopAbortsTheRunningDownloadAndWaits()
    {
        CorsettControl::PictureReply reply;
        reply.hang = true;
        CorsettControl::scriptPictureReply("hangs.jpg", reply);
        CListWidgetUse list;
        CHttpClient client;
        client.setTimeoutMs(600000);
        client.setPictureList(&list);
        client.start();
        client.addRequest(snapshot("hangs.jpg"), "hangs");
        client.addRequest(snapshot("next_20260301080000.jpg"), "next");
        QTRY_COMPARE(CorsettControl::pictureRequests().size(), 1);
        client.stop();
        QVERIFY(client.isFinished());
        QCOMPARE(client.pendingRequests(), 0);
        QTRY_COMPARE(CorsettControl::pictureRequestsDropped(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(list.listView()->count(), 0);
        // an idle worker stops at once, and a stopped one can be started again
        client.start();
        client.addRequest(snapshot("again_20260301080000.jpg"), "again");
        QTRY_COMPARE(itemTexts(list), QStringList{"again"});
        client.stop();
        QVERIFY(client.isFinished());
    }
};

class TestThumbnailList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void initTestCase() { CClient::instance()->localSettings().PicPath = m_folder.path(); }
    void cleanupTestCase() { CClient::release(); }

    void namesAreCleaned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("slash asterisk question mark") << "a/b*c?d.jpg" << "a_b_c_d.jpg";
        QTest::newRow("the other five") << "<a>\\\"|" << "_a____";
        QTest::newRow("colon stays") << "Front_12:00.jpg" << "Front_12:00.jpg";
    }
    void namesAreCleaned()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        CListWidgetUse list;
        const QByteArray bytes = imageBytes("JPG");
        list.addPicture(bytes, name);
        QCOMPARE(itemTexts(list), QStringList{cleaned});
        QCOMPARE(list.listView()->item(0)->toolTip(), cleaned);
        QCOMPARE(list.listView()->item(0)->sizeHint().width(), 185);
        QCOMPARE(list.pictureBytes(0), bytes);
    }

    void unreadableBytesStillMakeAnItem()
    {
        CListWidgetUse list;
        list.addPicture("not a picture", "broken");
        QCOMPARE(itemTexts(list), QStringList{"broken"});
        QVERIFY(list.listView()->item(0)->icon().isNull());
        list.clearPictures();
        QCOMPARE(list.listView()->count(), 0);
        QCOMPARE(list.pictureCount(), 0);
    }

    void selectionPreviewAndViewerCopy()
    {
        UrlCatcher catcher;
        CListWidgetUse list;
        const QByteArray first = imageBytes("JPG"), second = imageBytes("PNG", Qt::blue);
        list.addPicture(first, "a/b.jpg");
        list.addPicture(second, "a*b.jpg"); // cleans to the same text, keeps its own bytes
        list.addPicture(imageBytes("BMP"), "c.bmp");
        list.resize(700, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QListWidget *view = list.listView();
        QCOMPARE(itemTexts(list), (QStringList{"a_b.jpg", "a_b.jpg", "c.bmp"}));
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        const QRect cell = view->visualItemRect(view->item(2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(view->selectedItems(), QList<QListWidgetItem *>{view->item(2)});
        // a double click on either of the two items opens a viewer copy of its own bytes; the
        // first viewer's copy still holds the first picture after the second opened
        const QByteArray expected[] = {first, second};
        for (int row = 0; row < 2; ++row) {
            const QRect at = view->visualItemRect(view->item(row));
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at.center());
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at.center());
            QCOMPARE(catcher.urls.size(), row + 1);
        }
        QCOMPARE(QSet<QUrl>(catcher.urls.begin(), catcher.urls.end()).size(), 2);
        for (int row = 0; row < 2; ++row) {
            const QString copy = catcher.urls.at(row).toLocalFile();
            QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(m_folder.path()).absoluteFilePath());
            QVERIFY(QFileInfo(copy).fileName().startsWith(QLatin1Char('.'))); // never listed
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), expected[row]); // JPG or PNG bytes, unchanged
        }
        // the copies are not pictures of the folder
        list.loadLocalPictures();
        QCOMPARE(list.listView()->count(), 0);
        // an item that holds no bytes opens an empty copy
        auto *stray = new QListWidgetItem("stray", view);
        list.enlargeImage(stray);
        QCOMPARE(catcher.urls.size(), 3);
        QCOMPARE(QFileInfo(catcher.urls.last().toLocalFile()).size(), qint64(0));
        QCOMPARE(QFileInfo(catcher.urls.first().toLocalFile()).size(), qint64(first.size()));
    }

    // The viewer copies a list made go when it goes (its window closed, the program ended);
    // the folder's own pictures, and a copy the list did not make, stay.
    void viewerCopiesGoWithTheList()
    {
        UrlCatcher catcher;
        const QString own = m_folder.filePath("own.jpg");
        const QString other = m_folder.filePath(".tmp-0123456789abcdef.jpg");
        for (const QString &path : {own, other}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(imageBytes("JPG", Qt::green));
        }
        QStringList copies;
        {
            CListWidgetUse list;
            list.addPicture(imageBytes("JPG"), "a.jpg");
            list.addPicture(imageBytes("PNG", Qt::blue), "b.png");
            for (int row = 0; row < 2; ++row) {
                list.enlargeImage(list.listView()->item(row));
                copies << catcher.urls.last().toLocalFile();
            }
            // opened twice: one copy
            list.enlargeImage(list.listView()->item(0));
            for (const QString &copy : qAsConst(copies))
                QVERIFY2(QFile::exists(copy), qPrintable(copy));
        }
        for (const QString &copy : qAsConst(copies))
            QVERIFY2(!QFile::exists(copy), qPrintable(copy));
        QVERIFY(QFile::exists(own));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::remove(own) && QFile::remove(other));
    }

    // Without a program that shows pictures, the double click says so and names a file the
    // operator can still find: a picture of the folder is its own file there (read when opened,
    // as it is then); a downloaded one is the viewer copy, which is said to go when the program
    // ends.
    void noViewerIsTold_data()
    {
        QTest::addColumn<bool>("fromFolder");
        QTest::addColumn<bool>("fileChanged");
        QTest::addColumn<QString>("key");
        QTest::newRow("downloaded") << false << false << "Tip.Picture viewer not opened and copy goes at quit";
        QTest::newRow("of the folder") << true << false << "Tip.Picture viewer not opened";
        QTest::newRow("of the folder, file changed since") << true << true << "Tip.Picture viewer not opened";
    }
    void noViewerIsTold()
    {
        QFETCH(bool, fromFolder);
        QFETCH(bool, fileChanged);
        QFETCH(QString, key);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer({}); });
        ModalSeam::clearRequests();
        const QByteArray bytes = imageBytes("JPG");
        const QByteArray changed = imageBytes("JPG", Qt::green);
        const QString own = m_folder.filePath("north gate.jpg");
        const auto removeOwn = qScopeGuard([own] { QFile::remove(own); });
        CListWidgetUse list;
        if (fromFolder) {
            QFile f(own);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            list.loadLocalPictures();
            if (fileChanged) {
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(changed);
            }
        } else {
            list.addPicture(bytes, "north gate.jpg");
        }
        QCOMPARE(list.listView()->count(), 1);
        list.resize(600, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QListWidget *view = list.listView();
        const QPoint at = view->viewport()->mapTo(&list, view->visualItemRect(view->item(0)).center());
        QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(ModalSeam::requests().size(), 1);
        const QByteArray opened = fileChanged ? changed : bytes;
        const QString copy = CListWidgetUse::viewerCopyPath(opened);
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), opened);
        const QString named = key == "Tip.Picture viewer not opened" ? own : copy;
        QCOMPARE(ModalSeam::requests().first().text, key + "\n" + QDir::toNativeSeparators(named));
    }

    // A listing of many pictures gives control back before their thumbnails are read: the list
    // is in use meanwhile. The thumbnails come at the size they are shown, each on its row.
    void localListingReadsThumbnailsAfterwards()
    {
        QTemporaryDir folder;
        writeCaptures(folder.path(), 60, Qt::darkGreen);
        CClient::instance()->localSettings().PicPath = folder.path();
        const auto restore = qScopeGuard([this] { CClient::instance()->localSettings().PicPath = m_folder.path(); });
        CListWidgetUse list;
        list.resize(700, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.thumbnailReader()->hold(true);
        list.loadLocalPictures();
        QListWidget *view = list.listView();
        QCOMPARE(view->count(), 60);
        QCOMPARE(view->item(0)->text(), QString("capture_0000.jpg"));
        QCOMPARE(iconsShown(list), 0); // none read on the way
        // In use meanwhile: a row is chosen and the list scrolls.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(2)).center());
        QCOMPARE(view->selectedItems(), QList<QListWidgetItem *>{view->item(2)});
        view->scrollToBottom();
        QCOMPARE(iconsShown(list), 0);

        list.thumbnailReader()->hold(false);
        QTRY_COMPARE_WITH_TIMEOUT(iconsShown(list), 60, 60000);
        const QSize side = QSize(CListWidgetUse::IconSide, CListWidgetUse::IconSide) * list.devicePixelRatioF();
        for (int row = 0; row < view->count(); ++row) {
            const QList<QSize> sizes = view->item(row)->icon().availableSizes();
            QCOMPARE(sizes.size(), 1);
            QVERIFY2(sizes.first().width() <= side.width() && sizes.first().height() <= side.height(),
                     qPrintable(QStringLiteral("%1x%2").arg(sizes.first().width()).arg(sizes.first().height())));
            QVERIFY(near(iconColour(view->item(row)), Qt::darkGreen));
        }
        // The bytes of a picture of the folder are its file's, read when asked for.
        QFile first(folder.filePath("capture_0000.jpg"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(list.pictureBytes(0), first.readAll());
    }

    // The thumbnails of a listing that is no longer on show are not read any more, and none of
    // them lands on the rows shown now: another folder listed, the list emptied, the picture
    // window closed.
    void staleListingsThumbnailsAreDropped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another folder listed") << "relist";
        QTest::newRow("list emptied") << "clear";
        QTest::newRow("picture window closed") << "close";
    }
    void staleListingsThumbnailsAreDropped()
    {
        QFETCH(QString, how);
        QTemporaryDir first, second;
        writeCaptures(first.path(), 30, Qt::red);
        writeCaptures(second.path(), 5, Qt::blue);
        CClient::instance()->localSettings().PicPath = first.path();
        const auto restore = qScopeGuard([this] { CClient::instance()->localSettings().PicPath = m_folder.path(); });
        CDevicePicture window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CListWidgetUse *list = window.pictureList();
        ThumbnailReader *reader = list->thumbnailReader();
        // The reader reports on its own thread: its reports are taken on this one, queued (a
        // spy would be written there while this thread reads it).
        QObject here;
        QList<int> readListings;
        QList<int> doneListings;
        connect(reader, &ThumbnailReader::thumbnailRead, &here,
                [&readListings](int listing, int, const QString &, const QImage &) { readListings << listing; });
        connect(reader, &ThumbnailReader::listingRead, &here,
                [&doneListings](int listing) { doneListings << listing; });
        reader->hold(true);
        QComboBox *source = window.optionPanel()->sourceBox();
        source->setCurrentIndex(source->findData(int(CDevicePictureOption::Local)));
        QTest::mouseClick(window.optionPanel()->searchButton(), Qt::LeftButton);
        QCOMPARE(list->listView()->count(), 30);
        const int stale = reader->listing();
        if (how == "clear") {
            list->clearPictures();
        } else if (how == "close") {
            QTest::mouseClick(window.titleBar()->closeButton(), Qt::LeftButton);
            QVERIFY(!window.isVisible());
        }
        if (how != "relist")
            QCOMPARE(list->listView()->count(), 0); // nothing of the listing is kept
        // Listed again (the window opened again for "close"), from the other folder.
        CClient::instance()->localSettings().PicPath = second.path();
        window.show();
        QTest::mouseClick(window.optionPanel()->searchButton(), Qt::LeftButton);
        reader->hold(false);
        QTRY_VERIFY_WITH_TIMEOUT(!doneListings.isEmpty(), 30000);
        QCOMPARE(doneListings.last(), reader->listing());
        for (int listing : qAsConst(readListings))
            QVERIFY(listing != stale);
        QTRY_COMPARE(iconsShown(*list), 5);
        QCOMPARE(list->listView()->count(), 5);
        for (int row = 0; row < 5; ++row)
            QVERIFY(near(iconColour(list->listView()->item(row)), Qt::blue));
    }

    void localListingShowsPicturesSortedByName()
    {
        const struct { const char *file; QByteArray bytes; } files[] = {
            {"b.jpg", imageBytes("JPG")}, {"a.png", imageBytes("PNG")}, {"c.bmp", imageBytes("BMP")},
            {"d.gif", QByteArray("GIF89a")}, {"tmp.jpg", imageBytes("JPG")}, {"notes.txt", "x"}};
        for (const auto &f : files) {
            QFile out(m_folder.filePath(f.file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(f.bytes);
        }
        CListWidgetUse list;
        list.addPicture("x", "earlier");
        list.loadLocalPictures();
        QCOMPARE(itemTexts(list), (QStringList{"a.png", "b.jpg", "c.bmp"}));
        QCOMPARE(list.pictureBytes(0), files[1].bytes);
        QTRY_VERIFY(!list.listView()->item(0)->icon().isNull());
    }
};

static int runPictureListTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPictureDownloader t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestThumbnailList t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runPictureListTests)

#include "tst_picturelist.moc"
