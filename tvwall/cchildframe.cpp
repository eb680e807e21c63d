#include "cchildframe.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolTip>
#include <mutex>

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cnode.h"
#include "csplitdialog.h"
#include "decodercall.h"
#include "itemdragrows.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "skincolors.h"
#include "textroom.h"
#include "tvwalllog.h"

namespace {

// Cells alive now; the data callback checks its user value against them.
std::mutex g_liveMutex;
QSet<const CChildFrame *> &liveCells()
{
    static QSet<const CChildFrame *> cells;
    return cells;
}

} // namespace

CChildFrame::CChildFrame(QWidget *parentScreen, int viewMode)
    : QFrame(parentScreen)
    , m_viewMode(viewMode)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_maxButton = new QPushButton(this);
    // 15 px beside the letters of a 96 DPI screen: the style's icon grows with them (120 or 144 DPI).
    const int side = fontScaled(this, 15);
    m_maxButton->setFixedSize(side, side);
    m_maxButton->setCheckable(true);
    m_maxButton->setChecked(false);
    m_maxButton->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/maximum.png")));
    m_maxButton->setStyleSheet(QStringLiteral("QPushButton{border:1px;background-color:rgba(49,61,77,100)}"));
    m_maxButton->setFocusPolicy(Qt::NoFocus);
    connect(m_maxButton, SIGNAL(toggled(bool)), this, SLOT(onMaximumClicked(bool)));
    if (parentScreen) {
        connect(this, SIGNAL(splitChildFrame(CChildFrame*,int,int)), parentScreen,
                SLOT(onSplitChildFrame(CChildFrame*,int,int)));
        connect(this, SIGNAL(merge(CChildFrame*)), parentScreen, SLOT(onMerge(CChildFrame*)));
        connect(this, SIGNAL(doubleClicked(CChildFrame*,bool)), parentScreen,
                SLOT(onChildDoubleClicked(CChildFrame*,bool)));
        connect(this, SIGNAL(setMatrixChannelConfig(CChildFrame*,bool&)), parentScreen,
                SLOT(onSetMatrixChannelConfig(CChildFrame*,bool&)), Qt::DirectConnection);
        connect(this, SIGNAL(currentWndChanged(CChildFrame*)), parentScreen, SLOT(onCurrentWndChanged(CChildFrame*)));
        connect(this, SIGNAL(showModeChanged(bool,CChildFrame*)), parentScreen,
                SLOT(onShowModeChanged(bool,CChildFrame*)));
        connect(this, SIGNAL(getSelectedWndCount(int&)), parentScreen, SLOT(onGetSelectedWndCount(int&)),
                Qt::DirectConnection);
        connect(this, SIGNAL(getWndCount(int&)), parentScreen, SLOT(onGetWndCount(int&)), Qt::DirectConnection);
        connect(this, SIGNAL(removeVideo(CChildFrame*)), parentScreen, SLOT(onRemoveVideo(CChildFrame*)));
        connect(this, SIGNAL(removeScreenVideo()), parentScreen, SLOT(onRemoveScreenVideo()));
        connect(this, SIGNAL(removeAllVideo()), parentScreen, SIGNAL(sig_removeAllVideo()));
    }
    std::lock_guard<std::mutex> lock(g_liveMutex);
    liveCells().insert(this);
}

CChildFrame::~CChildFrame()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    liveCells().remove(this);
}

void CChildFrame::setChannel(const QString &sourceDeviceId, int channel)
{
    m_sourceDeviceId = sourceDeviceId;
    m_channel = channel;
}

void CChildFrame::showSource(const Source &source)
{
    setChannel(source.device, source.channel);
    m_secondText = source.second;
    update();
}

void CChildFrame::sourceAnswered(const Source &asked, bool done)
{
    if (m_sourcesAsked > 0)
        --m_sourcesAsked;
    if (done) {
        m_beforeDrop = asked;
        return;
    }
    // Refused: the window shows what the decoder shows, unless it was changed since or another
    // drop is on its way (its answer decides).
    if (m_sourcesAsked == 0 && m_sourceDeviceId == asked.device && m_channel == asked.channel)
        showSource(m_beforeDrop);
}

void CChildFrame::setDisplayText(const QString &text)
{
    m_displayText = text;
    update();
}

void CChildFrame::setGridRect(int row, int column, int rowSpan, int columnSpan)
{
    m_row = row;
    m_column = column;
    m_rowSpan = rowSpan;
    m_columnSpan = columnSpan;
}

void CChildFrame::gridRect(int &row, int &column, int &rowSpan, int &columnSpan) const
{
    row = m_row;
    column = m_column;
    rowSpan = m_rowSpan;
    columnSpan = m_columnSpan;
}

void CChildFrame::setSelected(bool on)
{
    m_selected = on;
    update();
}

void CChildFrame::setZoomed(bool on)
{
    m_zoomedByDoubleClick = on;
}

void CChildFrame::setZoomedByView(bool on)
{
    m_zoomedByView = on;
    if (on)
        m_zoomedByDoubleClick = false;
}

bool CChildFrame::isTouring() const
{
    const HdTourStepsCopy steps = CMatrixSdkConnect::instance()->GetTourNodesCopy(m_matrixDeviceId, m_windowId);
    return steps && steps->next;
}

bool CChildFrame::isBusy() const
{
    const int state = playState();
    // A live source is shown whether or not this organisation lists its device (a department
    // not loaded yet, a camera another operator placed): the wall's viewers watch it.
    return !m_sourceDeviceId.isEmpty() || isTouring() || state == 1 || state == 2;
}

int CChildFrame::nextRecordTime(Period &out)
{
    const int next = m_recordIndex + 1;
    if (next >= m_periods.size())
        return -1;
    m_recordIndex = next;
    out = m_periods.at(next);
    return next;
}

int CChildFrame::findRecordTime(const QDateTime &time, Period &out) const
{
    for (int i = 0; i < m_periods.size(); ++i) {
        if (m_periods.at(i).first <= time && time <= m_periods.at(i).second) {
            out = m_periods.at(i);
            return i;
        }
    }
    return -1;
}

int CChildFrame::setPlayState(int state)
{
    const int before = m_playState.exchange(state);
    const QString id = m_matrixDeviceId;
    const int window = m_windowId;
    if (state == 1) {
        const QString shown = m_displayText;
        setDisplayText(CInitLanguage::text(LANGKEY("Playbacking")));
        // Waited for (the window keeps painting): the blocks that follow need the stream open.
        const QPointer<CChildFrame> self(this);
        nextStreamRequest();
        const int requested = awaitDecoderCall(
            id, [id, window] { return CMatrixSdkConnect::instance()->SendStreamRequest(id, window); });
        // A window the decoder gave no stream does not play: it stays as it was.
        if (requested != 0 && self && m_playState.load() == 1) {
            m_playState.store(before);
            setDisplayText(shown);
        }
        return requested;
    }
    if (state == 3) {
        setDisplayText(QString());
        const QPointer<CChildFrame> self(this);
        const quint64 request = nextStreamRequest();
        queueDecoderCall(id, [id, window, self, request] {
            const int stopped = CMatrixSdkConnect::instance()->StopStream(id, window);
            if (stopped != 0)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, stopped, request] {
                        if (self)
                            self->streamNotStopped(stopped, request);
                    },
                    Qt::QueuedConnection);
        });
    }
    return 0;
}

void CChildFrame::streamNotStopped(int code, quint64 request)
{
    // Played again since, or asked for again: the stop's answer is not about what the window does now.
    if (request != m_streamRequest || m_playState.load() != 3)
        return;
    const QString text = CInitLanguage::text(LANGKEY("TvWall.Stream not stopped"))
                             .arg(QString::number(m_windowId), QString::number(code));
    setDisplayText(text);
    FancyMessageBox::showMessage(text);
}

void CChildFrame::showStreamRefused(int code)
{
    const QString text = CInitLanguage::text(LANGKEY("TvWall.Stream refused"))
                             .arg(QString::number(m_windowId), QString::number(code));
    setDisplayText(text);
    FancyMessageBox::showMessage(text);
}

void CChildFrame::streamLost(int code, quint64 request)
{
    if (request != m_streamRequest)
        return;
    int playing = 1;
    if (m_playState.compare_exchange_strong(playing, 2))
        showStreamRefused(code);
}

int32_t CChildFrame::RealDataCallBack_V2(int64_t, int32_t, int32_t, const char *data, int32_t, int32_t,
                                         int32_t length, int64_t time, void *user)
{
    const auto *cell = static_cast<const CChildFrame *>(user);
    if (!cell)
        return 0;
    QString device;
    int window = 0;
    quint64 request = 0;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        if (!liveCells().contains(cell))
            return 0;
        const int state = cell->m_playState.load();
        if (state == 3)
            return 1;
        if (state == 2)
            return 0;
        device = cell->m_matrixDeviceId;
        window = cell->m_windowId;
        request = cell->m_streamRequest.load();
    }
    if (!data || length <= 0)
        return 0;
    qCDebug(lcTvWall) << "RealDataCallBack_V2 " << window << length;
    const QByteArray copy(data, length);
    const int pushed = CMatrixSdkConnect::instance()->SendStream(device, window, copy.constData(), copy.size());
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (!liveCells().contains(cell))
        return 0;
    auto *target = const_cast<CChildFrame *>(cell);
    if (pushed == 0) {
        target->m_playHandle.store(time);
        return 1;
    }
    // -61 (no stream for the window) and -10 (its connection failed, the library ended it): the
    // stream no longer reaches the decoder; the window's time stays at the last block that did,
    // and the window holds and says so, for Play to send it again. Any other refusal is of the
    // block alone (an audio block, a unit with no frame start the push takes, no payload), with
    // the stream still up; -1: no stream is asked for the window at this moment.
    if (pushed == -61 || pushed == -10) {
        const QPointer<CChildFrame> self(target);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pushed, request] {
                if (self)
                    self->streamLost(pushed, request);
            },
            Qt::QueuedConnection);
    }
    return 0;
}

QList<QPair<QString, int>> CChildFrame::menuEntries(int trigger)
{
    int selected = 0;
    emit getSelectedWndCount(selected);
    QList<QPair<QString, int>> entries;
    const bool edit = m_viewMode == 0;
    if (selected < 2) {
        if (trigger != 2)
            return entries;
        if (edit) {
            entries.append({CInitLanguage::text(LANGKEY("Split window")), 0});
            entries.append({QString(), -1});
        }
        entries.append({CInitLanguage::text(LANGKEY("Remove Video")), 4});
        if (edit) {
            int cells = 0;
            emit getWndCount(cells);
            if (cells > 1)
                entries.append({CInitLanguage::text(LANGKEY("Remove Video With Screen")), 5});
            entries.append({CInitLanguage::text(LANGKEY("Remove All Video")), 6});
        }
    } else if (trigger == 1 && edit) {
        entries.append({CInitLanguage::text(LANGKEY("Merge")), 1});
    }
    return entries;
}

void CChildFrame::showContextMenu(int trigger)
{
    runMenu(menuEntries(trigger));
}

void CChildFrame::showContextMenuAfterEvent(int trigger)
{
    // What the menu offers is decided by the event (a press the screen takes next clears its
    // selection); the menu stands once the event is over. The event goes on to the screen
    // through this window, and a rebuild of the screens while the menu stands deletes both.
    const QList<QPair<QString, int>> entries = menuEntries(trigger);
    if (entries.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, entries] { runMenu(entries); }, Qt::QueuedConnection);
}

void CChildFrame::runMenu(const QList<QPair<QString, int>> &entries)
{
    if (entries.isEmpty())
        return;
    // The worker's answer to an earlier split or merge rebuilds the screen, this window with
    // it, while the menu stands: the menu goes with the window, and nothing acts on it.
    const QPointer<CChildFrame> self(this);
    const QPointer<QMenu> menu = new QMenu(this);
    for (const auto &e : entries) {
        if (e.second < 0)
            menu->addSeparator();
        else
            menu->addAction(e.first)->setData(e.second);
    }
    QAction *chosen = menu->exec(QCursor::pos());
    if (!self || !menu)
        return;
    const int action = chosen ? chosen->data().toInt() : -1;
    delete menu;
    if (action >= 0)
        runAction(action);
}

void CChildFrame::onMenuTriggered(QAction *action)
{
    if (action)
        runAction(action->data().toInt());
}

void CChildFrame::runAction(int action)
{
    switch (action) {
    case 0: {
        // Made on the heap: a rebuild of the screen while it stands deletes it with this window.
        const QPointer<CChildFrame> self(this);
        const QPointer<CSplitDialog> dialog = new CSplitDialog(this);
        const int answer = ModalSeam::exec(dialog);
        if (!self || !dialog)
            return;
        const int rows = dialog->rows();
        const int columns = dialog->columns();
        delete dialog;
        if (answer == QDialog::Accepted)
            emit splitChildFrame(this, rows, columns);
        break;
    }
    case 1:
        emit merge(this);
        break;
    case 4:
        if (isTouring())
            FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("this window is touring, can not close")));
        else
            emit removeVideo(this);
        break;
    case 5:
        emit removeScreenVideo();
        break;
    case 6:
        emit removeAllVideo();
        break;
    default:
        break;
    }
}

void CChildFrame::onMaximumClicked(bool checked)
{
    emit showModeChanged(checked, this);
}

void CChildFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (isAnyZoomed()) {
            event->accept();
            return;
        }
        showContextMenuAfterEvent(2);
    }
    event->ignore(); // on to the screen
}

void CChildFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        showContextMenuAfterEvent(1);
    event->ignore();
}

void CChildFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int cells = 0;
    emit getWndCount(cells);
    if (cells <= 1 || m_zoomedByView)
        return;
    m_zoomedByDoubleClick = !m_zoomedByDoubleClick;
    emit doubleClicked(this, m_zoomedByDoubleClick);
}

void CChildFrame::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    update();
    emit currentWndChanged(this);
    QFrame::focusInEvent(event);
}

void CChildFrame::focusOutEvent(QFocusEvent *event)
{
    m_focused = false;
    update();
    QFrame::focusOutEvent(event);
}

QColor CChildFrame::captionColor()
{
    return skinVariableColor(QStringLiteral("$mark"), QColor(255, 10, 10));
}

QList<CChildFrame::Caption> CChildFrame::captions() const
{
    QList<Caption> out;
    QFont font = this->font();
    font.setPointSize(qMax(1, width() / 16));
    font.setWeight(63);
    const QRect all = rect();
    if (m_windowId != 0) {
        const int line = QFontMetrics(font).height();
        out.append({QString::number(m_windowId), QRect(2, 0, 4 * font.pointSize(), qMax(63, line)), font, Qt::AlignLeft});
    }
    // The source's name in the cell's middle, smaller where the cell is too narrow for it and
    // broken between words where one line would need too small letters; a name that does not
    // fit even so ends in an ellipsis and shows whole as the cell's tip.
    const QString name = sourceName();
    if (!name.isEmpty()) {
        const QRect room = all.adjusted(4, 0, -4, 0);
        const auto fits = [&](const QFont &f, int flags) {
            const QRect need = QFontMetrics(f).boundingRect(room, flags, name);
            return need.width() <= room.width() && need.height() <= room.height();
        };
        const int wrapped = Qt::AlignCenter | Qt::TextWordWrap;
        QFont f = font;
        while (f.pointSize() > 6 && !fits(f, Qt::AlignCenter) && !(f.pointSize() <= 9 && fits(f, wrapped)))
            f.setPointSize(f.pointSize() - 1);
        if (fits(f, Qt::AlignCenter))
            out.append({name, room, f, Qt::AlignCenter});
        else if (fits(f, wrapped))
            out.append({name, room, f, wrapped});
        else
            out.append({QFontMetrics(f).elidedText(name, Qt::ElideRight, room.width()), room, f, Qt::AlignCenter});
    }
    if (!isTouring()) {
        if (const CDevice *device = CDeviceManager::getDevice(m_sourceDeviceId)) {
            const CChannel *channel = device->getChannel(m_channel, KindChannel);
            if (!channel)
                channel = device->getChannel(m_channel, KindDigitalChannel);
            const int line = QFontMetrics(font).height();
            if (channel && !m_secondText.isEmpty())
                out.append({m_secondText, QRect(2, height() - line, width(), line), font, Qt::AlignLeft});
        }
    }
    return out;
}

QString CChildFrame::sourceName() const
{
    if (isTouring())
        return CInitLanguage::text(LANGKEY("touring"));
    if (const CDevice *device = CDeviceManager::getDevice(m_sourceDeviceId)) {
        const CChannel *channel = device->getChannel(m_channel, KindChannel);
        if (!channel)
            channel = device->getChannel(m_channel, KindDigitalChannel);
        return channel ? QStringLiteral("%1:%2").arg(device->name(), channel->name()) : QString();
    }
    return m_displayText;
}

bool CChildFrame::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // A source name the cell cuts shows whole.
        const QString name = sourceName();
        for (const Caption &c : captions())
            if (!name.isEmpty() && c.text != name && c.text.endsWith(QChar(0x2026))) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainTip(name), this);
                return true;
            }
    }
    return QFrame::event(event);
}

void CChildFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(captionColor());
    for (const Caption &c : captions()) {
        painter.setFont(c.font);
        painter.drawText(c.rect, c.flags, c.text);
    }
    painter.setPen(m_selected ? QColor(255, 0, 0) : m_focused ? QColor(0, 255, 255) : QColor(Qt::black));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CChildFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_maxButton->move(width() - m_maxButton->width() - 2, 2);
}

void CChildFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_viewMode != 0 || !event->mimeData()->hasFormat(itemdrag::format())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CChildFrame::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_viewMode != 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CChildFrame::dropEvent(QDropEvent *event)
{
    if (m_viewMode != 0)
        return;
    if (isTouring()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Window is touring, can't change video")));
        return;
    }
    if (isAnyZoomed()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Zoom mode can not change video")));
        return;
    }
    for (const QMap<int, QVariant> &cell : itemdrag::rows(event->mimeData())) {
        const struct {
            QString id;
            int kind;
        } row{itemdrag::id(cell), itemdrag::kind(cell)};
        if (row.kind != KindSingleChannelDevice && row.kind != KindChannel && row.kind != KindDigitalChannel)
            continue;
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QString deviceId;
        CChannel *channel = nullptr;
        if (row.kind == KindSingleChannelDevice) {
            deviceId = row.id;
            channel = CDeviceManager::getChannel(CDeviceManager::getChannelId(row.id, 0));
        } else {
            deviceId = CDeviceManager::getDeviceIdOfChannel(row.id);
            channel = CDeviceManager::getChannel(row.id);
        }
        // An item the organisation cannot resolve leaves the cell as it was.
        if (!channel || deviceId.isEmpty())
            continue;
        // While no drop is on its way, what the window shows is what the decoder shows.
        const Source shownBefore = source();
        if (m_sourcesAsked == 0)
            m_beforeDrop = shownBefore;
        setChannel(deviceId, channel->number());
        bool answer = false;
        emit setMatrixChannelConfig(this, answer);
        // Not asked of the decoder: the window still shows what it showed.
        if (!answer)
            showSource(shownBefore);
    }
    setFocus();
    update();
}
