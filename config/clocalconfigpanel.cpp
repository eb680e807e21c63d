#include "clocalconfigpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIntValidator>
#include <QStandardPaths>

#include "cclient.h"
#include "cinitlanguage.h"
#include "cmodifypwdlg.h"
#include "modalseam.h"
#include "programend.h"
#include "savedfile.h"
#include "textroom.h"

namespace {

// The boxes and the folder chooser of the page have no parent: they stand by themselves, as the
// skin draws them, whatever the page's own look.
int infoBox(const QString &text)
{
    return ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")), text,
                                 QMessageBox::Ok | QMessageBox::Cancel);
}

// A folder this long leaves no room for the names put into it.
const int kMaxFolder = 216;

} // namespace

CLocalConfigPanel::CLocalConfigPanel(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    // A section's rule starts right after its title and runs to the right edge.
    for (QLabel *title : {m_lbBaseCfg, m_lbPathCfg, m_lbRecordSetting})
        title->setSizePolicy(QSizePolicy::Maximum, title->sizePolicy().verticalPolicy());
    for (QWidget *line : {static_cast<QWidget *>(line_base), static_cast<QWidget *>(line_path),
                          static_cast<QWidget *>(line_record)})
        line->setSizePolicy(QSizePolicy::Expanding, line->sizePolicy().verticalPolicy());
    // The storage format box beside its label, not stretched to the page's edge.
    m_lbVideoStorageLabel->setSizePolicy(QSizePolicy::Maximum, m_lbVideoStorageLabel->sizePolicy().verticalPolicy());
    m_cmVideoStorageFormat->setSizePolicy(QSizePolicy::Maximum, m_cmVideoStorageFormat->sizePolicy().verticalPolicy());
    storageRow->addStretch(1);
    // The version values beside their labels: the space left over goes to an empty column after
    // them, not between label and value.
    versionGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    versionGrid->setColumnStretch(2, 1);
    m_leRecordLength->setValidator(new QIntValidator(1, 120, this));
    for (const LanguageEntry *e : CInitLanguage::instance()->languageList())
        m_cmblanguage->addItem(e->language);
    m_cmbProtocol->addItem(CInitLanguage::text(LANGKEY("LoccalSet.UDP")));
    m_cmbProtocol->addItem(CInitLanguage::text(LANGKEY("LoccalSet.TCP")));
    m_lbProtocol->hide();
    m_cmbProtocol->hide();
    m_cmVideoStorageFormat->addItem(QStringLiteral("mp4"));
    m_cmVideoStorageFormat->addItem(QStringLiteral("h264"));
    // The map keys name no product: the page offers the two map kinds by their look.
    m_cmbMap->addItem(CInitLanguage::text(LANGKEY("LocalSet.Street map")));
    m_cmbMap->addItem(CInitLanguage::text(LANGKEY("LocalSet.Satellite map")));
    // A folder longer than its field (they take no typing) shows whole as the field's tip.
    tipCutText(m_lePicturePath);
    tipCutText(m_leHandleRdPath);
    initTexts();
    initSettings();

    connect(m_btnApply, &QToolButton::clicked, this, &CLocalConfigPanel::applySettings);
    connect(m_btnDefault, &QToolButton::clicked, this, &CLocalConfigPanel::initSettings);
    connect(m_ckbSingle_Multy, &QCheckBox::clicked, this, &CLocalConfigPanel::onSingalMulty);
    connect(m_btnModifyPW, &QToolButton::clicked, this, &CLocalConfigPanel::onModifyPw);
    m_btnApply->setObjectName(QStringLiteral("BtnBottom"));
    m_btnDefault->setObjectName(QStringLiteral("BtnBottom"));
    m_ckbAlarmReport->hide();
    m_btnModifyPW->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnModifyPW->setText(CInitLanguage::text(LANGKEY("Tool.Modify Password")));
    m_btnModifyPW->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/pwd.png")));
    m_btnModifyPW->setIconSize(QSize(30, 30));
    m_MapWidget->hide();
    // The version box keeps its 80 px, or what its lines need in the skin's font.
    keepTextRoom(ToolTipPanel, Qt::Vertical);
}

CLocalConfigPanel::~CLocalConfigPanel() = default;

bool CLocalConfigPanel::eventFilter(QObject *watched, QEvent *event)
{
    return QFrame::eventFilter(watched, event);
}

void CLocalConfigPanel::showEvent(QShowEvent *event)
{
    // A window coming back from the task bar shows the page as it was left; so does a page
    // shown again before the question its leaving queued has come (the edits are on show
    // again, still to apply, and nothing is asked).
    if (!event->spontaneous() && !m_keepEditsOnShow && !m_askQueued)
        initSettings();
    m_keepEditsOnShow = false;
    QFrame::showEvent(event);
}

void CLocalConfigPanel::hideEvent(QHideEvent *event)
{
    // Another page of the main window takes the place of this one: edits not applied are not
    // dropped without a word. Asked once the switch is done, not in its middle.
    if (!event->spontaneous() && window() != this && window()->isVisible() && hasUnappliedEdits() && !m_askQueued) {
        m_askQueued = true;
        QMetaObject::invokeMethod(this, &CLocalConfigPanel::askAboutEdits, Qt::QueuedConnection);
    }
    QFrame::hideEvent(event);
}

void CLocalConfigPanel::askAboutEdits()
{
    m_askQueued = false;
    if (isVisible() || !hasUnappliedEdits())
        return;
    const int answer = ModalSeam::messageBox(
        QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.Local settings not applied")), QMessageBox::Apply | QMessageBox::Discard,
        window());
    if (answer == QMessageBox::Apply) {
        // Refused or not saved: the edits wait on the page for the next try.
        if (!apply())
            m_keepEditsOnShow = true;
    } else {
        initSettings();
    }
}

bool CLocalConfigPanel::settleEditsBeforeQuit()
{
    if (!hasUnappliedEdits())
        return true;
    const int answer = ModalSeam::messageBox(
        QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.Local settings not applied")),
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, window());
    if (answer == QMessageBox::Apply) {
        if (apply())
            return true;
        m_keepEditsOnShow = true; // refused or not saved: the edits wait on the page
        return false;
    }
    if (answer == QMessageBox::Discard) {
        initSettings();
        return true;
    }
    m_keepEditsOnShow = true;
    return false;
}

QStringList CLocalConfigPanel::controlState() const
{
    QStringList state{QString::number(m_cmblanguage->currentIndex()), QString::number(m_cmbMap->currentIndex()),
                      QString::number(m_cmVideoStorageFormat->currentIndex()), m_lePicturePath->text(),
                      m_leHandleRdPath->text(), m_leRecordLength->text()};
    for (const QCheckBox *box : {m_ckbAutoStart, m_ckAutoLogin, m_ckbDisplayChannelInfo, m_ckbRecoveryPreview,
                                 m_ckbChannelName, m_ckbUseSubStream, m_ckbSingle_Multy, m_ckbAlarmVideo})
        state << QString::number(box->isChecked());
    return state;
}

bool CLocalConfigPanel::hasUnappliedEdits() const
{
    return controlState() != m_shownState;
}

QDate CLocalConfigPanel::getBuildDate(const char *text)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QByteArray date(text ? text : "");
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (date.left(3) == months[i]) {
            month = i + 1;
            break;
        }
    const int day = date.mid(4, 2).trimmed().toInt();
    const int year = date.mid(7).trimmed().toInt();
    return QDate(year, month, day);
}

QString CLocalConfigPanel::buildVersion(const QDate &date)
{
    return QString::asprintf("V6.1.4.1.T.%04d%02d%02d", date.year(), date.month(), date.day());
}

void CLocalConfigPanel::initTexts()
{
    m_lbBaseCfg->setText(CInitLanguage::text(LANGKEY("LocalSet.NomalSet")));
    m_lbLanguage->setText(CInitLanguage::text(LANGKEY("LocalSet.Language")));
    m_ckbAutoStart->setText(CInitLanguage::text(LANGKEY("Sys.Start with the OS")));
    m_ckAutoLogin->setText(CInitLanguage::text(LANGKEY("Sys.AutoLogin")));
    m_ckbDisplayChannelInfo->setText(CInitLanguage::text(LANGKEY("Sys.Display channel information")));
    m_ckbAlarmVideo->setText(CInitLanguage::text(LANGKEY("Alarm.ShowDialog")));
    m_ckbAlarmReport->setText(CInitLanguage::text(LANGKEY("Alarm.ShowReport")));
    m_lbPreviewTap->setText(CInitLanguage::text(LANGKEY("LocalSet.PreviewSet")));
    m_ckbRecoveryPreview->setText(CInitLanguage::text(LANGKEY("Sys.Restore the preview")));
    m_ckbChannelName->setText(CInitLanguage::text(LANGKEY("Sys.Show Synchronization channel name")));
    m_ckbUseSubStream->setText(CInitLanguage::text(LANGKEY("Sys.UseAccessoryDefault")));
    m_ckbSingle_Multy->setText(CInitLanguage::text(LANGKEY("SingleMulty")));
    m_lbVideoStorageLabel->setText(CInitLanguage::text(LANGKEY("sys.VideoStorageFormat")));
    m_lbVideoStorageLabel->adjustSize();
    m_lbPathCfg->setText(CInitLanguage::text(LANGKEY("LocalSet.PathSet")));
    m_lbPicturePath->setText(CInitLanguage::text(LANGKEY("Sys.PicturePath:")));
    m_lbHandleRdPath->setText(CInitLanguage::text(LANGKEY("Sys.HandleRecordingPath:")));
    m_lbRecordSetting->setText(CInitLanguage::text(LANGKEY("RecordSet")));
    m_lbProtocol->setText(CInitLanguage::text(LANGKEY("LocalSet.Protocl")));
    m_lbRecordLength->setText(CInitLanguage::text(LANGKEY("LocalSet.RecordMaxSize:")));
    m_lbMinite->setText(CInitLanguage::text(LANGKEY("LocalSet.Min")));
    m_lbMapSet->setText(CInitLanguage::text(LANGKEY("MapSet")));
    m_lbMapType->setText(CInitLanguage::text(LANGKEY("Map type:")));
    m_lbVersion->setText(CInitLanguage::text(LANGKEY("Sys.Version")));
    m_lbApp->setText(CInitLanguage::text(LANGKEY("Sys.AppVersion")));
    m_lbSDk->setText(CInitLanguage::text(LANGKEY("Sys.SDkVersion")));
    m_btnApply->setText(CInitLanguage::text(LANGKEY("Apply")));
    m_btnDefault->setText(CInitLanguage::text(LANGKEY("SetDefault")));
    const QString version = buildVersion(getBuildDate(__DATE__));
    m_lbAppViersion->setText(version);
    m_lbSDkVersion->setText(version);
}

void CLocalConfigPanel::initSettings()
{
    // Shown as the file holds it now: another program on the folder (or a hand edit) may have
    // stored a setting since this one read it.
    CClient::instance()->followLocalSettings();
    LocalSettings &settings = CClient::instance()->localSettings();
    const int language = m_cmblanguage->findText(settings.Language, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (language >= 0)
        m_cmblanguage->setCurrentIndex(language);
    m_languageListed = language >= 0;
    m_shownLanguage = m_cmblanguage->currentIndex();
    m_cmbMap->setCurrentIndex(settings.MapType == 0 || settings.MapType == 1 ? settings.MapType : -1);
    m_ckbAutoStart->setChecked(settings.AutoStart);
    m_ckAutoLogin->setChecked(settings.AutoLogin);
    m_ckbDisplayChannelInfo->setChecked(settings.DisplayChannelInfo);
    m_ckbRecoveryPreview->setChecked(settings.ResumeLastTask);
    m_ckbChannelName->setChecked(settings.ShowChannelName);
    m_lePicturePath->setText(settings.PicPath);
    m_leHandleRdPath->setText(settings.RecordPath);
    m_leRecordLength->setText(QString::number(settings.RecordSize / 60));
    m_shownLength = m_leRecordLength->text();
    m_ckbAlarmVideo->setChecked(settings.AlarmVideo);
    m_ckbAlarmReport->setChecked(settings.AlarmReport);
    if (settings.SingleMulty)
        settings.UseAccessory = true;
    m_ckbUseSubStream->setChecked(settings.UseAccessory);
    m_ckbSingle_Multy->setChecked(settings.SingleMulty);
    m_ckbUseSubStream->setEnabled(!settings.SingleMulty);
    // A stored format the list lacks selects no entry: an edit not applied does not stay shown.
    m_cmVideoStorageFormat->setCurrentIndex(
        m_cmVideoStorageFormat->findText(settings.VideoStorageFormat, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_shownState = controlState();
}

QString CLocalConfigPanel::autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/Client.desktop");
}

QString CLocalConfigPanel::autostartExec(const QString &program)
{
    // Quoted whole: a double quote, backquote, dollar or backslash inside takes a backslash, and
    // a percent sign is doubled (a field code otherwise). A reader undoes the string escapes
    // (backslash, newline, tab, return) before the quoting, so the quoted text is escaped again.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    QString value;
    for (const QChar c : qAsConst(quoted)) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

bool CLocalConfigPanel::writeAutostart(bool on, bool changed)
{
    const QString path = autostartPath();
    if (!on)
        return !changed || !QFile::exists(path) || QFile::remove(path);
    // An entry that stands keeps what the desktop or the operator put in it.
    if (!changed && QFile::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Client\nExec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(autostartExec(QCoreApplication::applicationFilePath()));
    return SavedFile::write(path, entry.toUtf8());
}

void CLocalConfigPanel::applySettings()
{
    apply();
}

bool CLocalConfigPanel::apply()
{
    const QString minutes = m_leRecordLength->text();
    const uint length = minutes.toUInt();
    // A length left as shown keeps its stored seconds (90 s shows as 1 minute, 30 s as 0): only
    // a length typed is refused.
    const bool lengthTyped = minutes != m_shownLength;
    if (lengthTyped && (minutes.isEmpty() || length == 0)) {
        infoBox(CInitLanguage::text(LANGKEY("Tip.Record size must be greater than 1 minute,save failed")));
        m_leRecordLength->setText(QStringLiteral("1"));
        return false;
    }
    CClient *client = CClient::instance();
    LocalSettings &settings = client->localSettings();
    // Put back when the file is not written: memory holds what the file holds.
    const LocalSettings stored = settings;
    if (lengthTyped)
        settings.RecordSize = qint32(length * 60);
    bool restart = false;
    // A stored language that is not listed stays unless the operator chose another one.
    const bool languageChosen = m_languageListed || m_cmblanguage->currentIndex() != m_shownLanguage;
    if (languageChosen && m_cmblanguage->currentText() != settings.Language) {
        settings.Language = m_cmblanguage->currentText();
        restart = true;
    }
    // No map entry selected (a stored type the list lacks): the stored type stays.
    if (m_cmbMap->currentIndex() >= 0 && m_cmbMap->currentIndex() != settings.MapType) {
        settings.MapType = m_cmbMap->currentIndex();
        restart = true;
    }
    settings.AutoStart = m_ckbAutoStart->isChecked();
    settings.AutoLogin = m_ckAutoLogin->isChecked();
    settings.DisplayChannelInfo = m_ckbDisplayChannelInfo->isChecked();
    settings.ResumeLastTask = m_ckbRecoveryPreview->isChecked();
    settings.ShowChannelName = m_ckbChannelName->isChecked();
    // No entry selected (a stored format the list lacks): the stored format stays.
    if (m_cmVideoStorageFormat->currentIndex() >= 0)
        settings.VideoStorageFormat = m_cmVideoStorageFormat->currentText();
    settings.UseAccessory = m_ckbUseSubStream->isChecked();
    settings.SingleMulty = m_ckbSingle_Multy->isChecked();
    settings.PicPath = m_lePicturePath->text();
    settings.RecordPath = m_leHandleRdPath->text();
    settings.AlarmVideo = m_ckbAlarmVideo->isChecked();
    // The write's own result: a save that did not reach the file is reported, not taken for success.
    const bool saved = client->applyLocalSettings();
    if (!saved) {
        settings = stored;
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.Save failed!")),
                              QMessageBox::Ok, this);
        return false;
    }
    // The start-up entry follows the operator's choice, not another program's value taken next.
    const bool autoStart = settings.AutoStart;
    // The keys not written here show what the file holds now (the record took it).
    initSettings();
    // The settings are saved; only the start-up entry is not: that file is named, and a saved
    // change that needs a restart still offers it.
    const bool entryWritten = writeAutostart(autoStart, autoStart != stored.AutoStart);
    if (!entryWritten)
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(autostartPath()), QMessageBox::Ok, this);

    if (restart) {
        QStringList lines;
        if (entryWritten)
            lines << CInitLanguage::text(LANGKEY("Tip.Save success!"));
        lines << CInitLanguage::text(LANGKEY("Tip.Language&some changed will be in effect after the restart!"))
              << CInitLanguage::text(LANGKEY("Tip.Will you restart now?"));
        // The restart ends the program as its quit does: work not saved on other pages is
        // settled with the operator first, who may stay.
        if (infoBox(lines.join(QLatin1Char('\n'))) == QMessageBox::Ok && ProgramEnd::quit())
            QCoreApplication::exit(RestartCode);
        return true;
    }
    if (entryWritten)
        infoBox(CInitLanguage::text(LANGKEY("Tip.Save success!")));
    return true;
}

void CLocalConfigPanel::chooseFolder(QLineEdit *field, const char *tooLongKey)
{
    QFileDialog chooser(nullptr, CInitLanguage::text(LANGKEY("Preview Directory")), QDir::currentPath());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (ModalSeam::exec(&chooser) != QDialog::Accepted)
        return;
    const QString folder = chooser.selectedFiles().value(0);
    if (folder.isEmpty())
        return;
    if (folder.size() > kMaxFolder) {
        infoBox(CInitLanguage::text(tooLongKey));
        return;
    }
    field->setText(folder);
}

void CLocalConfigPanel::on_m_btnPicturePreview_clicked()
{
    chooseFolder(m_lePicturePath, LANGKEY("Picture dir too long, please select new dir"));
}

void CLocalConfigPanel::on_m_btnHandlePreview_clicked()
{
    chooseFolder(m_leHandleRdPath, LANGKEY("Record dir too long, please select new dir"));
}

void CLocalConfigPanel::onSingalMulty(bool bCheck)
{
    if (bCheck) {
        m_ckbUseSubStream->setChecked(true);
        m_ckbUseSubStream->setEnabled(false);
    } else {
        m_ckbUseSubStream->setChecked(CClient::instance()->localSettings().UseAccessory);
        m_ckbUseSubStream->setEnabled(true);
    }
}

void CLocalConfigPanel::onModifyPw()
{
    // At least 240 x 144, larger where the skin's boxes and the texts need it.
    CModifyPWDlg dlg;
    dlg.setFixedSize(dlg.sizeHint().expandedTo(QSize(240, 144)));
    ModalSeam::exec(&dlg);
}
