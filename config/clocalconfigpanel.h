#pragma once
// The settings of this workstation: language, start with the system, login, live view, alarm
// window, folders, record length and storage format. Loaded from and applied to the local
// settings record of the client; a change of language or map type offers a restart.
#include <QDate>
#include <QFrame>

#include "ui_clocalconfigpanel.h"

class CLocalConfigPanel : public QFrame, public Ui_CLocalConfigPanel
{
    Q_OBJECT
public:
    explicit CLocalConfigPanel(QWidget *parent = nullptr);
    ~CLocalConfigPanel() override;

    // The exit code that asks main for a restart.
    static const int RestartCode = 773;
    // "V6.1.4.1.T.yyyymmdd" of the build date.
    static QString buildVersion(const QDate &date);
    // "Mmm dd yyyy" as the compiler records its date; month 0 when the name is unknown.
    static QDate getBuildDate(const char *text);
    // The start-with-the-system entry of the desktop session.
    static QString autostartPath();
    // The entry's Exec value that starts `program`: one quoted argument, escaped for the entry.
    static QString autostartExec(const QString &program);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void initSettings();
    void applySettings();
    void on_m_btnPicturePreview_clicked();
    void on_m_btnHandlePreview_clicked();
    void onSingalMulty(bool bCheck);
    void onModifyPw();

    // Whether the controls hold edits that were not applied.
    bool hasUnappliedEdits() const;
    // The program is about to end: edits not applied are applied or discarded as the operator
    // answers. False when the program should stay (Cancel, or an apply that saved nothing).
    bool settleEditsBeforeQuit();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void initTexts();
    // Applies the controls; false when nothing was saved.
    bool apply();
    // Left with edits: Apply or Discard, as the operator answers.
    void askAboutEdits();
    QStringList controlState() const;
    void chooseFolder(QLineEdit *field, const char *tooLongKey);
    // The start-up entry for "start with the system" set to on: written when the setting
    // changed or the entry is missing, else left as it stands; removed when it changed to off.
    static bool writeAutostart(bool on, bool changed);

    // What the last load showed, so that an apply keeps the stored values the controls cannot
    // show: a length that is not whole minutes, a language that is not listed.
    QString m_shownLength;
    bool m_languageListed = true;
    int m_shownLanguage = -1;
    // The controls as loaded or last applied; edits that failed to apply stay on show.
    QStringList m_shownState;
    bool m_keepEditsOnShow = false;
    // The question on edits not applied is queued by the page's leaving and has not come yet.
    bool m_askQueued = false;
};
