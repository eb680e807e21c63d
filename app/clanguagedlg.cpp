#include "clanguagedlg.h"
#include "ui_clanguagedlg.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "launcher.h"
#include "modalseam.h"

#include <QApplication>

CLanguageDlg::CLanguageDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CLanguageDlg)
{
    ui->setupUi(this);
    CInitLanguage *lang = CInitLanguage::instance();
    ui->m_lblanguage->setText(lang->translate("LocalSet.Language"));
    ui->m_tbApply->setText(lang->translate("OK"));
    ui->m_tbCancel->setText(lang->translate("Cancel"));
    // The first language is current, whatever is stored.
    for (const LanguageEntry *e : lang->languageList())
        ui->m_cmblanguage->addItem(e->language);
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
    bool changed = false;
    // With no language listed nothing is chosen: the stored language stays.
    if (!chosen.isEmpty() && chosen != client->localSettings().Language) {
        client->localSettings().Language = chosen;
        changed = true;
    }
    if (!client->applyLocalSettings()) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Save failed!")), QMessageBox::Ok, this);
        return;
    }
    if (!changed)
        return;
    // The language is loaded only at start: end every event loop (the login dialog returns
    // without a login) and start the program again.
    QApplication::closeAllWindows();
    QCoreApplication::exit(RestartCode);
    platform::restartSelf({QStringLiteral("-Auto")});
}
