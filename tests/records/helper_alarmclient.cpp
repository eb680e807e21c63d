/*
 * Brings up a logged-in client against the demo server for the alarm tests, and holds the small
 * lookups they share. setUp answers every message box with Ok and points the language loader at an
 * empty folder in a fresh temporary directory. It then resets CorsettControl and logs in. tearDown
 * releases the client and drops the answerer, so each setUp needs its tearDown. The other helpers
 * read local times, search the tree model and drain the recorded message boxes.
 */
#include "helper_alarmclient.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>

bool AlarmClientFixture::setUp()
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative login result fails the setup before any model is read.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // Drops the message boxes raised while logging in, so a test's first takeMessages sees only
    // its own.
    ModalSeam::clearRequests();
    return c->playbackTreeModel() && c->playbackTreeModel()->rowCount() > 0;
}

void AlarmClientFixture::tearDown()
{
    CClient::release();
    ModalSeam::setAnswerer({});
}

const QString kNoChannel = QStringLiteral("Tip.Playback.Please choose a channel to search.");
const QString kBadRange = QStringLiteral("Tip.Playback.Begin time is later than end time.");
const QString kNoRecord = QStringLiteral("Tip.No Record");

QDateTime at(const char *localTime)
{
    return QDateTime::fromString(QString::fromLatin1(localTime), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

qint64 secs(const char *localTime)
{
    return at(localTime).toSecsSinceEpoch();
}

QModelIndex findId(const QAbstractItemModel *model, const QString &id, const QModelIndex &parent)
{
    // The search is depth-first and tries a row before its children, so the first match in that
    // order wins. Qt::UserRole + 2 is read as the item's id.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data(Qt::UserRole + 2).toString() == id)
            return i;
        const QModelIndex found = findId(model, id, i);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

QStringList takeMessages()
{
    QStringList texts;
    for (const ModalRequest &r : ModalSeam::requests())
        texts << r.text;
    ModalSeam::clearRequests();
    return texts;
}
