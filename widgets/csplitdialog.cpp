/*
 * Asks for a row and a column count from two combo boxes holding 1 to 4, with captions and title
 * passed through the language instance's translation; OK accepts the dialog, Cancel closes it.
 */
#include "csplitdialog.h"

#include "ui_csplitdialog.h"

#include "cinitlanguage.h"

#include <QVBoxLayout>

CSplitDialog::CSplitDialog(QWidget *parent, int)
    : QDialog(parent)
    , ui(new Ui::CSplitDialog)
{
    ui->setupUi(this);
    // The form places its controls at fixed pixels; in a layout of the dialog, the dialog grows
    // to hold them in larger letters (120 or 144 DPI) or longer words.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 8, 9);
    outer->addWidget(ui->widget);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    CInitLanguage *lang = CInitLanguage::instance();
    setWindowTitle(lang->translate(QStringLiteral("Client")));
    const QStringList counts{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4")};
    // Both lists hold the same items, so an item's index is always its number less one.
    ui->m_cmbRow->addItems(counts);
    ui->m_cmbColumn->addItems(counts);
    ui->m_lbRow->setText(lang->translate(QStringLiteral("Row:")));
    ui->m_lbColumn->setText(lang->translate(QStringLiteral("Column:")));
    ui->m_btnOK->setText(lang->translate(QStringLiteral("OK")));
    ui->m_btnCancel->setText(lang->translate(QStringLiteral("Cancel")));
    connect(ui->m_btnOK, &QPushButton::clicked, this, &CSplitDialog::onAccepted);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

CSplitDialog::~CSplitDialog()
{
    // The form object is created in the constructor and freed here with the dialog.
    delete ui;
}

int CSplitDialog::rows() const
{
    // Index 2 selects the item "3", so rows() returns 3.
    return ui->m_cmbRow->currentIndex() + 1;
}

int CSplitDialog::columns() const
{
    return ui->m_cmbColumn->currentIndex() + 1;
}

void CSplitDialog::onAccepted()
{
    accept();
}
