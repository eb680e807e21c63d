#include "ctourplangroup.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextCodec>
#include <climits>
#include <cmath>

#include "cclient.h"
#include "cinisettings.h"
#include "cinitlanguage.h"

namespace {
// Entry 2 of the tour-plan menu is the scheduled tour.
void checkTourEntry(bool checked)
{
    if (!CClient::isRunning())
        return;
    if (QAction *entry = CClient::instance()->tourPlanActions()->actions().value(2))
        entry->setChecked(checked);
}
const QString kStateKey = QStringLiteral("state");

// The parsed plan file; false when it is missing or not valid JSON.
bool readPlanFile(QJsonDocument *doc)
{
    QFile file(CTourPlanGroup::planFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    *doc = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError && !doc->isNull();
}

// A "state" that is not a whole number within int range reads as 0.
int stateValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return 0;
    return int(d);
}

} // namespace

QString CTourPlanGroup::planFilePath()
{
    const QString appPath = CInitLanguage::instance()->appPath();
    CIniSettings config(appPath + QStringLiteral("/Config.ini"));
    const QString user = config.value(QStringLiteral("Login_Info/UserName")).toString();
    QString server = config.value(QStringLiteral("Login_Info/ServerIP")).toString();
    server.replace(QLatin1Char('.'), QLatin1Char('_'));
    return appPath + QLatin1Char('/') + user + QLatin1Char('_') + server + QStringLiteral(".json");
}

int CTourPlanGroup::readState()
{
    QJsonDocument doc;
    if (!readPlanFile(&doc) || !doc.isArray())
        return NotSaved;
    for (const QJsonValue &element : doc.array()) {
        const QJsonObject object = element.toObject();
        if (object.contains(kStateKey))
            return stateValue(object.value(kStateKey));
    }
    return NotSaved;
}

void CTourPlanGroup::saveState(int state)
{
    QJsonDocument doc;
    if (!readPlanFile(&doc))
        return;
    // A top level that is not an array holds no plans: it becomes the state alone.
    QJsonArray array = doc.isArray() ? doc.array() : QJsonArray();
    bool found = false;
    for (int i = 0; i < array.size() && !found; ++i) {
        QJsonObject object = array.at(i).toObject();
        if (!object.contains(kStateKey))
            continue;
        object.insert(kStateKey, state);
        array.replace(i, object);
        found = true;
    }
    if (!found)
        array.append(QJsonObject{{kStateKey, state}});
    QSaveFile file(planFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Indented));
    file.commit();
}

CTourPlanGroup::CTourPlanGroup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TourPlanGroup"));
    m_planNames = new QComboBox(this);
}

void CTourPlanGroup::updateTaskNames()
{
    m_planNames->clear();
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    for (const MonitorTask &task : CClient::instance()->monitorScheme()->tasks())
        m_planNames->addItem(codec ? codec->toUnicode(task.name) : QString::fromLatin1(task.name));
}

void CTourPlanGroup::changeTourPlanState(int state)
{
    switch (state) {
    case Stopped:
    case Running:
        m_state = state;
        checkTourEntry(state == Running);
        break;
    case Paused:
        if (m_state == Running)
            m_state = Paused;
        break;
    case Resume:
        if (m_state == Paused)
            m_state = Running;
        break;
    default:
        break;
    }
}

void CTourPlanGroup::restoreState()
{
    const int state = readState();
    if (state != NotSaved)
        changeTourPlanState(state);
}
