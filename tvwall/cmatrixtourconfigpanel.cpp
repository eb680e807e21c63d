#include "cmatrixtourconfigpanel.h"

#include "currentrowfollower.h"

#include <QHeaderView>
#include <QStyle>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "bramlin.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "decodercall.h"
#include "ctabletree.h"
#include "ctitlebar.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "skincolors.h"
#include "tvwalllog.h"
#include "textroom.h"

namespace {

// The channel of the device with that number, a plain channel before a digital one.
CChannel *channelByNumber(const CDevice *device, int number)
{
    CChannel *c = device->getChannel(number, KindChannel);
    return c ? c : device->getChannel(number, KindDigitalChannel);
}

// Whole seconds up to the top: a number above it cannot be typed at all.
class StayTimeValidator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;
    State validate(QString &input, int &pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        bool ok = false;
        const int value = input.toInt(&ok);
        return ok && value > top() ? Invalid : state;
    }
};

} // namespace

CMatrixTourConfigPanel::CMatrixTourConfigPanel()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("CMatrixTourConfigPanel"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kOpeningSize);
    setWindowTitle(CInitLanguage::text(LANGKEY("Matrix tour config")));

    m_title = new CDialogTitle(this);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setBackgroundColor(titleColor());
    m_title->setTitle(QString());
    m_title->setFixedHeight(20);
    m_title->hideMaxButton();

    auto *stayRow = new QHBoxLayout;
    stayRow->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stayRow->addWidget(new QLabel(CInitLanguage::text(LANGKEY("Stayed Time")), this));
    m_stayTime = new QLineEdit(QStringLiteral("20"), this);
    keepScaledWidth(m_stayTime, 80);
    m_stayTime->setValidator(new StayTimeValidator(20, 300, m_stayTime));
    stayRow->addWidget(m_stayTime);
    stayRow->addWidget(new QLabel(CInitLanguage::text(LANGKEY("Decoder.Second")), this));

    m_windowModel = new QStandardItemModel(this);
    m_windowTree = new QTreeView(this);
    keepScaledWidth(m_windowTree, 150);
    m_windowTree->setHeaderHidden(true);
    m_windowTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_windowTree->setUniformRowHeights(true);
    m_windowTree->setModel(m_windowModel);
    // The chosen window is the highlighted one, whatever moves the highlight (any mouse button,
    // the arrow keys, a reload of the tree).
    m_windowFollower = new CurrentRowFollower(m_windowTree);
    connect(m_windowFollower, &CurrentRowFollower::currentRowChanged, this,
            [this](const QModelIndex &current) { chooseWindow(current); });

    m_tourTable = new CTableTree(this);
    m_tourTable->setFixedWidth(500);
    m_tourTable->setAcceptDrops(false);
    m_tourTable->setHeaders({CInitLanguage::text(LANGKEY("ID")), CInitLanguage::text(LANGKEY("Device Name")), CInitLanguage::text(LANGKEY("Channel No.")),
                             CInitLanguage::text(LANGKEY("Stayed Time")), CInitLanguage::text(LANGKEY("Stream Type")), QString()},
                            1);
    fitTourColumns();
    m_tourTable->setCloseMarkShown(true);

    m_deviceTree = new CMyFilterTreeView(this);
    m_deviceTree->setUniformRowHeights(true);
    m_deviceProxy = new CMyModeProxyModel(CMyModeProxyModel::KeepChannels, this);
    m_deviceProxy->setSourceModel(CClient::instance()->configTreeModel());
    m_deviceTree->setModel(m_deviceProxy);
    tipCutTexts(m_deviceTree);
    // Names come and go with the server's tree: the width follows them.
    for (const char *change : {SIGNAL(rowsInserted(QModelIndex,int,int)), SIGNAL(modelReset()), SIGNAL(layoutChanged())})
        connect(m_deviceTree->model(), change, this, SLOT(fitDeviceTree()), Qt::QueuedConnection);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_windowTree);
    middle->addWidget(m_tourTable);
    middle->addWidget(m_deviceTree);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancel = new QToolButton(this);
    m_cancel->setText(CInitLanguage::text(LANGKEY("Cancel")));
    m_cancel->setFixedWidth(80);
    keepTextRoom(m_cancel, Qt::Horizontal);
    buttonRow->addWidget(m_cancel);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(5, 0, 5, 5);
    body->addLayout(stayRow);
    body->addLayout(middle);
    body->addLayout(buttonRow);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_title);
    outer->addLayout(body);

    setEditable(false);

    connect(m_cancel, &QToolButton::clicked, this, &CMatrixTourConfigPanel::onCancel);
    connect(m_deviceTree, &QTreeView::doubleClicked, this, &CMatrixTourConfigPanel::onDeviceTreeDoubleClicked);
    connect(m_tourTable, &CTableTree::closed, this, &CMatrixTourConfigPanel::onRemoveChannel);
    worker();
}

CMatrixTourConfigPanel::~CMatrixTourConfigPanel()
{
    // The window model empties as it goes: no window is chosen from it any more.
    disconnect(m_windowFollower, nullptr, this, nullptr);
}

CNvdDeviceHandle *CMatrixTourConfigPanel::worker()
{
    if (m_worker)
        return m_worker;
    m_queued.clear();
    m_worker = CNvdDeviceHandle::instance();
    // The worker runs on its own thread: its reports arrive queued. What it could not do is
    // told whether a dialog is still open or not; the dialog shows its rows again.
    static QPointer<CNvdDeviceHandle> told;
    if (told != m_worker) {
        told = m_worker;
        connect(m_worker, &CNvdDeviceHandle::sig_handle_result, m_worker,
                [](const QString &, const QString &text, int kind, int result, int channel, int) {
                    tellWorkerResult(text, kind, result, channel);
                },
                Qt::QueuedConnection);
        connect(m_worker, &CNvdDeviceHandle::sig_TourStepNotSaved, m_worker,
                [](const QString &, const QString &text, int kind, int, int channel, int result) {
                    tellStepNotSaved(text, kind, channel, result);
                },
                Qt::QueuedConnection);
    }
    connect(m_worker, &CNvdDeviceHandle::sig_TaskEnded, this, &CMatrixTourConfigPanel::onTaskEnded, Qt::QueuedConnection);
    return m_worker;
}

void CMatrixTourConfigPanel::setDeviceId(const QString &deviceId)
{
    m_deviceId = deviceId;
}

// The six columns within the table's 500 pixels, beside a vertical scroll bar too: number, time
// and stream as wide as their titles, the names sharing the rest, the close column in sight with
// its mark and nothing to scroll sideways.
void CMatrixTourConfigPanel::fitTourColumns()
{
    QHeaderView *header = m_tourTable->header();
    m_tourTable->ensurePolished();
    header->ensurePolished();
    const int close = 30;
    header->setMinimumSectionSize(close);
    const int bar = m_tourTable->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tourTable);
    int fixed = 0;
    for (const auto &w : {qMakePair(0, 40), qMakePair(3, 80), qMakePair(4, 70)}) {
        const int width = qMax(w.second, header->sectionSizeHint(w.first));
        m_tourTable->setColumnWidth(w.first, width);
        fixed += width;
    }
    // Titles that need more than the 500 pixels (a larger font) widen the table.
    const int need = 2 * m_tourTable->frameWidth() + bar + close + fixed + header->sectionSizeHint(1)
                     + header->sectionSizeHint(2);
    if (m_tourTable->width() < need)
        m_tourTable->setFixedWidth(need);
    const int room = m_tourTable->width() - 2 * m_tourTable->frameWidth() - bar - close;
    const int names = qMax(0, room - fixed);
    // Halves, unless one title needs more: the other takes what is left.
    int device = qMax(header->sectionSizeHint(1), names / 2 + names % 2);
    const int channel = qMax(header->sectionSizeHint(2), names - device);
    device = qMax(header->sectionSizeHint(1), names - channel);
    m_tourTable->setColumnWidth(1, device);
    m_tourTable->setColumnWidth(2, channel);
    // The stretched close column grows from its own width, never below the default section's.
    header->setStretchLastSection(false);
    m_tourTable->setColumnWidth(5, close);
    header->setStretchLastSection(true);
}

void CMatrixTourConfigPanel::setEditable(bool on)
{
    m_tourTable->setEnabled(on);
    m_deviceTree->setEnabled(on);
}

void CMatrixTourConfigPanel::loadWindows()
{
    const QString id = m_deviceId;
    const QPointer<CMatrixTourConfigPanel> self(this);
    const HdCanvasCopy canvas = awaitDecoderCall(id, [&id] { return CMatrixSdkConnect::instance()->GetWindowConfigCopy(id); });
    if (!self)
        return;
    if (!canvas) {
        // Not an empty wall: the decoder did not give its windows. A web matrix has none.
        const CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(id);
        if (!device || !device->IsWebMatrix())
            FancyMessageBox::showMessage(
                CInitLanguage::text(LANGKEY("Get device config failed, please check device is online")));
        return;
    }
    m_windowModel->clear();
    m_lastIndex = QPersistentModelIndex();
    setEditable(false);
    for (const HdScreen *s = canvas->screens; s; s = s->next) {
        auto *screen = new QStandardItem(QStringLiteral("%1_%2").arg(CInitLanguage::text(LANGKEY("Screen"))).arg(s->id));
        screen->setData(ScreenKind, ItemKindRole);
        for (const HdWindow *w = s->windows; w; w = w->next) {
            auto *window = new QStandardItem(QStringLiteral("%1_%2").arg(CInitLanguage::text(LANGKEY("Window"))).arg(w->id));
            window->setData(int(w->id), WindowIdRole);
            window->setData(WindowKind, ItemKindRole);
            screen->appendRow(window);
        }
        // The library numbers screens 1 to rows * cols, so the row stays small.
        m_windowModel->setItem(int(s->id), screen);
    }
    // Rows without a screen keep their place in the model but show no empty line.
    for (int row = 0; row < m_windowModel->rowCount(); ++row)
        m_windowTree->setRowHidden(row, QModelIndex(), m_windowModel->item(row) == nullptr);
    qCDebug(lcTvWall) << "tour windows of" << m_deviceId << "rows" << m_windowModel->rowCount();
}

int CMatrixTourConfigPanel::currentWindow() const
{
    if (!m_lastIndex.isValid() || m_lastIndex.data(ItemKindRole).toInt() != WindowKind)
        return -1;
    return m_lastIndex.data(WindowIdRole).toInt();
}

QTreeWidgetItem *CMatrixTourConfigPanel::appendRow(const QString &deviceName, const QString &channelName,
                                                   const QString &stay)
{
    const int row = m_tourTable->itemCount() + 1;
    return m_tourTable->addItem(
        {QString::number(row), deviceName, channelName, stay, CInitLanguage::text(LANGKEY("Auto")), QString()}, row);
}

void CMatrixTourConfigPanel::onWindowClick(const QModelIndex &index)
{
    // The same row again changes nothing; another one is chosen through the highlight.
    if (index.isValid() && index.sibling(index.row(), 0) != m_windowTree->currentIndex().sibling(m_windowTree->currentIndex().row(), 0))
        m_windowTree->setCurrentIndex(index);
}

void CMatrixTourConfigPanel::chooseWindow(const QModelIndex &index)
{
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (index.data(ItemKindRole).toInt() != WindowKind) {
        setEditable(false);
        return;
    }
    setEditable(true);
    showTour(index.data(WindowIdRole).toInt());
}

QList<CMatrixTourConfigPanel::ShownStep> CMatrixTourConfigPanel::tourOf(int window, bool withAdditions) const
{
    QList<ShownStep> out;
    const HdTourStepsCopy steps = CMatrixSdkConnect::instance()->GetTourNodesCopy(m_deviceId, window);
    for (const HdInputTurningNode *step = steps.get(); step; step = step->next) {
        ShownStep shown;
        shown.input = int(step->inputId);
        shown.channel = int(step->gn);
        shown.stay = int(step->longTime);
        out << shown;
    }
    const auto find = [&out](int input, int channel) {
        for (int i = 0; i < out.size(); ++i)
            if (out.at(i).input == input && out.at(i).channel == channel)
                return i;
        return -1;
    };
    // In the order queued; a step the worker has already run is in the list once.
    for (const QueuedStep &q : m_queued) {
        if (q.window != window)
            continue;
        const int at = find(q.input, q.channel);
        if (!q.addition) {
            if (at >= 0)
                out.removeAt(at);
        } else if (withAdditions && at < 0) {
            ShownStep shown;
            shown.input = q.input;
            shown.channel = q.channel;
            shown.stay = q.stay;
            shown.added = true;
            shown.queued = q;
            out << shown;
        }
    }
    return out;
}

int CMatrixTourConfigPanel::tourWindowOf(int input, int channel) const
{
    QList<int> windows;
    for (int row = 0; row < m_windowModel->rowCount(); ++row)
        if (const QStandardItem *screen = m_windowModel->item(row))
            for (int child = 0; child < screen->rowCount(); ++child)
                windows << screen->child(child)->data(WindowIdRole).toInt();
    int cached = -1;
    if (CMatrixSdkConnect::instance()->FindTourOfInput(m_deviceId, input, channel, cached) && !windows.contains(cached))
        windows << cached;
    for (const QueuedStep &q : m_queued)
        if (!windows.contains(q.window))
            windows << q.window;
    const int current = currentWindow();
    for (int window : qAsConst(windows))
        for (const ShownStep &step : tourOf(window, window != current))
            if (step.input == input && step.channel == channel)
                return window;
    return -1;
}

void CMatrixTourConfigPanel::showTour(int window)
{
    m_tourTable->clearItems();
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    for (const ShownStep &step : tourOf(window)) {
        if (step.added) {
            // Queued here: shown as it was added.
            const QueuedStep &q = step.queued;
            QTreeWidgetItem *item = appendRow(q.deviceName, q.channelName, QString::number(q.stay));
            item->setData(0, SourceDeviceRole, q.sourceId);
            item->setData(0, DecoderChannelRole, q.channel);
            item->setData(0, CTableTree::ClosableRole, 1);
            item->setData(0, StayTimeRole, q.stay);
            item->setData(0, StreamTypeRole, 0);
            item->setData(0, SpareRole, 0);
            item->setData(0, InputIdRole, -1);
            item->setData(0, StepChannelRole, q.channel);
            continue;
        }
        QString deviceName = QStringLiteral("NULL");
        QString channelName = QStringLiteral("NULL");
        QString sourceId;
        QByteArray key;
        if (registry->FindInputKey(m_deviceId, step.input, key))
            sourceId = QString::fromLocal8Bit(key);
        if (CDevice *device = CDeviceManager::getDevice(sourceId)) {
            deviceName = device->name();
            const int number = device->isSingleChannel() ? 0 : step.channel - 1;
            if (CChannel *channel = channelByNumber(device, number))
                channelName = channel->name();
        }
        QTreeWidgetItem *item = appendRow(deviceName, channelName, QString::number(step.stay));
        item->setData(0, SourceDeviceRole, sourceId);
        item->setData(0, DecoderChannelRole, 0);
        item->setData(0, CTableTree::ClosableRole, 1);
        item->setData(0, StayTimeRole, step.stay);
        item->setData(0, StreamTypeRole, 0);
        item->setData(0, SpareRole, 0);
        item->setData(0, InputIdRole, step.input);
        item->setData(0, StepChannelRole, step.channel);
    }
}

void CMatrixTourConfigPanel::onTaskEnded(quint64 serial, int result)
{
    for (int i = 0; i < m_queued.size(); ++i) {
        if (m_queued.at(i).serial != serial)
            continue;
        const int window = m_queued.takeAt(i).window;
        // Not carried out: the window's rows as the decoder holds them, with the steps still queued.
        if (result != 0 && window == currentWindow())
            showTour(window);
        return;
    }
}

void CMatrixTourConfigPanel::waitForQueuedSteps()
{
    if (m_queued.isEmpty() || !m_worker)
        return;
    QList<quint64> serials;
    for (const QueuedStep &q : qAsConst(m_queued))
        serials << q.serial;
    m_worker->waitForTasks(serials);
}

void CMatrixTourConfigPanel::tellUsed(const QString &text)
{
    // Nothing to choose: the tour stays as it is.
    ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")), text,
                          QMessageBox::Ok, this);
}

void CMatrixTourConfigPanel::onDeviceTreeDoubleClicked(const QModelIndex &index)
{
    if (index.data(NodeKindRole).toInt() != KindChannel)
        return;
    const int window = currentWindow();
    if (window < 0)
        return;
    const int stay = m_stayTime->text().toInt();
    if (stay <= 19) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("stay time must be more than 20 seconds")));
        return;
    }
    const QString channelId = index.data(NodeIdRole).toString();
    CDevice *device = CDeviceManager::getDeviceOfChannel(channelId);
    CChannel *channel = CDeviceManager::getChannel(channelId);
    if (!device || !channel)
        return;
    CClient *client = CClient::instance();
    const QString deviceName = client->getChannelDeviceName(channelId);
    const QString channelName = client->getChannelName(channelId);
    if (channelId.isEmpty() || channelName.isEmpty())
        return;
    const int decoderChannel = channel->number() + (device->isSingleChannel() ? 0 : 1);

    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    const int input = registry->GetInputIdByUrl(m_deviceId, device->id());
    if (input < 0) {
        // The decoder could never show the step: it is not written to the decoder.
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Device:")) + deviceName + CInitLanguage::text(LANGKEY("Channel:"))
                                  + channelName + QStringLiteral(" ")
                                  + CInitLanguage::text(LANGKEY("The decoder has no input for this channel")),
                              QMessageBox::Ok, this);
        return;
    }
    // The decoder's tours with the steps queued here over them.
    const int usedIn = tourWindowOf(input, decoderChannel);
    if (usedIn >= 0) {
        tellUsed(CInitLanguage::text(LANGKEY("This channel used in %1 windows")).arg(usedIn));
        return;
    }
    for (int i = 0; i < m_tourTable->itemCount(); ++i) {
        const QTreeWidgetItem *row = m_tourTable->topLevelItem(i);
        if (row->data(0, SourceDeviceRole).toString() == device->id()
            && row->data(0, DecoderChannelRole).toInt() == decoderChannel
            && row->data(0, StreamTypeRole).toInt() == 0) {
            tellUsed(CInitLanguage::text(LANGKEY("This channel already used")));
            return;
        }
    }

    QTreeWidgetItem *item = appendRow(deviceName, channelName, m_stayTime->text());
    item->setData(0, SourceDeviceRole, device->id());
    item->setData(0, DecoderChannelRole, decoderChannel);
    item->setData(0, CTableTree::ClosableRole, 1);
    item->setData(0, StayTimeRole, stay);
    item->setData(0, StreamTypeRole, 0);
    item->setData(0, SpareRole, 0);
    item->setData(0, InputIdRole, -1);
    item->setData(0, StepChannelRole, decoderChannel);

    MatrixTask task;
    task.deviceId = m_deviceId;
    task.kind = 2;
    task.text = device->id();
    task.window = window;
    task.value2 = stay;
    task.value3 = decoderChannel;
    QueuedStep queued;
    queued.addition = true;
    queued.window = window;
    queued.input = input;
    queued.channel = decoderChannel;
    queued.stay = stay;
    queued.sourceId = device->id();
    queued.deviceName = deviceName;
    queued.channelName = channelName;
    queued.serial = worker()->AddTask(std::move(task));
    m_queued << queued;
}

void CMatrixTourConfigPanel::onRemoveChannel(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int window = currentWindow();
    int input = item->data(0, InputIdRole).toInt();
    const QString sourceId = item->data(0, SourceDeviceRole).toString();
    const int decoderChannel = item->data(0, DecoderChannelRole).toInt();
    const int stepChannel = item->data(0, StepChannelRole).toInt();
    const int streamType = item->data(0, StreamTypeRole).toInt();
    // A step added here carries no input id yet: take the input it was added with.
    if (input < 1)
        input = CMatrixSdkConnect::instance()->GetInputIdByUrl(m_deviceId, sourceId);

    MatrixTask task;
    task.deviceId = m_deviceId;
    task.kind = 3;
    task.text = buildStreamUrl(sourceId, decoderChannel, streamType);
    task.window = window;
    task.value2 = input;
    task.value3 = stepChannel;
    QueuedStep queued;
    queued.window = window;
    queued.input = input;
    queued.channel = stepChannel;
    queued.serial = worker()->AddTask(std::move(task));
    m_queued << queued;

    delete item;
    for (int i = 0; i < m_tourTable->itemCount(); ++i)
        m_tourTable->topLevelItem(i)->setText(0, QString::number(i + 1));
}

QString CMatrixTourConfigPanel::buildStreamUrl(const QString &deviceId, int channel, int streamType)
{
    const CDevice *device = CDeviceManager::getDevice(deviceId);
    if (!device)
        return QString();
    char address[64] = {};
    int32_t port = 0;
    if (CClient::instance()->getMtsInfo(device->id(), address, &port) < 0)
        return QString();
    address[sizeof address - 1] = '\0';
    // One substitution: an id holding "%2" stays as it is.
    return QStringLiteral("rtsp://%1:%2/device/%3/channel/%4/stream/%5")
        .arg(QString::fromLatin1(address), QString::number(port), device->id(), QString::number(channel),
             QString::number(streamType));
}

void CMatrixTourConfigPanel::onHandleResult(const QString &, const QString &text, int kind, int result, int channel, int)
{
    tellWorkerResult(text, kind, result, channel);
}

void CMatrixTourConfigPanel::tellWorkerResult(const QString &text, int kind, int result, int decoderChannel)
{
    QString sourceId;
    int channel = -1;
    int streamType = 0;
    // The address as this dialog builds it names its device whole, whatever the id's form (the
    // registry's parser takes the first 13 digits, which may be another device's id), and so
    // does an addition's text, its device's id; a text of another form goes through that parser.
    static const QRegularExpression path(QStringLiteral("/device/([^/]+)/channel/([0-9]+)/"));
    const QRegularExpressionMatch m = path.match(text);
    if (m.hasMatch()) {
        sourceId = m.captured(1);
        channel = m.captured(2).toInt();
    } else if (kind == 2) {
        sourceId = text;
    } else {
        CMatrixSdkConnect::ParseStreamUrl(text, sourceId, channel, streamType);
    }
    // An addition carries the source device's id, its channel beside it.
    if (channel < 0 && decoderChannel > 0)
        channel = decoderChannel;
    const CDevice *device = CDeviceManager::getDevice(sourceId);
    const CChannel *node = nullptr;
    if (device) {
        // The address carries the channel as the decoder counts it.
        if (channel < 0)
            channel = 0;
        else if (!device->isSingleChannel())
            channel -= 1;
        node = channelByNumber(device, channel);
    }
    const bool notRemoved = kind == 3 && result == 0;
    const bool notAdded = kind == 2 && result == 0;
    QString message;
    if (device && node) {
        const QString head = CInitLanguage::text(LANGKEY("Device:")) + device->name() + CInitLanguage::text(LANGKEY("Channel:")) + node->name();
        if ((kind == 2 || kind == 3) && result == 0)
            message = head + QStringLiteral(" ") + CInitLanguage::text(LANGKEY("url can not find"));
        else if (kind == 2 && result == 1)
            message = head + QStringLiteral(",") + CInitLanguage::text(LANGKEY("This channel already used"));
    } else if (notRemoved) {
        // A step that stays on the decoder is told even when its source cannot be named.
        message = CInitLanguage::text(LANGKEY("Tour step not removed"));
    } else if (notAdded) {
        message = CInitLanguage::text(LANGKEY("Tour step not added"));
    }
    if (!message.isEmpty())
        FancyMessageBox::showMessage(message);
}

void CMatrixTourConfigPanel::tellStepNotSaved(const QString &text, int kind, int channel, int result)
{
    // An addition carries the source device's id, a removal the stream address built from it.
    QString sourceId = text;
    if (kind == 3) {
        static const QRegularExpression path(QStringLiteral("/device/([^/]+)/channel/"));
        sourceId = path.match(text).captured(1);
    }
    const CDevice *device = CDeviceManager::getDevice(sourceId);
    const CChannel *node = nullptr;
    if (device)
        node = channelByNumber(device, device->isSingleChannel() ? 0 : channel - 1);
    if (device && node)
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Device:")) + device->name() + CInitLanguage::text(LANGKEY("Channel:"))
                                     + node->name() + QStringLiteral(" ")
                                     + CInitLanguage::text(LANGKEY("Tour step not saved")).arg(result));
    else
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tour not saved")).arg(result));
}

void CMatrixTourConfigPanel::onCancel()
{
    close();
}

void CMatrixTourConfigPanel::done(int result)
{
    // However it closes, the dialog stays until the worker has run what it queued.
    waitForQueuedSteps();
    QDialog::done(result);
}

void CMatrixTourConfigPanel::showEvent(QShowEvent *event)
{
    fitDeviceTree();
    QDialog::showEvent(event);
    keepOnScreen(this);
}

void CMatrixTourConfigPanel::fitDeviceTree()
{
    // As wide as its longest name at its depth, up to half as wide again as usual: the dialog
    // widens to hold it beside the table, whose close column stays in sight. A longer name is
    // cut, its whole text the row's tip.
    m_deviceTree->setMinimumWidth(boundedNamesWidth(m_deviceTree, kDeviceTreeWidth, m_deviceTree->namesWidth()));
    // Measured afresh, the nested rows' layouts included.
    layout()->invalidate();
    layout()->activate();
    setFixedSize(qMax(kOpeningSize.width(), layout()->totalMinimumSize().width()), kOpeningSize.height());
    if (isVisible())
        keepOnScreen(this);
}
