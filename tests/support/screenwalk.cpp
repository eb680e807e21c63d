/*
 * Shared machinery of the screen walks. addWalkRows lays out the test rows. WalkLanguage::use
 * switches the running program to a row's language by releasing the old client and language
 * singletons, rewriting Config.ini, reapplying the skin and the Qt translator, and logging in to
 * the demo again. ScreenWalk::start reads the row's columns, switches the language and builds a
 * fresh ScreenMeasure from the texts that loadTexts read, so loadTexts has to run first.
 * giveLongNames renames demo nodes and hands back the function that undoes it, and readWindow adds
 * each window's faults to the screen's list.
 */
#include "screenwalk.h"

#include <QApplication>
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "cvideownd.h"
#include "shippedskin.h"
#include "testpaths.h"

namespace clienttest {

const QString walkEnglish = QStringLiteral("English");
const QString walkChinese = QString::fromUtf8("简体中文");

// The id is looked up as a device first, then as a channel. A device counts as offline at status
// 0, a channel at 0 or -1. A row without an id is never offline.
bool offlineNode(const QModelIndex &index)
{
    const QString id = index.data(NodeIdRole).toString();
    if (id.isEmpty())
        return false;
    if (const CChannel *channel = CDeviceManager::getChannel(id))
        return channel->status() == 0 || channel->status() == -1;
    if (const CDevice *device = CDeviceManager::getDevice(id))
        return device->status() == 0;
    return false;
}

// The language loop is the outer one, so {"map", "wall"} gives "map English", "wall English", "map
// Chinese", "wall Chinese". Because use() returns at once for the current language, the program
// switches languages only once per language.
void addWalkRows(const char *const *screens, std::size_t count)
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    for (const QString &language : {walkEnglish, walkChinese})
        for (std::size_t i = 0; i < count; ++i)
            QTest::addRow("%s %s", screens[i], language == walkEnglish ? "English" : "Chinese")
                << QString::fromLatin1(screens[i]) << language;
}

WalkLanguage::~WalkLanguage()
{
    if (qApp)
        qApp->removeTranslator(&m_translator);
}

bool WalkLanguage::use(const QString &language)
{
    // Same language: nothing is torn down, no new login happens, and loggedIn is not run again.
    if (m_language == language)
        return true;
    // On the first call m_language is empty, so there is nothing to release. close runs before the
    // releases so that the test's windows go while the old client still exists.
    if (!m_language.isEmpty()) {
        if (close)
            close();
        CClient::release();
        CInitLanguage::release();
        CVideoWnd::ForgetLanguageFile();
    }
    // The language is chosen through Config.ini. The check below makes sure the language settings
    // actually picked it up from there.
    CIniSettings(appDir("/Config.ini")).setValue("skin/Language", language);
    if (!applyShippedSkin() || CInitLanguage::instance()->currentLanguage() != language)
        return false;
    // The old translation is removed before loading. If loading the .qm fails, no translator stays
    // installed and Qt's texts stay untranslated.
    qApp->removeTranslator(&m_translator);
    if (m_translator.load(appDir("/Language/") + language + ".qm"))
        qApp->installTranslator(&m_translator);
    // m_language changes only after a successful login, so after a failed switch the next call
    // tears down again and retries.
    if (!logInToDemo(data))
        return false;
    m_language = language;
    // m_language is already recorded here, so if loggedIn fails, a repeat call with the same
    // language returns true without running loggedIn.
    return !loggedIn || loggedIn();
}

void WalkLanguage::end()
{
    qApp->removeTranslator(&m_translator);
    CClient::release();
    CInitLanguage::release();
    qApp->setStyleSheet(QString());
}

bool ScreenWalk::loadTexts()
{
    m_texts = LanguageTexts::load(appDir(), demoDir());
    // Either language with 100 texts or fewer counts as not loaded. A missing file, for example,
    // gives an empty set.
    return m_texts.english.size() > 100 && m_texts.chinese.size() > 100;
}

bool ScreenWalk::start()
{
    // QFETCH works only inside a Qt Test function whose rows have the columns that addWalkRows
    // adds.
    QFETCH(QString, screen);
    QFETCH(QString, language);
    // The previous row's measure is dropped first, so a failed switch leaves measure null rather
    // than stale.
    stop();
    if (!this->language.use(language))
        return false;
    // Each row's measure gets its own copy of the texts, so names passed to allowData in one row
    // do not carry into the next.
    m_measure = std::make_unique<ScreenMeasure>(m_texts, language == walkChinese);
    m_measure->setOfflineRule(offlineNode);
    measure = m_measure.get();
    this->screen = screen;
    faults.clear();
    read = 0;
    return true;
}

std::function<void()> ScreenWalk::giveLongNames()
{
    const QList<QPair<QString, QString>> given{
        {QStringLiteral("D1001"), QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service")},
        {QStringLiteral("D1001C01"), QStringLiteral("Front camera above the windscreen")},
        {QStringLiteral("D1001C02"), QStringLiteral("Rear door camera looking into the cabin")},
        {QStringLiteral("D1002"), QString::fromUtf8("公交 102 北部车场 城市二号线 夜班服务")},
        {QStringLiteral("D1002C01"), QString::fromUtf8("前挡风玻璃上方的前方摄像机")},
        // The map's dome camera, whose pop-up carries the PTZ controls.
        {QStringLiteral("DV000000000005"), QStringLiteral("Depot yard domes over the northern gate")},
        {QStringLiteral("CH00000000000051"), QStringLiteral("Yard dome above the washing bay and fuel pumps")},
        // The wall decoder of the organisation and its digital channels.
        {QStringLiteral("X9001"), QString::fromUtf8("视频墙解码器 北部车场调度大厅 一号大屏")},
        {QStringLiteral("X9001C01"), QStringLiteral("Wall 1 dispatch hall left output, upper row")},
        {QStringLiteral("X9001C02"), QString::fromUtf8("二号墙 北部车场调度大厅 右侧输出 上排 时钟旁边的大屏")},
    };
    // Same lookup order as below: device first, then channel.
    const auto rename = [](const QString &id, const QString &name) {
        if (CDevice *d = CDeviceManager::getDevice(id))
            d->setName(name);
        else if (CChannel *c = CDeviceManager::getChannel(id))
            c->setName(name);
    };
    QList<QPair<QString, QString>> back;
    m_longNames.clear();
    // A missing id is reported and kept out of both back and m_longNames, so it is neither
    // restored nor checked later.
    for (const auto &g : given) {
        const CNode *node = CDeviceManager::getDevice(g.first);
        if (!node)
            node = CDeviceManager::getChannel(g.first);
        if (!node) {
            fault(g.first + " is missing from the demo");
            continue;
        }
        // The current name is kept before renaming so the returned function can restore it.
        back << qMakePair(g.first, node->name());
        m_longNames << g;
        rename(g.first, g.second);
        // Before start() the measure is null and the long names are not registered as data, so
        // this should be called after start.
        if (measure)
            measure->allowData(g.second);
    }
    // A screen whose tree asks for the organisation (the first one of a row run alone) reads the
    // server's names again: the long ones are given again at each read.
    const QList<QPair<QString, QString>> longNames = m_longNames;
    // The slot captures its own copy of the names, not this.
    const QMetaObject::Connection again = QObject::connect(CClient::instance(), &CClient::organisationChanged, [longNames, rename] {
        for (const auto &g : longNames)
            rename(g.first, g.second);
    });
    // Captures this, so the returned function has to run while this ScreenWalk still exists. It
    // stops the reapplying first, then restores every name that was given.
    return [this, back, rename, again] {
        QObject::disconnect(again);
        m_longNames.clear();
        for (const auto &b : back)
            rename(b.first, b.second);
    };
}

void ScreenWalk::checkLongNames()
{
    for (const auto &g : qAsConst(m_longNames)) {
        const CNode *node = CDeviceManager::getDevice(g.first);
        if (!node)
            node = CDeviceManager::getChannel(g.first);
        // A node that is gone is reported with an empty name.
        if (!node || node->name() != g.second)
            fault(QStringLiteral("%1 is walked as \"%2\", not its long name").arg(g.first, node ? node->name() : QString()));
    }
}

void ScreenWalk::readWindow(QWidget *w, const QString &what)
{
    // measure is only set after a successful start().
    faults += measure->measure(w, what);
    ++read;
}

} // namespace clienttest
