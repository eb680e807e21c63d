#include "qtvwallscene.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "devicemodelhost.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "fancymessagebox.h"
#include "itemdragrows.h"
#include "modalseam.h"
#include "skincolors.h"
#include "xmldecoderdocuments.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace {

// A box's fill by its device's state, from the skin where one is loaded: its text stands out on
// both (the plain blue and grey of a light screen do not carry a light text).
QRgb onlineFill()
{
    return skinVariableColor(QStringLiteral("$accent"), QColor(49, 135, 194)).rgb();
}
QRgb offlineFill()
{
    return skinVariableColor(QStringLiteral("$border"), QColor(127, 127, 127)).rgb();
}
const double kMinSide = 20;

} // namespace

// ---------------------------------------------------------------- EResizeFocus

EResizeFocus::EResizeFocus(int index, QGraphicsItem *parent)
    : EResizeFocus(6, index, parent)
{
}

EResizeFocus::EResizeFocus(double size, int index, QGraphicsItem *parent)
    : QGraphicsRectItem(0, 0, size, size, parent)
    , m_index(index)
    , m_size(size)
{
    setBrush(QBrush(Qt::black));
    setAcceptHoverEvents(true);
    hide();
}

Qt::CursorShape EResizeFocus::cursorShape() const
{
    switch (m_index) {
    case 0:
    case 4: return Qt::SizeVerCursor;
    case 2:
    case 6: return Qt::SizeHorCursor;
    case 1:
    case 5: return Qt::SizeBDiagCursor;
    default: return Qt::SizeFDiagCursor; // 3 and 7
    }
}

void EResizeFocus::updatePosition()
{
    if (!parentItem())
        return;
    const QRectF r = parentItem()->boundingRect();
    const double w = r.width(), h = r.height(), s = m_size;
    const double middleX = w / 2 - s / 2 - 1, middleY = h / 2 - s / 2 - 1;
    const double left = s + 1, top = s + 1, right = w - 2 * s - 1, bottom = h - 2 * s - 1;
    static const int place[8][2] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
    const double xs[3] = {left, middleX, right};
    const double ys[3] = {top, middleY, bottom};
    setPos(xs[place[m_index][0]], ys[place[m_index][1]]);
}

void EResizeFocus::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(cursorShape());
    QGraphicsRectItem::hoverEnterEvent(event);
}

void EResizeFocus::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsRectItem::hoverLeaveEvent(event);
}

// ---------------------------------------------------------------- CDecoderItem

namespace {

const qreal kLeastPointSize = 6;

QFont fittedFont(QFont font, const QRectF &room, const QString &text)
{
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    for (qreal size = QFontInfo(font).pointSizeF(); size > kLeastPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        const QRectF need = QFontMetricsF(font).boundingRect(room, flags, text);
        if (need.width() <= room.width() && need.height() <= room.height())
            return font;
    }
    font.setPointSizeF(kLeastPointSize);
    return font;
}

} // namespace

CDecoderItem::CDecoderItem(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    init();
}

CDecoderItem::CDecoderItem(const QString &title, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , m_title(title)
{
    init();
}

void CDecoderItem::init()
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
    m_statusColor = offlineFill();
    setToolTip(plainTip(m_title));
    for (int index : {0, 1, 7, 4, 3, 5, 2, 6})
        m_handles.append(new EResizeFocus(m_margin, index, this));
}

QStringList CDecoderItem::mimeTypes() const
{
    return {itemdrag::format()};
}

QRectF CDecoderItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

QPainterPath CDecoderItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CDecoderItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setPen(QPen(skinVariableColor(QStringLiteral("#Text"), Qt::white)));
    const QRect box{int(m_margin), int(m_margin), int(m_width - 2 * m_margin), int(m_height - 2 * m_margin)};
    painter->fillRect(box, QColor(m_statusColor));
    painter->drawRect(box);
    const QRectF room = titleRect();
    painter->setFont(titleFont(painter->font()));
    painter->setClipRect(room);
    painter->drawText(room, Qt::AlignCenter | Qt::TextWordWrap, shownTitle(painter->font()));
    painter->setClipping(false);
    const bool show = isSelected() && m_editable;
    for (EResizeFocus *h : qAsConst(m_handles)) {
        h->updatePosition();
        h->setVisible(show);
    }
    painter->restore();
}

QRectF CDecoderItem::titleRect() const
{
    return QRectF(int(m_margin), int(m_margin), int(m_width - 2 * m_margin), int(m_height - 2 * m_margin))
        .adjusted(2, 2, -2, -2);
}

// The title stays inside the box: wrapped at word boundaries, in a smaller font where the box is
// too small for the painter's own, and cut at the box's edge only below the least.
QFont CDecoderItem::titleFont(const QFont &base) const
{
    return fittedFont(base, titleRect(), m_title);
}

QString CDecoderItem::shownTitle(const QFont &base) const
{
    // Below the least font the title is cut where it fits and ends in an ellipsis; the box's
    // tip gives it whole.
    const QRectF room = titleRect();
    const QFontMetricsF metrics(titleFont(base));
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    auto fits = [&](const QString &text) {
        const QRectF need = metrics.boundingRect(room, flags, text);
        return need.width() <= room.width() && need.height() <= room.height();
    };
    if (fits(m_title))
        return m_title;
    QString cut = m_title;
    while (!cut.isEmpty() && !fits(cut.trimmed() + QChar(0x2026)))
        cut.chop(1);
    return cut.trimmed() + QChar(0x2026);
}

bool CDecoderItem::isListedHere(const QString &id)
{
    return CDeviceManager::getDevice(id) || CMatrixSdkConnect::instance()->HasDevice(id);
}

namespace {

// The words for a device neither the organisation nor this workstation's list holds.
QString notListedWords(const QString &name)
{
    // A server that gives a department's devices when it is expanded may hold the decoder in one
    // not loaded yet: not told missing then. Else another workstation's device: its id here names
    // none.
    const CDeviceModelHost *host = CDeviceManager::host();
    const char *key = host && !host->isOldServer() ? LANGKEY("TvWall.Device not loaded")
                                                   : LANGKEY("TvWall.Device not in this list");
    return CInitLanguage::text(key).replace(QLatin1String("%1"), name);
}

// Addresses as the device list holds them: a domain's case and blanks around it do not count.
bool sameAddress(const QString &a, const QString &b)
{
    return CMatrixDevice::SameIp(a, b);
}

// Whether a report about the device of the id (its state, its title) is the box's: the device it
// finds here, or, finding none, the id of an entry without an address (an organisation device in
// a department not loaded yet, of which the server reports the state).
bool reportsTo(const CDecoderItem &box, const QString &id)
{
    const QString here = box.deviceHere();
    return here.isEmpty() ? box.window() && box.window()->devIP.trimmed().isEmpty() && box.window()->devID == id
                          : here == id;
}

// Whether two entries name one decoder: one id, placed with one address (or both without).
bool sameDecoder(const PreProgramWnd &a, const PreProgramWnd &b)
{
    return a.devID == b.devID && a.devIP.trimmed().compare(b.devIP.trimmed(), Qt::CaseInsensitive) == 0;
}

// An entry whose device is not found here, by its id and the address it was placed with.
QString missingName(const PreProgramWnd &entry)
{
    const QString address = entry.devIP.trimmed();
    return address.isEmpty() ? entry.devID : QStringLiteral("%1 (%2)").arg(entry.devID, address);
}

} // namespace

QString CDecoderItem::titleFor(const QString &id)
{
    bool found = false;
    const QString name = CDeviceManager::getDeviceName(id, &found);
    if (found)
        return name;
    if (CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(id))
        return d->GetTitle();
    return notListedWords(id);
}

QString CDecoderItem::deviceHere(const PreProgramWnd &entry, const QString &leaving)
{
    const QString &id = entry.devID;
    if (entry.devIP.trimmed().isEmpty())
        return id != leaving && isListedHere(id) ? id : QString();
    const QMap<QString, CMatrixDevice *> devices = CMatrixSdkConnect::instance()->GetDeviceMap();
    const CMatrixDevice *named = id != leaving ? devices.value(id) : nullptr;
    if (named && sameAddress(named->GetIp(), entry.devIP))
        return id;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (it.key() != leaving && it.value() && sameAddress(it.value()->GetIp(), entry.devIP))
            return it.key();
    // Its id's device had the address before the operator gave it another here: the box still
    // names it (a device at that address now is the one named, above).
    if (named && named->HadIp(entry.devIP))
        return id;
    return QString();
}

bool CDecoderItem::takeCurrentAddress(PreProgramWnd &entry)
{
    // Found by its current address (under this id or another) it carries that one already.
    if (entry.devIP.trimmed().isEmpty() || deviceHere(entry) != entry.devID)
        return false;
    const CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(entry.devID);
    if (!device || sameAddress(device->GetIp(), entry.devIP))
        return false;
    entry.devIP = device->GetIp();
    return true;
}

QString CDecoderItem::titleFor(const PreProgramWnd &entry, const QString &leaving)
{
    const QString here = deviceHere(entry, leaving);
    return here.isEmpty() ? notListedWords(missingName(entry)) : titleFor(here);
}

QString CDecoderItem::nameFor(const PreProgramWnd &entry)
{
    const QString here = deviceHere(entry);
    return here.isEmpty() ? missingName(entry) : titleFor(here);
}

void CDecoderItem::setWindow(PreProgramWnd *window)
{
    if (!window)
        return;
    m_window = window;
    m_title = titleFor(*window);
    setToolTip(plainTip(m_title));
    m_statusColor = CDeviceManager::getDeviceStatus(deviceHere(*window)) == 1 ? onlineFill() : offlineFill();
    prepareGeometryChange();
    m_width = window->rect.width();
    m_height = window->rect.height();
    setPos(window->rect.topLeft());
}

void CDecoderItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QGraphicsWidget::contextMenuEvent(event);
}

QVariant CDecoderItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    return QGraphicsWidget::itemChange(change, value);
}

void CDecoderItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    // A device this workstation does not list takes the drop, which the scene refuses with that
    // word.
    event->setAccepted(m_editable || (m_window && deviceHere(*m_window).isEmpty()));
}

void CDecoderItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    for (const QMap<int, QVariant> &row : itemdrag::rows(event->mimeData())) {
        const int kind = itemdrag::kind(row);
        if (kind != 3 && kind != 4 && kind != 5) {
            event->ignore();
            return;
        }
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void CDecoderItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(m_editable ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CDecoderItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::DragLinkCursor);
}

void CDecoderItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_editable || event->button() != Qt::LeftButton)
        return;
    m_pressedHandle = nullptr;
    QGraphicsItem *top = scene() ? scene()->itemAt(event->scenePos(), QTransform()) : nullptr;
    if (top && top->type() == EResizeFocus::Type && top->parentItem() == this) {
        m_pressedHandle = static_cast<EResizeFocus *>(top);
        m_mode = 1;
    } else {
        m_mode = 0;
    }
    m_lastPos = event->scenePos();
    delete m_outline;
    m_outline = new QGraphicsRectItem(m_margin, m_margin, m_width - 2 * m_margin, m_height - 2 * m_margin, this);
    m_outline->setPen(QPen(Qt::white, 1, Qt::DotLine));
    if (m_mode == 0)
        QGraphicsWidget::mousePressEvent(event);
}

bool CDecoderItem::outlineCollides() const
{
    for (QGraphicsItem *other : m_outline->collidingItems())
        if (other != this && other->type() == Type)
            return true;
    return false;
}

void CDecoderItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_editable || !m_outline || !(event->buttons() & Qt::LeftButton))
        return;
    const QRectF before = m_outline->rect();
    if (m_mode == 1 && m_pressedHandle) {
        double x = m_margin, y = m_margin, w = m_width - 2 * m_margin, h = m_height - 2 * m_margin;
        const QPointF d = event->scenePos() - m_lastPos;
        const double dx = d.x(), dy = d.y();
        switch (m_pressedHandle->index()) {
        case 0: y += dy; h -= dy; break;
        case 1: y += dy; w += dx; h -= dy; break;
        case 2: w += dx; break;
        case 3: w += dx; h += dy; break;
        case 4: h += dy; break;
        case 5: x += dx; w -= dx; h += dy; break;
        case 6: x += dx; w -= dx; break;
        case 7: x += dx; y += dy; w -= dx; h -= dy; break;
        }
        if (w < kMinSide || h < kMinSide) {
            event->ignore();
            return;
        }
        m_outline->setRect(x, y, w, h);
    } else {
        m_outline->setRect(before.translated(event->scenePos() - m_lastPos));
        m_lastPos = event->scenePos();
    }
    if (outlineCollides())
        m_outline->setRect(before);
}

void CDecoderItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (m_window)
            emit rightClicked(this);
        return;
    }
    if (!m_editable || event->button() != Qt::LeftButton || !m_outline)
        return;
    QRect noted;
    if (m_mode == 1)
        noted = sceneBoundingRect().toRect();
    const QRectF r = m_outline->rect();
    prepareGeometryChange();
    m_width = r.width() + 2 * m_margin;
    m_height = r.height() + 2 * m_margin;
    setPos(mapToScene(QPointF(r.left() - m_margin, r.top() - m_margin)));
    delete m_outline;
    m_outline = nullptr;
    if (m_mode == 1 && scene())
        scene()->update(noted);
    if (m_window)
        m_window->rect = QRect(int(pos().x()), int(pos().y()), int(m_width), int(m_height));
}

void CDecoderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWidget::mouseDoubleClickEvent(event);
    if (m_window)
        emit doubleClicked(this);
}

// ---------------------------------------------------------------- QTVWallScene

QTVWallScene::QTVWallScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setBackgroundBrush(QBrush(Qt::black));
    connect(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::deviceListFollowed, this, &QTVWallScene::refreshTitles);
    // A box whose decoder this list did not hold finds it once it is added (by hand, or found
    // on the LAN under an id of this list's own).
    connect(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::deviceAdded, this, &QTVWallScene::refreshTitles);
}

void QTVWallScene::refreshTitles()
{
    for (CDecoderItem *box : qAsConst(m_items)) {
        if (!box->window())
            continue;
        box->setTitle(CDecoderItem::titleFor(*box->window()));
        if (box->deviceHere().isEmpty())
            box->setStatusColor(offlineFill());
    }
    update();
}

QStringList QTVWallScene::mimeTypes() const
{
    return {itemdrag::format()};
}

void QTVWallScene::setEditable(bool editable)
{
    m_editable = editable;
    for (CDecoderItem *box : qAsConst(m_items))
        box->setEditable(editable);
}

void QTVWallScene::addBox(CDecoderItem *box)
{
    addItem(box);
    connect(box, &CDecoderItem::doubleClicked, this, &QTVWallScene::doubleClicked);
    connect(box, &CDecoderItem::rightClicked, this, &QTVWallScene::rightClicked);
    m_items.append(box);
}

CDecoderItem *QTVWallScene::box(const QString &id) const
{
    for (CDecoderItem *box : m_items)
        if (box->window() && box->window()->devID == id)
            return box;
    return nullptr;
}

void QTVWallScene::loadProgram(DecoderPreProgram *program)
{
    if (!program)
        return;
    clear();
    m_program = program;
    // A box of a device this workstation's list does not hold: another program on the folder
    // may have stored it in the list file since it was read (followed with no box shown yet).
    for (const PreProgramWnd *w : qAsConst(program->windows))
        if (w && CDecoderItem::deviceHere(*w).isEmpty()) {
            CMatrixSdkConnect::instance()->FollowDeviceList();
            break;
        }
    for (PreProgramWnd *w : qAsConst(program->windows)) {
        // A second entry of a decoder already shown (its id and address) gets no box of its
        // own: the removal takes it out with the first. Entries of one id placed with other
        // addresses name other workstations' decoders, each with its box.
        if (!w)
            continue;
        bool shown = false;
        for (const CDecoderItem *box : qAsConst(m_items))
            shown = shown || sameDecoder(*box->window(), *w);
        if (shown)
            continue;
        auto *box = new CDecoderItem;
        box->setWindow(w);
        addBox(box);
    }
}

bool QTVWallScene::removeDecoder(CDecoderItem *box)
{
    if (!box || !m_items.contains(box))
        return false;
    m_items.removeOne(box);
    PreProgramWnd named;
    if (box->window()) {
        named.devID = box->window()->devID;
        named.devIP = box->window()->devIP;
    }
    removeItem(box);
    delete box;
    if (m_program) {
        for (int i = m_program->windows.size() - 1; i >= 0; --i) {
            PreProgramWnd *w = m_program->windows.at(i);
            if (w && sameDecoder(*w, named)) {
                m_program->windows.removeAt(i);
                delete w;
            }
        }
    }
    return true;
}

void QTVWallScene::clear()
{
    m_program = nullptr; // its owner may delete it next; loadProgram sets the next one
    const QList<CDecoderItem *> boxes = m_items;
    m_items.clear();
    for (CDecoderItem *box : boxes) {
        removeItem(box);
        delete box;
    }
}

void QTVWallScene::onDecoderStatusChanged(QString decId, int nstatus)
{
    for (CDecoderItem *box : qAsConst(m_items))
        if (reportsTo(*box, decId))
            box->setStatusColor(nstatus != 0 ? onlineFill() : offlineFill());
    update();
}

void QTVWallScene::onTitleChanged(QString id, QString title)
{
    // Told after the device list's edit, which may have given the device another address: every
    // box finds its device again.
    refreshTitles();
    for (CDecoderItem *box : qAsConst(m_items))
        if (reportsTo(*box, id))
            box->setTitle(title);
    update();
}

void QTVWallScene::onMatrixDeviceRemoved(QString id)
{
    // Removing a device from this workstation's list changes no scheme: another workstation's
    // box of it still names it, and the operator takes it out of a scheme in edit mode.
    for (CDecoderItem *box : qAsConst(m_items)) {
        if (!box->window() || (box->deviceHere() != id && box->window()->devID != id))
            continue;
        box->setTitle(CDecoderItem::titleFor(*box->window(), id));
        if (CDecoderItem::deviceHere(*box->window(), id).isEmpty())
            box->setStatusColor(offlineFill());
    }
    update();
}

bool QTVWallScene::freePlace(QRect &place) const
{
    const QRectF bounds = sceneRect();
    QRectF r(place);
    // A row that runs out starts again lower, from the drop point or as far right as fits.
    const qreal left = qMax(bounds.left(), qMin(r.left(), bounds.right() - r.width()));
    const qreal lowest = qMax(bounds.bottom(), r.top());
    // Bounded: each turn passes a box or steps lower.
    for (int turn = 0; turn < 100000 && r.top() <= lowest; ++turn) {
        const CDecoderItem *blocking = nullptr;
        for (const CDecoderItem *box : m_items)
            if (box->sceneBoundingRect().intersects(r)) {
                blocking = box;
                break;
            }
        if (!blocking) {
            place.moveTo(int(r.left()), int(r.top()));
            return true;
        }
        r.moveLeft(std::ceil(blocking->sceneBoundingRect().right()));
        if (r.right() > bounds.right()) {
            r.moveLeft(left);
            r.moveTop(r.top() + 10);
        }
    }
    return false;
}

void QTVWallScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    QGraphicsScene::dragEnterEvent(event);
    if (!event->mimeData() || !event->mimeData()->hasFormat(itemdrag::format()))
        return;
    const QList<QMap<int, QVariant>> rows = itemdrag::rows(event->mimeData());
    m_dragAccepted = !rows.isEmpty() && itemdrag::kind(rows.last()) == 2;
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void QTVWallScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    if (m_dragAccepted)
        event->accept();
    else
        QGraphicsScene::dragMoveEvent(event);
}

void QTVWallScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    // Channels dropped on the box of a device this workstation does not list: refused with that
    // word, in edit mode or not.
    const QList<QMap<int, QVariant>> dropped = event->mimeData() ? itemdrag::rows(event->mimeData())
                                                                 : QList<QMap<int, QVariant>>();
    if (!dropped.isEmpty() && itemdrag::kind(dropped.first()) != 2) {
        for (QGraphicsItem *under : items(event->scenePos())) {
            if (under->type() != CDecoderItem::Type)
                continue;
            auto *box = static_cast<CDecoderItem *>(under);
            if (box->window() && box->deviceHere().isEmpty()) {
                FancyMessageBox::showMessage(CDecoderItem::titleFor(*box->window()));
                event->setDropAction(Qt::IgnoreAction);
                event->ignore();
                return;
            }
            break;
        }
    }
    if (!m_editable) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("PleaseClickEditAttempt")),
                              QMessageBox::Ok);
        return;
    }
    if (!m_program)
        return;
    if (!event->mimeData() || !event->mimeData()->hasFormat(itemdrag::format()))
        return;
    const QPointF at = event->scenePos();
    for (const QMap<int, QVariant> &row : itemdrag::rows(event->mimeData())) {
        if (itemdrag::kind(row) != 2)
            break;
        const QString id = itemdrag::id(row);
        // A box that finds it here (by its id, or by its address under another workstation's
        // id). A box of its id that names another workstation's decoder (another address) is
        // no place of it.
        bool placed = false;
        for (const CDecoderItem *box : qAsConst(m_items))
            placed = placed || box->deviceHere() == id;
        if (placed) {
            FancyMessageBox::showMessage(CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Device already in the scheme"))));
            event->ignore();
            return;
        }
        // Boxes may not overlap, dropped ones no more than moved ones: a box dropped on another,
        // or several dropped at once, go to the first free place beside it.
        QRect place(int(at.x()), int(at.y()), 100, 80);
        if (!freePlace(place)) {
            FancyMessageBox::showMessage(CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.No room on the scene"))));
            event->ignore();
            return;
        }
        auto *box = new CDecoderItem(CClient::instance()->getDeviceName(id));
        auto *entry = new PreProgramWnd;
        entry->devID = id;
        entry->rect = place;
        // A decoder of this workstation's list: its id is this list's own, its address is the
        // decoder's wherever it is listed.
        if (!CDeviceManager::getDevice(id))
            if (const CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(id))
                entry->devIP = device->GetIp();
        m_program->windows.append(entry);
        box->setWindow(entry);
        box->setEditable(true);
        addBox(box);
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    QGraphicsScene::dropEvent(event);
}
