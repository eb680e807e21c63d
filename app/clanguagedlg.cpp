#include "clanguagedlg.h"
#include "ui_clanguagedlg.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "launcher.h"
#include "modalseam.h"
#include "programend.h"
#include "textroom.h"

#include <QApplication>

CLanguageDlg::CLanguageDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CLanguageDlg)
{
    ui->setupUi(this);
    CInitLanguage *lang = CInitLanguage::instance();
    ui->m_lblanguage->setText(lang->translate("LocalSet.Language"));
    ui->m_tbApply->setText(lang->translate("OK"));
    ui->m_tbCancel->setText(lang->translate("Cancel"));
    for (const LanguageEntry *e : lang->languageList())
        ui->m_cmblanguage->addItem(e->language);
    // Opens on the stored language, so that OK at once changes nothing.
    const int stored = ui->m_cmblanguage->findText(CClient::instance()->localSettings().Language,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (stored >= 0)
        ui->m_cmblanguage->setCurrentIndex(stored);
    keepTextRoom(ui->m_cmblanguage, Qt::Horizontal);
    connect(ui->m_tbApply, &QToolButton::clicked, this, &CLanguageDlg::onApplyClicked);
    connect(ui->m_tbCancel, &QToolButton::clicked, this, &QWidget::close);
}

CLanguageDlg::~CLanguageDlg()
{
    delete ui;
}

int CLanguageDlg::exec()
{
    return QDialog::exec();
}

void CLanguageDlg::onApplyClicked()
{
    const QString chosen = ui->m_cmblanguage->currentText();
    CClient *client = CClient::instance();
    const QString previous = client->localSettings().Language;
    bool changed = false;
    // With no language listed nothing is chosen: the stored language stays.
    if (!chosen.isEmpty() && chosen != previous) {
        client->localSettings().Language = chosen;
        changed = true;
    }
    // The language alone: the chooser stands before any login, whose automatic login ticked
    // on the login dialog is the login's to write once it succeeded.
    if (!client->applyLocalSettings({QStringLiteral("skin/Language")})) {
        // What the file does not hold is not kept: a later save would write it unasked.
        client->localSettings().Language = previous;
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Save failed!")), QMessageBox::Ok, this);
        return;
    }
    if (!changed)
        return;
    // The language is loaded only at start. The new instance is started first: when it cannot
    // start, this one keeps running and says so (the language is saved for the next start).
    if (!platform::restartSelf({QStringLiteral("-Auto")})) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Restart failed!")), QMessageBox::Ok, this);
        return;
    }
    // End every event loop: the login dialog returns without a login and this instance ends.
    ProgramEnd::closeAllWindows();
    QCoreApplication::exit(RestartCode);
}
