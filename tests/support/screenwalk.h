#pragma once
// What the screen walks share: their rows (every screen in English, then in Chinese), the
// switch of the program to a row's language, and the faults of the screen read now.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <cstddef>
#include <functional>
#include <memory>

#include "demologin.h"
#include "screenmeasure.h"

class QModelIndex;
class QWidget;

namespace clienttest {

extern const QString walkEnglish;
extern const QString walkChinese;

// The longest a walk waits for an event it needs (a page loaded, pictures drawn, a window
// shown): room for a loaded machine, never a delay in itself.
constexpr int kWalkEventLimitMs = 120000;

// Whether the organisation tree's row stands for a device or channel that is offline now.
bool offlineNode(const QModelIndex &index);

// The rows "<screen> English" and "<screen> Chinese" of every screen, with the columns
// "screen" and "language".
void addWalkRows(const char *const *screens, std::size_t count);
template <std::size_t N>
void addWalkRows(const char *const (&screens)[N])
{
    addWalkRows(screens, N);
}

// The program in one language: Config.ini chooses it, the shipped skin and language files
// are applied, Qt's own texts follow, and the demo server is logged in anew.
class WalkLanguage
{
public:
    DemoData data = DemoData::Shipped;
    // Closes what the test opened in the language before, ahead of the login's release.
    std::function<void()> close;
    // Runs after the login in the new language; false fails the switch.
    std::function<bool()> loggedIn;

    ~WalkLanguage();
    // False when the skin, the language or the login failed.
    bool use(const QString &language);
    // Qt's texts, the login and the skin's style sheet gone, at the end of the walk.
    void end();

private:
    QString m_language;
    QTranslator m_translator;
};

// The screen a walk reads now, in the row's language.
class ScreenWalk
{
public:
    WalkLanguage language;
    QString screen;
    QStringList faults;
    int read = 0; // windows read for the screen
    ScreenMeasure *measure = nullptr;

    // Loads the shipped language files' texts; false when they are short.
    bool loadTexts();
    // Starts the row's screen in its language: a measure of its own, no faults, nothing read.
    bool start();
    // The row's screen read: its measure is gone.
    void stop()
    {
        measure = nullptr;
        m_measure.reset();
    }
    void readWindow(QWidget *w, const QString &what);
    // The demo's vehicles and cameras, and the wall decoder with its digital channels, given long
    // names, as fleets name them (in English and in Chinese), known to the measure as data; returns what gives them their own names back.
    std::function<void()> giveLongNames();
    // A fault for each name given that the organisation no longer holds.
    void checkLongNames();
    void fault(const QString &what) { faults << screen + ": " + what; }
    QString report() const { return "\n" + faults.join('\n'); }

private:
    LanguageTexts m_texts;
    std::unique_ptr<ScreenMeasure> m_measure;
    // The long names given to the demo's nodes (id, name), until they are given back.
    QList<QPair<QString, QString>> m_longNames;
};

} // namespace clienttest
