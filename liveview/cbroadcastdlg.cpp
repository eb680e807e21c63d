#include "cbroadcastdlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett.h"
#include "fancymessagebox.h"
#include "filelock.h"
#include "filterwidget.h"
#include "launcher.h"
#include "liveviewhelpers.h"
#include "modalseam.h"
#include "privatefolder.h"
#include "skincolors.h"
#include "textroom.h"

Q_LOGGING_CATEGORY(lcBroadcast, "client.liveview.broadcast")

namespace {

bool g_running = false;
// The volume the SDK took last, from whichever dialog; -1 before it took one.
int g_volume = -1;
QString g_converter = QStringLiteral("ffmpeg");

// The converter's command line, terminator included, fits this many UTF-16 units.
constexpr int kMaxCommandUnits = 2048;

// A converted sound file is claimed before the converter writes it: a lock file beside it
// (its name and ".lock"), held open until the file is let go and then removed. The system frees
// the lock when its holder ends however it ends, so another program's start removes a file only
// once it can take its lock, not by a process number that another program may have now.
QString claimLockName(const QString &pcm)
{
    return pcm + QStringLiteral(".lock");
}

// The files this program holds; what is left at its end goes then, with their lock files.
struct SoundFiles
{
    std::map<QString, std::unique_ptr<QLockFile>> held;
    ~SoundFiles()
    {
        for (auto &file : held) {
            QFile::remove(file.first);
            file.second->unlock();
        }
    }
};

SoundFiles &soundFiles()
{
    static SoundFiles files;
    return files;
}

// A new name in folder whose lock this program now holds; empty when none could be taken.
QString claimSoundFile(const QString &folder)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString pcm = folder + QStringLiteral("/sound-%1.pcm")
                                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        auto lock = std::make_unique<QLockFile>(claimLockName(pcm));
        if (!lock->tryLock(0))
            continue;
        QFile::remove(pcm); // one whose owner ended
        soundFiles().held[pcm] = std::move(lock);
        return pcm;
    }
    return QString();
}

// The file goes first, then its lock: a file is never without its lock while it is in use.
void letGoSoundFile(const QString &pcm)
{
    SoundFiles &files = soundFiles();
    const auto it = files.held.find(pcm);
    if (it == files.held.end())
        return;
    QFile::remove(pcm);
    it->second->unlock();
    files.held.erase(it);
}

// The lock of a program before this kind of claim, named after its number.
QString legacyOwnerKey(const QString &folder, qint64 pid)
{
    return folder + QStringLiteral("/sound-%1").arg(pid);
}

QString broadcastFolder()
{
    const QString base = platform::userPrivateFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/broadcast");
}

} // namespace

CBroadcastDlgLogoTitle::CBroadcastDlgLogoTitle(CBroadcastDlg *parent)
    : CLogoTitle(parent), m_dlg(parent)
{
    connect(closeButton(), SIGNAL(clicked(bool)), this, SLOT(onClose(bool)));
}

void CBroadcastDlgLogoTitle::onClose(bool)
{
    setStyleSheet(QStringLiteral("color:black"));
    // Turned away while the file converts: the conversion is cancelled, nothing starts unseen.
    if (m_dlg->isConverting())
        m_dlg->onStopBroadcast(false);
    // Another box's dialog's broadcast is not this one's to end.
    if (m_dlg->isBroadcasting()) {
        const int answer = ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                                                 CInitLanguage::text("Tip.turn off the voice intercom"),
                                                 QMessageBox::Yes | QMessageBox::No, this);
        if (answer == QMessageBox::Yes) {
            m_dlg->onStopBroadcast(false);
            // Refused (told): the broadcast runs on, and its dialog stays in sight.
            if (m_dlg->isBroadcasting()) {
                setStyleSheet(QStringLiteral("color:white"));
                return;
            }
        }
    }
    setStyleSheet(QStringLiteral("color:white"));
    m_dlg->hide();
}

CBroadcastDlg::CBroadcastDlg(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BroadcastDlg"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(400, 600);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_title = new CBroadcastDlgLogoTitle(this);
    m_title->setFixedHeight(70);
    m_title->setText(QStringLiteral("%1-%2").arg(CInitLanguage::text("Top.Client"), CInitLanguage::text("Title.Broadcast")));
    m_title->setStyleSheet(QStringLiteral("color:white"));
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    outer->addWidget(m_title);

    auto *treeBlock = new QVBoxLayout;
    treeBlock->setContentsMargins(10, 10, 10, 10);
    m_filter = new FilterWidget(this);
    treeBlock->addWidget(m_filter);
    m_tree = new CMyFilterTreeView(this);
    m_tree->setStyleSheet(QStringLiteral("QTreeView{border:0px;}QHeaderView::section{height:22px;}"));
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_tree->setUniformRowHeights(true);
    m_tree->setHeaderHidden(true);
    QStandardItemModel *model = CClient::instance()->broadcastTreeModel();
    m_tree->setModel(model);
    m_tree->expandToDepth(0);
    connect(CClient::instance(), SIGNAL(deviceStatusChanged(QString,int)), this,
            SLOT(onDeviceStatusChanged(QString,int)));
    connect(CClient::instance(), SIGNAL(organisationChanged()), this, SLOT(onOrganisationChanged()));
    treeBlock->addWidget(m_tree);
    outer->addLayout(treeBlock);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 10, 20);
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addStretch();
    m_btnVolume = new QToolButton(this);
    m_btnVolume->setText(CInitLanguage::text("Broadcast.Volume"));
    // Buttons at least their usual size, larger where the skin and the text need it.
    m_btnVolume->setMinimumSize(60, 22);
    volumeRow->addWidget(m_btnVolume);
    m_sliderVolume = new QSlider(Qt::Horizontal, this);
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setSingleStep(1);
    volumeRow->addWidget(m_sliderVolume);
    m_spinVolume = new QSpinBox(this);
    m_spinVolume->setRange(0, 100);
    m_spinVolume->setSingleStep(1);
    volumeRow->addWidget(m_spinVolume);
    grid->addLayout(volumeRow, 0, 0, 1, 5);

    auto *typeLabel = new QLabel(CInitLanguage::text("Broadcast.BroadcastType"), this);
    typeLabel->setFixedWidth(80);
    grid->addWidget(typeLabel, 1, 0);
    m_cmbType = new QComboBox(this);
    m_cmbType->addItem(CInitLanguage::text("Broadcast.PlayAudio"));
    m_cmbType->addItem(CInitLanguage::text("Broadcast.CameraIntercom"));
    m_cmbType->setCurrentIndex(0);
    grid->addWidget(m_cmbType, 1, 1, 1, 4);

    m_lbFile = new QLabel(CInitLanguage::text("Broadcast.FileName"), this);
    m_lbFile->setFixedWidth(80);
    grid->addWidget(m_lbFile, 2, 0);
    m_leFile = new QLineEdit(this);
    m_leFile->setReadOnly(true);
    // A file of a long name, or deep in its folders, shows whole as the field's tip.
    tipCutText(m_leFile);
    // 22 px high, higher where its letters need more (120 or 144 DPI).
    m_leFile->setMinimumHeight(22);
    keepTextRoom(m_leFile, Qt::Vertical);
    grid->addWidget(m_leFile, 2, 1, 1, 3);
    m_btnBrowse = new QToolButton(this);
    m_btnBrowse->setText(CInitLanguage::text("Broadcast.Browse"));
    m_btnBrowse->setMinimumSize(70, 22);
    grid->addWidget(m_btnBrowse, 2, 4);

    auto *buttonRow = new QHBoxLayout;
    m_lbConverting = new QLabel(CInitLanguage::text(LANGKEY("Broadcast.Converting")), this);
    m_lbConverting->setObjectName(QStringLiteral("BroadcastConverting"));
    m_lbConverting->hide();
    buttonRow->addWidget(m_lbConverting);
    buttonRow->addStretch();
    m_btnStart = new QToolButton(this);
    m_btnStart->setText(CInitLanguage::text("Broadcast.Start"));
    m_btnStart->setMinimumSize(70, 22);
    buttonRow->addWidget(m_btnStart);
    m_btnStop = new QToolButton(this);
    m_btnStop->setText(CInitLanguage::text("Broadcast.Stop"));
    m_btnStop->setMinimumSize(70, 22);
    m_btnStop->setEnabled(false);
    buttonRow->addWidget(m_btnStop);
    grid->addLayout(buttonRow, 3, 0, 1, 5);
    outer->addLayout(grid);

    connect(m_filter, SIGNAL(filterChanged(QString)), this, SLOT(onFilterChanged(QString)));
    connect(this, SIGNAL(filterChanged(QString)), m_tree, SLOT(searchActived(QString)));
    connect(m_tree, SIGNAL(clicked(QModelIndex)), this, SLOT(onTreeClicked(QModelIndex)));
    connect(model, SIGNAL(itemChanged(QStandardItem*)), this, SLOT(treeItemChanged(QStandardItem*)));
    connect(m_btnBrowse, SIGNAL(clicked()), this, SLOT(onBrowse()));
    connect(m_btnStart, SIGNAL(clicked(bool)), this, SLOT(onStartBroadcast(bool)));
    connect(m_btnStop, SIGNAL(clicked(bool)), this, SLOT(onStopBroadcast(bool)));
    connect(m_sliderVolume, SIGNAL(valueChanged(int)), this, SLOT(onVolumeChange(int)));
    connect(m_sliderVolume, SIGNAL(valueChanged(int)), m_spinVolume, SLOT(setValue(int)));
    connect(m_spinVolume, SIGNAL(valueChanged(int)), m_sliderVolume, SLOT(setValue(int)));
    connect(m_cmbType, SIGNAL(currentIndexChanged(int)), this, SLOT(onBroadcastTypeCurrentIndexChanged(int)));
    m_spinVolume->setValue(60);
    takeTicksShown();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        move((s.width() - 400) / 2, (s.height() - 600) / 2);
    }
}

CBroadcastDlg::~CBroadcastDlg()
{
    m_conversion.reset();
    if (isBroadcasting()) {
        // The dialog goes with the program: nothing could stop its broadcast after it, so the
        // broadcast ends here (the SDK may be gone already) and its sound file with it. One the
        // SDK would not stop keeps its file to the program's end.
        if (CClient::isRunning() && P_Client_StopTalkBroadcast() < 0)
            return;
        g_running = false;
        CGlobalRegistry::instance()->setBroadcastHandle(-1);
    }
    forgetSoundFile();
}

void CBroadcastDlg::removeEndedProgramsSoundFiles()
{
    const QString folder = broadcastFolder();
    if (folder.isEmpty() || !platform::isPrivateFolder(folder, false))
        return;
    const QDir dir(folder);
    // A file and its lock, or either alone (an owner that ended between the two): each goes
    // once its lock is taken here. A lock its owner holds, in this program or another, is not
    // taken whatever number its file names.
    static const QRegularExpression claimed(QStringLiteral("^(sound-[0-9a-f]{16}\\.pcm)(\\.lock)?$"));
    QSet<QString> sounds;
    for (const QString &file : dir.entryList({QStringLiteral("sound-*")}, QDir::Files)) {
        const QRegularExpressionMatch m = claimed.match(file);
        if (m.hasMatch())
            sounds.insert(dir.filePath(m.captured(1)));
    }
    for (const QString &pcm : qAsConst(sounds)) {
        if (soundFiles().held.count(pcm))
            continue;
        QLockFile owner(claimLockName(pcm));
        if (!owner.tryLock(0))
            continue;
        QFile::remove(pcm);
        owner.unlock(); // and its lock file
    }

    // Files named after the number of a program of the earlier kind, whose lock lives in the
    // folder of lock files: they go when it is free, and so does that lock file.
    static const QRegularExpression legacy(QStringLiteral("^sound-([0-9]+)-[0-9]+\\.pcm$"));
    QHash<qint64, QStringList> byProgram;
    for (const QString &file : dir.entryList({QStringLiteral("sound-*.pcm")}, QDir::Files)) {
        const QRegularExpressionMatch m = legacy.match(file);
        if (m.hasMatch())
            byProgram[m.captured(1).toLongLong()] << dir.filePath(file);
    }
    for (auto it = byProgram.cbegin(); it != byProgram.cend(); ++it) {
        const QString key = legacyOwnerKey(folder, it.key());
        const QString lockFile = platform::FileLock::lockFilePath(key);
        platform::FileLock owner(key);
        if (lockFile.isEmpty() || !owner.tryLock(platform::FileLock::Write))
            continue;
        for (const QString &file : it.value())
            QFile::remove(file);
        QFile::remove(lockFile);
    }
}

bool CBroadcastDlg::isRunning()
{
    return g_running;
}

QStringList CBroadcastDlg::targetIds() const
{
    QStringList ids;
    for (const auto &t : m_targets)
        ids << t.second;
    return ids;
}

void CBroadcastDlg::setConverterProgram(const QString &program)
{
    g_converter = program.isEmpty() ? QStringLiteral("ffmpeg") : program;
}

QString CBroadcastDlg::converterProgram()
{
    return g_converter;
}

CBroadcastDlg::Address CBroadcastDlg::addressOf(int kind, const QString &id)
{
    Address a;
    if (kind == KindChannel) {
        a.status = P_Client_GetChannelStatus(id.toUtf8().constData());
        a.deviceId = CDeviceManager::getDeviceIdOfChannel(id).toUtf8();
        if (CChannel *c = CDeviceManager::getChannel(id))
            a.channel = c->number();
        else
            a.status = 0; // a channel the organisation does not know is no target
        qCDebug(lcBroadcast, "ChannelRole: %d\n", a.channel);
    } else if (kind == KindSingleChannelDevice) {
        a.status = CDeviceManager::getDeviceStatus(id) == 1 ? 1 : 0;
        a.deviceId = id.toUtf8();
        a.channel = 0;
    }
    return a;
}

void CBroadcastDlg::warn(const char *key)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"), CInitLanguage::text(key), QMessageBox::Ok, this);
}

void CBroadcastDlg::warnNotAdded(const QStringList &names)
{
    if (names.isEmpty())
        return;
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                          CInitLanguage::text(LANGKEY("Tip.Broadcast targets not added")) + QLatin1Char('\n')
                              + names.join(QStringLiteral(", ")),
                          QMessageBox::Ok, this);
}

QString CBroadcastDlg::targetName(int kind, const QString &id)
{
    return kind == KindChannel || kind == KindDigitalChannel ? CDeviceManager::getChannelFullName(id)
                                                             : CDeviceManager::getDeviceName(id);
}

void CBroadcastDlg::onBrowse()
{
    // Every sound file the dialog plays first, then each kind by itself.
    const QString filter = QStringLiteral("%1 (*.mp3 *.pcm);;MP3 Files(*.mp3);;PCM Files(*.pcm)")
                               .arg(CInitLanguage::text("Tips.Sound File").trimmed());
    QFileDialog dialog(this, CInitLanguage::text("Tips.Select Sound File"), QString(), filter);
    dialog.setObjectName(QStringLiteral("BroadcastFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ModalSeam::exec(&dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    m_strFile = files.first();
    m_leFile->setText(m_strFile);
}

CBroadcastDlg::SoundFile CBroadcastDlg::soundFileFor(const QString &path)
{
    SoundFile sound;
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("pcm")) {
        sound.pcm = path;
        return sound;
    }
    sound.error = "Tip.Audio file conversion failed";
    if (suffix != QLatin1String("mp3"))
        return sound;

    const QString program = QStandardPaths::findExecutable(g_converter);
    if (program.isEmpty()) {
        sound.error = "Tip.The audio converter ffmpeg is not installed";
        return sound;
    }
    // The converted file goes to a folder that only this user can reach, never beside a file
    // that somebody else may own nor into a folder another user made or can write.
    const QString place = broadcastFolder();
    const QString folder = place.isEmpty() ? QString() : platform::makePrivateFolder(place);
    if (folder.isEmpty())
        return sound;
    // A file of this conversion's own: the other box's dialog converts beside it, and a
    // broadcast may still read the one before.
    const QString out = claimSoundFile(folder);
    if (out.isEmpty())
        return sound;

    const QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-i"), info.absoluteFilePath(),
                           QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
                           QStringLiteral("8000"), QStringLiteral("-ac"), QStringLiteral("1"),
                           QStringLiteral("-acodec"), QStringLiteral("pcm_s16le"), out,
                           QStringLiteral("-y")};
    if ((program + QLatin1Char(' ') + args.join(QLatin1Char(' '))).size() + 1 > kMaxCommandUnits) {
        letGoSoundFile(out);
        return sound;
    }
    sound.error = nullptr;
    sound.pcm = out;
    sound.program = program;
    sound.arguments = args;
    return sound;
}

void CBroadcastDlg::onStartBroadcast(bool)
{
    if (g_running) {
        warn("Tip.already start CameraIntercom.");
        return;
    }
    if (m_conversion)
        return; // the start follows the conversion's end
    if (m_targets.isEmpty()) {
        warn(LANGKEY("Tip.Broadcast has no target"));
        return;
    }
    if (m_nBroadcastType != 1) {
        startBroadcast(QString());
        return;
    }
    if (m_leFile->text().isEmpty() && m_cmbType->currentIndex() == 0) {
        warn("Tip.Please select a sound file.");
        return;
    }
    const SoundFile sound = soundFileFor(m_leFile->text());
    if (sound.error) {
        warn(sound.error);
        return;
    }
    if (sound.program.isEmpty()) {
        startBroadcast(sound.pcm);
        return;
    }
    // The conversion runs beside the program, which goes on drawing every picture meanwhile.
    // This dialog's file before is no longer broadcast (Start is only offered while idle).
    forgetSoundFile();
    m_soundFile = sound.pcm;
    const QString pcm = sound.pcm;
    m_conversion = platform::launcher()->start(sound.program, sound.arguments,
                                               [this, pcm](int code) { conversionEnded(code, pcm); });
    showConverting(true);
}

void CBroadcastDlg::conversionEnded(int code, const QString &pcm)
{
    // A report: what it tells opens once it is over, so the other dialog's conversion ending
    // meanwhile opens no box inside this one's.
    const ModalSeam::Hold boxes;
    // Let go once this report is over: it runs inside the conversion's own notice.
    const std::unique_ptr<platform::RunningProgram> ended = std::move(m_conversion);
    showConverting(false);
    if (code != 0 || !QFileInfo::exists(pcm)) {
        forgetSoundFile();
        warn("Tip.Audio file conversion failed");
        return;
    }
    // A broadcast started meanwhile (another box's dialog): it runs alone.
    if (g_running) {
        warn("Tip.already start CameraIntercom.");
        return;
    }
    // Every camera unticked meanwhile: nobody to broadcast to.
    if (m_targets.isEmpty()) {
        warn(LANGKEY("Tip.Broadcast has no target"));
        return;
    }
    startBroadcast(pcm);
}

void CBroadcastDlg::forgetSoundFile()
{
    if (!m_soundFile.isEmpty())
        letGoSoundFile(m_soundFile);
    m_soundFile.clear();
}

void CBroadcastDlg::showConverting(bool on)
{
    m_lbConverting->setVisible(on);
    // What this dialog can do: a start beside another dialog's broadcast is answered with why not.
    m_btnStart->setEnabled(!on && !isBroadcasting());
    m_btnStop->setEnabled(on || isBroadcasting());
    m_cmbType->setEnabled(!on);
    m_btnBrowse->setEnabled(!on);
}

void CBroadcastDlg::startBroadcast(const QString &pcm)
{
    // The intercom takes the microphone: a live talk ends first, and one that would not end
    // (told) keeps it.
    if (!CClient::instance()->endTalkForBroadcast())
        return;
    // A camera the organisation dropped that the SDK would not let go then: taken out first, so
    // that the broadcast does not reach it.
    QStringList notRemoved;
    const QList<QPair<int, QString>> added = m_added;
    for (const auto &t : added)
        if (!m_targets.contains(t) && !takeOutOfBroadcast(t))
            notRemoved << t.second;
    tellNotRemoved(notRemoved);
    QStringList notAdded;
    // What m_added holds now the SDK would not let go after a start that failed: it is in the
    // SDK still, and leaves it at its untick or with the next stop.
    for (const auto &t : qAsConst(m_targets)) {
        // One whose device is away is named, and joins when it returns.
        if (addressOf(t.first, t.second).status <= 0 || !addToBroadcast(t))
            notAdded << targetName(t.first, t.second);
    }
    // The volume this dialog shows, where the other box's dialog set another since.
    if (m_spinVolume->value() != g_volume)
        onVolumeChange(m_spinVolume->value());
    const QByteArray path = m_nBroadcastType == 1 ? QFile::encodeName(pcm) : QByteArray();
    const int result = P_Client_StartTalkBroadcast(P_Client_AudioType(m_nBroadcastType), path.constData());
    qCDebug(lcBroadcast, "start: %d\n", result);
    if (result < 0) {
        // The targets leave the SDK again: one unticked before the next start must not stay in it.
        // One the SDK will not let go stays a target and in m_added, so that its untick takes it
        // out; told once on the notice line when the start's failure has been told.
        QList<QPair<int, QString>> kept;
        QStringList notRemoved;
        for (const auto &t : qAsConst(m_added)) {
            // Where it was added: a camera the organisation dropped since has no node to ask.
            const Address a = m_addedAt.contains(t) ? m_addedAt.value(t) : addressOf(t.first, t.second);
            if (P_Client_RemoveDevFromTalkBroadcast(a.deviceId.constData(), a.channel) < 0) {
                kept.append(t);
                notRemoved << targetName(t.first, t.second);
            }
        }
        m_added = kept;
        warn("Tip.Audio File open failed");
        if (!notRemoved.isEmpty())
            FancyMessageBox::showMessage(QStringLiteral("%1 %2").arg(
                CInitLanguage::text(LANGKEY("Tip.Broadcast targets kept after a failed start")), notRemoved.join(QStringLiteral(", "))));
        return;
    }
    g_running = true;
    m_broadcasting = true;
    // The client refuses a talk while the broadcast runs.
    CGlobalRegistry::instance()->setBroadcastHandle(result);
    m_btnStart->setEnabled(false);
    m_btnStop->setEnabled(true);
    warnNotAdded(notAdded);
}

void CBroadcastDlg::onStopBroadcast(bool)
{
    if (m_conversion) {
        // Cancelled: the converter ends and nothing starts.
        m_conversion.reset();
        forgetSoundFile();
        showConverting(false);
        return;
    }
    if (g_running) {
        const int result = P_Client_StopTalkBroadcast();
        qCDebug(lcBroadcast, "stop:\n");
        if (result < 0) {
            // Refused: the cameras still get the sound, and the dialog still shows it running.
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                                  CInitLanguage::text(LANGKEY("Tip.Broadcast not stopped")) + QLatin1Char(' ')
                                      + QString::number(result),
                                  QMessageBox::Ok, this);
            return;
        }
    }
    // A stop ends every target in the SDK; without a broadcast running, what a failed start
    // left there stays known.
    if (g_running)
        m_added.clear();
    g_running = false;
    m_broadcasting = false;
    CGlobalRegistry::instance()->setBroadcastHandle(-1);
    m_btnStart->setEnabled(true);
    m_btnStop->setEnabled(false);
}

void CBroadcastDlg::onFilterChanged(QString strFilter)
{
    // The filter only hides rows: every tick, and so every target, stays as it is.
    emit filterChanged(strFilter);
}

void CBroadcastDlg::onBroadcastTypeCurrentIndexChanged(int)
{
    const QString text = m_cmbType->currentText();
    if (text == CInitLanguage::text("Broadcast.PlayAudio")) {
        m_nBroadcastType = 1;
        m_lbFile->show();
        m_leFile->show();
        m_btnBrowse->show();
    } else if (text == CInitLanguage::text("Broadcast.CameraIntercom")) {
        m_nBroadcastType = 0;
        m_lbFile->hide();
        m_leFile->hide();
        m_btnBrowse->hide();
    }
}

void CBroadcastDlg::onClickTree(QModelIndex curIndex)
{
    if (!curIndex.isValid())
        return;
    const int kind = curIndex.data(NodeKindRole).toInt();
    if (kind != KindDevice && kind != KindSingleChannelDevice && kind != KindChannel && kind != KindDigitalChannel)
        return;
    const QString id = curIndex.data(NodeIdRole).toString();
    const bool ticked = curIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QPair<int, QString> node(kind, id);
    if (m_targets.contains(node)) {
        // Unticked, it is no target any more, online or not (one gone offline since it was
        // ticked would otherwise be added again at the next start).
        if (!ticked) {
            const Address a = addressOf(kind, id);
            if (m_added.contains(node)
                && P_Client_RemoveDevFromTalkBroadcast(a.deviceId.constData(), a.channel) < 0) {
                // Refused: the camera still gets the sound, so it stays a target, its box shows
                // it ticked again (a later untick tries again) and the operator learns it.
                if (QStandardItem *item = sourceItem(curIndex))
                    item->setCheckState(Qt::Checked);
                ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                                      CInitLanguage::text(LANGKEY("Tip.Broadcast targets not removed"))
                                          + QLatin1Char('\n') + targetName(kind, id),
                                      QMessageBox::Ok, this);
                return;
            }
            m_targets.removeAll(node);
            m_added.removeAll(node);
        }
        return;
    }
    // A multi-channel device passes its channels; it and digital channels are never targets.
    if (!ticked || (kind != KindSingleChannelDevice && kind != KindChannel))
        return;
    const Address a = addressOf(kind, id);
    if (a.status < 0) {
        // The state was not read (no link, say): no target, and not taken for an offline one
        // without a word. On the notice line: a ticked device passes each of its channels.
        // One .arg for all three: a "%3" in a camera's name stays as it is.
        FancyMessageBox::showMessage(QStringLiteral("%1 %2 (%3)")
                                         .arg(CInitLanguage::text(LANGKEY("Tip.Broadcast target state not read")),
                                              targetName(kind, id), QString::number(a.status)));
        return;
    }
    // Ticked while its device is away, it is still a target: a start names it, and it joins
    // the broadcast when its device returns.
    m_targets.append(node);
    if (!g_running || !m_broadcasting)
        return;
    if (a.status == 0)
        FancyMessageBox::showMessage(QStringLiteral("%1 %2").arg(
            CInitLanguage::text(LANGKEY("Tip.Broadcast targets not added")), targetName(kind, id)));
    else if (!addToBroadcast(node))
        warnNotAdded({targetName(kind, id)});
}

void CBroadcastDlg::takeTicksShown()
{
    std::function<void(QStandardItem *)> take = [&](QStandardItem *parent) {
        for (int i = 0; i < parent->rowCount(); ++i) {
            QStandardItem *item = parent->child(i);
            if (item->isCheckable()) {
                m_checks.insert({item->data(NodeKindRole).toInt(), item->data(NodeIdRole).toString()}, item->checkState());
                if (item->checkState() == Qt::Checked)
                    onClickTree(item->index());
            }
            take(item);
        }
    };
    take(CClient::instance()->broadcastTreeModel()->invisibleRootItem());
}

void CBroadcastDlg::onTreeClicked(QModelIndex index)
{
    // A click on a box has been taken with the tick it changed: one click, one ask.
    const QPair<int, QString> node(index.data(NodeKindRole).toInt(), index.data(NodeIdRole).toString());
    if (m_tickedByView == node) {
        m_tickedByView = {};
        return;
    }
    onClickTree(index);
}

QStandardItem *CBroadcastDlg::sourceItem(const QModelIndex &index) const
{
    const QStandardItemModel *model = CClient::instance()->broadcastTreeModel();
    const QModelIndex source = index.model() == m_tree->model() ? m_tree->filterProxy()->mapToSource(index) : index;
    return source.model() == model ? model->itemFromIndex(source) : nullptr;
}

bool CBroadcastDlg::addToBroadcast(const QPair<int, QString> &target)
{
    const Address a = addressOf(target.first, target.second);
    qCDebug(lcBroadcast, "add device:%d %s\n", m_nBroadcastType, a.deviceId.constData());
    if (P_Client_AddDevToTalkBroadcast(a.deviceId.constData(), a.channel) < 0)
        return false;
    if (!m_added.contains(target))
        m_added.append(target);
    m_addedAt.insert(target, a);
    return true;
}

void CBroadcastDlg::onOrganisationChanged()
{
    QSet<QPair<int, QString>> present;
    std::function<void(QStandardItem *)> collect = [&](QStandardItem *parent) {
        for (int i = 0; i < parent->rowCount(); ++i) {
            QStandardItem *item = parent->child(i);
            present.insert({item->data(NodeKindRole).toInt(), item->data(NodeIdRole).toString()});
            collect(item);
        }
    };
    collect(CClient::instance()->broadcastTreeModel()->invisibleRootItem());
    // Targets whose node went with the refresh (nobody can untick them any more), and cameras
    // gone before that the SDK would not let go then.
    QList<QPair<int, QString>> gone;
    for (const auto &t : qAsConst(m_targets))
        if (!present.contains(t))
            gone << t;
    for (const auto &t : qAsConst(m_added))
        if (!present.contains(t) && !gone.contains(t))
            gone << t;
    QStringList notRemoved;
    for (const auto &t : qAsConst(gone)) {
        m_targets.removeAll(t);
        m_checks.remove(t);
        // Still in the SDK: kept, so that the next refresh, a failed start or the stop takes it out.
        if (m_added.contains(t) && !takeOutOfBroadcast(t)) {
            notRemoved << t.second;
            continue;
        }
        m_addedAt.remove(t);
    }
    // A report, not the operator's click: told on the notice line.
    tellNotRemoved(notRemoved);
}

bool CBroadcastDlg::takeOutOfBroadcast(const QPair<int, QString> &target)
{
    const Address a = m_addedAt.value(target);
    if (P_Client_RemoveDevFromTalkBroadcast(a.deviceId.constData(), a.channel) < 0)
        return false;
    m_added.removeAll(target);
    m_addedAt.remove(target);
    return true;
}

void CBroadcastDlg::tellNotRemoved(const QStringList &names)
{
    if (!names.isEmpty())
        FancyMessageBox::showMessage(QStringLiteral("%1 %2").arg(
            CInitLanguage::text(LANGKEY("Tip.Broadcast targets not removed")), names.join(QStringLiteral(", "))));
}

void CBroadcastDlg::onDeviceStatusChanged(QString deviceId, int status)
{
    if (!g_running || !m_broadcasting || status == 0)
        return;
    QStringList notAdded;
    for (const auto &t : qAsConst(m_targets)) {
        if (m_added.contains(t))
            continue;
        const Address a = addressOf(t.first, t.second);
        if (QString::fromUtf8(a.deviceId) != deviceId || a.status <= 0)
            continue;
        if (!addToBroadcast(t))
            notAdded << targetName(t.first, t.second);
    }
    // A report, not the operator's click: told on the notice line.
    if (!notAdded.isEmpty())
        FancyMessageBox::showMessage(QStringLiteral("%1 %2").arg(
            CInitLanguage::text(LANGKEY("Tip.Broadcast targets not added")), notAdded.join(QStringLiteral(", "))));
}

void CBroadcastDlg::onVolumeChange(int nDB)
{
    // The other box's dialog broadcasts: its volume is what the cameras hear. This one's is
    // sent at its own start.
    if (g_running && !m_broadcasting)
        return;
    const int result = P_Client_VolumeControl(nDB);
    qCDebug(lcBroadcast, "%d \n", nDB);
    if (result >= 0) {
        m_volume = nDB;
        g_volume = nDB;
        return;
    }
    // Refused: told on the notice line (a drag sends many values), and the controls go back to
    // the volume the SDK took last.
    FancyMessageBox::showMessage(
        QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Broadcast volume not set"))).arg(result));
    if (m_volume < 0)
        return;
    // Once the slider and the box have followed each other to the refused value.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QSignalBlocker slider(m_sliderVolume);
            const QSignalBlocker box(m_spinVolume);
            m_sliderVolume->setValue(m_volume);
            m_spinVolume->setValue(m_volume);
        },
        Qt::QueuedConnection);
}

void CBroadcastDlg::treeItemChanged(QStandardItem *item)
{
    if (!item || !item->isCheckable())
        return;
    // Only a change of the tick propagates: a device's icon and colour change with its state,
    // and its unticked item would otherwise untick every ticked channel under it.
    // A tick walks a device's or department's cameras: a camera the SDK will not take or let go
    // is told once the walk is done (an organisation that comes in while a box stands frees the
    // rows the walk goes on through).
    const ModalSeam::Hold boxes;
    const QPair<int, QString> node(item->data(NodeKindRole).toInt(), item->data(NodeIdRole).toString());
    const int state = item->checkState();
    const int before = m_checks.value(node, Qt::Unchecked);
    m_checks.insert(node, state);
    // A box set to show its cameras' ticks changes none of them.
    if (state == before || m_followingChildren)
        return;
    // The operator's click in a tree acts on what that tree shows: a device's click ticks or
    // unticks the cameras its filter leaves in sight, and only the clicked tree passes it down.
    // Every other box changed on the way (by that tree, or the boxes above set by either
    // dialog) is taken as it comes.
    const CMyFilterProxyModel *setter = CMyFilterProxyModel::tickSetter();
    const bool own = setter && setter == m_tree->filterProxy()
        && item->index() == CMyFilterProxyModel::tickedSource();
    if (own) {
        m_tickedByView = node;
        QTimer::singleShot(0, this, [this, node] {
            if (m_tickedByView == node)
                m_tickedByView = {};
        });
    }
    if (item->isUserTristate() || item->isAutoTristate()) {
        const Qt::CheckState state = item->checkState();
        if (state == Qt::Checked || state == Qt::Unchecked) {
            if (setter && !own) {
                onClickTree(item->index());
            } else {
                // The click itself, not the box's own change on the way down.
                const bool clicked = own && !m_shownBy;
                const QScopedValueRollback<const CMyFilterProxyModel *> shown(m_shownBy, setter);
                // Half ticked for cameras the filter hides, with every one in sight ticked: the
                // click unticks those in sight (ticking them would change nothing).
                bool check = state == Qt::Checked;
                if (clicked && check && before == Qt::PartiallyChecked && allShownTicked(item))
                    check = false;
                treeItem_checkAllChild(item, check);
            }
        }
    }
    // The boxes above show what their cameras are: ticked, half ticked or not.
    treeItem_CheckChildChanged(item);
}

bool CBroadcastDlg::allShownTicked(QStandardItem *item) const
{
    bool any = false;
    std::function<bool(QStandardItem *)> walk = [&](QStandardItem *parent) {
        for (int i = 0; i < parent->rowCount(); ++i) {
            QStandardItem *child = parent->child(i);
            if (m_shownBy && !m_shownBy->shows(child->index()))
                continue;
            if (child->rowCount() > 0) {
                if (!walk(child))
                    return false;
            } else if (child->isCheckable()) {
                if (child->checkState() != Qt::Checked)
                    return false;
                any = true;
            }
        }
        return true;
    };
    return walk(item) && any;
}

void CBroadcastDlg::treeItem_checkAllChild(QStandardItem *item, bool check)
{
    treeItem_checkAllChild_recursion(item, check);
}

void CBroadcastDlg::treeItem_checkAllChild_recursion(QStandardItem *item, bool check)
{
    if (!item)
        return;
    // Rows the clicked tree's filter hides keep their ticks.
    for (int i = 0; i < item->rowCount(); ++i) {
        QStandardItem *child = item->child(i);
        if (!m_shownBy || m_shownBy->shows(child->index()))
            treeItem_checkAllChild_recursion(child, check);
    }
    if (item->isCheckable()) {
        // A box whose cameras kept other ticks (hidden, or refused) shows what they are.
        Qt::CheckState state = check ? Qt::Checked : Qt::Unchecked;
        if (item->rowCount() > 0)
            state = checkSibling(item->child(0));
        {
            const QScopedValueRollback<bool> following(m_followingChildren, state != (check ? Qt::Checked : Qt::Unchecked));
            item->setCheckState(state);
        }
        onClickTree(item->index());
    }
}

void CBroadcastDlg::treeItem_CheckChildChanged(QStandardItem *item)
{
    const QScopedValueRollback<bool> following(m_followingChildren, true);
    QStandardItem *child = item;
    for (QStandardItem *parent = item ? item->parent() : nullptr; parent; parent = parent->parent()) {
        const Qt::CheckState state = checkSibling(child);
        if (parent->isCheckable()) {
            if (state == Qt::PartiallyChecked) {
                if (parent->isUserTristate() || parent->isAutoTristate())
                    parent->setCheckState(state);
            } else {
                parent->setCheckState(state);
            }
        }
        child = parent;
    }
}

Qt::CheckState CBroadcastDlg::checkSibling(QStandardItem *item)
{
    QStandardItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return item ? item->checkState() : Qt::Unchecked;
    int ticked = 0, unticked = 0, partly = 0;
    for (int i = 0; i < parent->rowCount(); ++i) {
        switch (parent->child(i)->checkState()) {
        case Qt::Checked: ++ticked; break;
        case Qt::Unchecked: ++unticked; break;
        default: ++partly; break;
        }
    }
    if (partly > 0 || (ticked > 0 && unticked > 0))
        return Qt::PartiallyChecked;
    if (unticked == 0)
        return Qt::Checked;
    return Qt::Unchecked;
}
