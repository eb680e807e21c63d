#include "chelpbox.h"
#include "ui_chelpbox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <tinyxml.h>

#include "cclient.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "localsettings.h"
#include "modalseam.h"
#include "savedfile.h"
#include "xmlread.h"

namespace {

const char kAutoShowKey[] = "LocalSet_Info/AutoShowHelp";

QString attribute(const TiXmlElement *el, const char *name, XmlRead::Encoding encoding)
{
    const char *value = el->Attribute(name);
    return value ? XmlRead::text(value, encoding) : QString();
}

} // namespace

CHelpBox::CHelpBox(QWidget *parent)
    : QDialog(parent), ui(new Ui::CHelpBox)
{
    ui->setupUi(this);
    setWindowTitle(CInitLanguage::instance()->translate(QStringLiteral(LANGKEY("Help"))));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    m_contents.clear();

    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setMinimumWidth(300);
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setFixedWidth(200);
    row->addWidget(m_list);
    row->addWidget(m_text);
    column->addLayout(row);

    if (!readHelp(CInitLanguage::instance()->appPath() + QStringLiteral("/help.xml")))
        return;
    if (!m_contents.isEmpty()) {
        m_text->setText(m_contents.first());
        // The topic shown is the one marked in the list.
        m_list->setCurrentRow(0);
    }
    m_autoShow = new QCheckBox(CInitLanguage::instance()->translate(QStringLiteral(LANGKEY("Not auto prompt"))), this);
    column->addWidget(m_autoShow);
    connect(m_list, &QListWidget::currentRowChanged, this, &CHelpBox::onListItemChanged);
    connect(m_autoShow, &QCheckBox::stateChanged, this, &CHelpBox::onAutoShowHelpClicked);
}

CHelpBox::~CHelpBox()
{
    delete ui;
}

bool CHelpBox::readHelp(const QString &path)
{
    // Through the shared reader: a file another writer saved in GB18030 reads too.
    TiXmlDocument doc;
    if (XmlRead::load(doc, path) != XmlRead::State::Loaded)
        return false;
    const XmlRead::Encoding encoding = XmlRead::encodingOf(doc);
    const TiXmlElement *root = doc.RootElement();
    if (!root)
        return false;
    // The section of the current language; else the last "English" one.
    const QByteArray language = CInitLanguage::instance()->currentLanguage().toUtf8();
    const TiXmlElement *section = nullptr;
    const TiXmlElement *fallback = nullptr;
    for (const TiXmlElement *el = root->FirstChildElement(); el; el = el->NextSiblingElement()) {
        if (language == el->Value()) {
            section = el;
            break;
        }
        if (qstrcmp(el->Value(), "English") == 0)
            fallback = el;
    }
    if (!section)
        section = fallback;
    if (section) {
        for (const TiXmlElement *topic = section->FirstChildElement(); topic; topic = topic->NextSiblingElement()) {
            m_list->addItem(attribute(topic, "title", encoding));
            m_contents << attribute(topic, "content", encoding);
        }
    }
    return true;
}

void CHelpBox::onListItemChanged(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_contents.size())
        m_text->setText(m_contents.at(nIndex));
}

void CHelpBox::onAutoShowHelpClicked(int bCheck)
{
    CClient::instance()->localSettings().AutoShowHelp = bCheck != Qt::Checked;
}

void CHelpBox::showEvent(QShowEvent *event)
{
    if (m_autoShow) {
        CIniSettings ini(CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"));
        m_fileAutoShow = ini.value(QString::fromLatin1(kAutoShowKey), false).toBool();
        m_fileRead = true;
        // The box shows the file's choice and the program follows it: only a tick changed in the
        // box is this program's to write.
        CClient::instance()->localSettings().AutoShowHelp = m_fileAutoShow;
        m_autoShow->setChecked(!m_fileAutoShow);
    }
    QDialog::showEvent(event);
}

// The choice is written however the box closes: the close button or the window's close (close
// event, then reject), Escape (reject alone), or a close of a box already hidden (close event alone).
void CHelpBox::saveChoice()
{
    // A tick left as shown (or no tick to change) writes nothing: another program's choice,
    // stored while the box stood, stays.
    if (!m_fileRead || CClient::instance()->localSettings().AutoShowHelp == m_fileAutoShow)
        return;
    const QString folder = CInitLanguage::instance()->appPath();
    // The file as it was before this write; an earlier copy is kept.
    LocalSettings::keepPreviousConfig(folder);
    CIniSettings ini(folder + QStringLiteral("/Config.ini"));
    ini.setValue(QString::fromLatin1(kAutoShowKey), CClient::instance()->localSettings().AutoShowHelp);
    if (ini.commit()) {
        m_fileAutoShow = CClient::instance()->localSettings().AutoShowHelp;
        return;
    }
    // The control panel goes on as the file says.
    if (m_fileRead)
        CClient::instance()->localSettings().AutoShowHelp = m_fileAutoShow;
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          SavedFile::failureText(ini.fileName()), QMessageBox::Ok, this);
}

void CHelpBox::closeEvent(QCloseEvent *event)
{
    saveChoice();
    m_closing = true; // the base's reject() has nothing more to write
    QDialog::closeEvent(event);
    m_closing = false;
}

void CHelpBox::done(int result)
{
    if (!m_closing)
        saveChoice();
    QDialog::done(result);
}
