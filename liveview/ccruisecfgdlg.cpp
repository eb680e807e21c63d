/*
 * Edits a camera's PTZ cruises. The left list holds one row per cruise of the shared cruise
 * document, followed by a last row that a double-click turns into a new cruise. The right table
 * shows the current cruise's pre-points as preset code and stay in seconds. Rows keep the address
 * of their CruiseItem or CruisePrePoint in item data, so each edit reaches the document object
 * directly. Removals ask the camera first, and an added point is taken back out of the document
 * when the camera refuses it. The editor belongs to the camera it was opened on: a reset of the
 * lists rebuilds the rows, but only from lists fetched for that camera.
 */
#include "ccruisecfgdlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cclient.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "clistwidget.h"
#include "cplaywndinfo.h"
#include "ctitlebar.h"
#include "currentrowfollower.h"
#include "liveviewhelpers.h"
#include "skincolors.h"
#include "skinlook.h"
#include "textroom.h"
#include "xmlcruiseconfig.h"

namespace {
// The least and greatest stay in seconds the stay box takes; addPrePoint also raises a typed stay
// below the least to it.
constexpr int kMinStay = 5;
constexpr int kMaxStay = 999;

// Reads back a pointer stored by address(); an item without the data reads 0 and gives nullptr,
// which is how the add row is told apart from cruise rows. The object must still be in the
// document, so the rows are rebuilt whenever the lists reset.
template <typename T>
T *fromAddress(const QVariant &v)
{
    return reinterpret_cast<T *>(quintptr(v.toULongLong()));
}

// Stores a pointer as an unsigned 64-bit number, wide enough for quintptr on every platform Qt
// supports.
QVariant address(const void *p)
{
    return QVariant::fromValue<qulonglong>(quintptr(p));
}

} // namespace

// Without given lists the client's live lists are used; the dialog never owns them, and m_config
// points into them.
CCruiseCfgDlg::CCruiseCfgDlg(void *hWnd, QWidget *parent, CPtzLists *lists)
    : QDialog(parent)
    , m_lists(lists ? lists : CClient::instance()->liveLists())
    , m_hWnd(hWnd)
{
    setupUi();
    // The move buttons stay hidden, though their clicks are connected below.
    m_btnMoveUp->hide();
    m_btnMoveDown->hide();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint);

    m_title = new CDialogTitle(this);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setFixedHeight(25);
    m_title->hideMaxButton();
    m_title->setBackgroundColor(textColor());
    m_title->setTitle(CInitLanguage::text(LANGKEY("PTZ.Cruise Set")));
    // The title bar goes above the form's content.
    m_mainLayout->removeWidget(widget);
    m_mainLayout->addWidget(m_title);
    m_mainLayout->addWidget(widget);

    m_config = &m_lists->cruiseDocument;
    m_current = nullptr;
    // The camera is fixed here from the play window's record; it stays empty when the window has
    // none, and reloadConfig then adopts the lists' camera.
    m_camera = channelId();
    // Lists last fetched for another camera say nothing of this one's cruises: fetched for it.
    if (!m_camera.isEmpty() && m_lists->cruiseCameraId != m_camera)
        CClient::instance()->readCruises(m_lists, m_camera);
    // Taken after the fetch so that m_unread reflects this camera's result, or 0 when the lists
    // are still another camera's.
    takeFetchResult();
    // The combo shows the lists' preset model itself, so its index follows that model's rows.
    comboBox->setModel(&m_lists->presets);
    keepRowColours(comboBox); // the camera's presets stand out

    // Cruise rows are added before the hint row, which keeps the hint row last, as newCruise and
    // reloadConfig expect.
    initConfig();
    // The lists are fetched again whenever a stream of the camera opens again: the rows then
    // name cruises of the old document.
    connect(&m_lists->cruises, &QAbstractItemModel::modelReset, this, &CCruiseCfgDlg::reloadConfig);
    QTreeWidgetItem *add = m_cruiseList->addItem(CInitLanguage::text(LANGKEY("Tour.Double clicked to add a new item")));
    // AddRowRole marks the hint row; newCruise acts only on it, and removeCruise ignores it.
    add->setData(0, AddRowRole, 1);
    add->setForeground(0, Qt::gray);
    // The list as wide as its hint row at least (180 px cut it in English), with room for a
    // scroll bar; the box, and the dialog, grow with it.
    QStyleOptionViewItem row;
    row.initFrom(m_cruiseList);
    row.font = m_cruiseList->font();
    const int hintWidth = m_cruiseList->itemDelegate()->sizeHint(row, m_cruiseList->indexFromItem(add)).width();
    // Column 1's section size stands for the close button's column of the list's rows.
    m_cruiseList->setMinimumWidth(hintWidth + m_cruiseList->header()->sectionSize(1)
                                  + 2 * m_cruiseList->frameWidth()
                                  + m_cruiseList->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    cruises->setMaximumWidth(qMax(cruises->maximumWidth(), cruises->minimumSizeHint().width()));

    m_prePointList->setHorizontalHeaderLabels({CInitLanguage::text(LANGKEY("PTZ.Prepoint")), CInitLanguage::text(LANGKEY("PTZ.StayTime(s)")), QString()});
    // Each column as wide as its header's text at least.
    for (int c = 0; c < 2; ++c)
        m_prePointList->setColumnWidth(c, qMax(m_prePointList->columnWidth(c),
                                               m_prePointList->horizontalHeader()->sectionSizeHint(c)));
    label->setText(CInitLanguage::text(LANGKEY("PTZ.Prepoint")));
    label_2->setText(CInitLanguage::text(LANGKEY("PTZ.StayTime(s)")));

    connect(m_cruiseList, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(newCruise(QModelIndex)));
    connect(m_cruiseList, SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), this,
            SLOT(updateCurrent(QModelIndex)));
    connect(m_cruiseList, SIGNAL(closed(QModelIndex)), this, SLOT(removeCruise(QModelIndex)));
    connect(m_btnAdd, SIGNAL(clicked()), this, SLOT(addPrePoint()));
    connect(m_btnDel, SIGNAL(clicked()), this, SLOT(removePrePoint()));
    // A double-click on Delete could otherwise remove two points.
    DoubleClickGuard::install(m_btnDel);
    // Each Add gives the camera a pre-point: a double-click gives one.
    DoubleClickGuard::install(m_btnAdd);
    connect(m_btnMoveUp, SIGNAL(clicked()), this, SLOT(moveUpPoint()));
    connect(m_btnMoveDown, SIGNAL(clicked()), this, SLOT(moveDownPoint()));
}

void CCruiseCfgDlg::setupUi()
{
    setObjectName(QStringLiteral("CCruiseCfgDlg"));
    resize(510, 298);
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(1, 1, 1, 1);

    widget = new QFrame(this);
    widget->setObjectName(QStringLiteral("widget"));
    gridLayout_2 = new QGridLayout(widget);
    gridLayout_2->setSpacing(6);
    const int top = gridLayout_2->contentsMargins().top();
    gridLayout_2->setContentsMargins(6, top, 6, 6);

    cruises = new QGroupBox(widget);
    cruises->setObjectName(QStringLiteral("cruises"));
    cruises->setMaximumWidth(180);
    cruises->setTitle(QCoreApplication::translate("CCruiseCfgDlg", "巡航点"));
    horizontalLayout_2 = new QHBoxLayout(cruises);
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(6, 9, 6, 6);
    m_cruiseList = new CListWidget(cruises);
    m_cruiseList->setObjectName(QStringLiteral("m_cruiseList"));
    m_cruiseList->setHeaderHidden(true);
    m_cruiseList->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_2->addWidget(m_cruiseList);
    gridLayout_2->addWidget(cruises, 0, 0);

    prePoints = new QGroupBox(widget);
    prePoints->setObjectName(QStringLiteral("prePoints"));
    prePoints->setEnabled(false);
    gridLayout = new QGridLayout(prePoints);
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    label = new QLabel(prePoints);
    comboBox = new QComboBox(prePoints);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    m_btnAdd = new QToolButton(prePoints);
    m_btnAdd->setObjectName(QStringLiteral("m_btnAdd"));
    m_btnAdd->setText(QCoreApplication::translate("CCruiseCfgDlg", "添加"));
    m_btnAdd->setFixedWidth(45);
    m_btnAdd->setFocusPolicy(Qt::NoFocus);
    m_btnDel = new QToolButton(prePoints);
    m_btnDel->setObjectName(QStringLiteral("m_btnDel"));
    m_btnDel->setText(QCoreApplication::translate("CCruiseCfgDlg", "删除"));
    m_btnDel->setFixedWidth(45);
    m_btnDel->setFocusPolicy(Qt::NoFocus);
    label_2 = new QLabel(prePoints);
    m_leStayTime = new QSpinBox(prePoints);
    m_leStayTime->setObjectName(QStringLiteral("m_leStayTime"));
    m_leStayTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_leStayTime->setRange(kMinStay, kMaxStay);
    m_leStayTime->setSingleStep(1);
    m_leStayTime->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_btnMoveUp = new QToolButton(prePoints);
    m_btnMoveUp->setFixedWidth(45);
    m_btnMoveDown = new QToolButton(prePoints);
    m_btnMoveDown->setFixedWidth(45);
    m_prePointList = new QTableWidget(prePoints);
    m_prePointList->setObjectName(QStringLiteral("m_prePointList"));
    m_prePointList->setColumnCount(3);
    m_prePointList->horizontalHeader()->setStretchLastSection(true);
    m_prePointList->horizontalHeader()->setHighlightSections(false);
    m_prePointList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_prePointList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_prePointList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_prePointList->setFocusPolicy(Qt::NoFocus);
    m_prePointList->verticalHeader()->setVisible(false);
    m_prePointList->verticalHeader()->setDefaultSectionSize(22);
    // Delete and the moves act on the current row: it is the highlighted one.
    new CurrentRowFollower(m_prePointList);
    gridLayout->addWidget(label, 0, 0);
    gridLayout->addWidget(comboBox, 0, 1);
    gridLayout->addWidget(m_btnAdd, 0, 2);
    gridLayout->addWidget(m_btnDel, 0, 4);
    gridLayout->addWidget(label_2, 1, 0);
    gridLayout->addWidget(m_leStayTime, 1, 1);
    gridLayout->addWidget(m_btnMoveUp, 1, 2);
    gridLayout->addWidget(m_btnMoveDown, 1, 4);
    gridLayout->addWidget(m_prePointList, 2, 0, 1, 5);
    gridLayout_2->addWidget(prePoints, 0, 1);
    m_mainLayout->addWidget(widget);
}

bool CCruiseCfgDlg::hasRecord() const
{
    return m_hWnd && CGlobalRegistry::instance()->getPlayWndInfo(m_hWnd);
}

QString CCruiseCfgDlg::channelId() const
{
    CPlayWndInfo *info = m_hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(m_hWnd) : nullptr;
    return info ? info->m_strChannelId : QString();
}

QString CCruiseCfgDlg::cameraId() const
{
    const QString shown = channelId();
    return shown == m_camera ? shown : QString();
}

void CCruiseCfgDlg::takeFetchResult()
{
    // A negative result means the fetch for this camera failed; lists of another camera give 0, so
    // no failure is reported for them.
    m_unread = m_lists->cruiseCameraId == m_camera ? m_lists->cruiseFetchResult : 0;
}

void CCruiseCfgDlg::tellListNotRead()
{
    CErrorMessager::instance()->showMessageBox(
        "System.Prompt",
        QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Cruise list not read"))).arg(m_unread), 1);
}

void CCruiseCfgDlg::initConfig()
{
    if (!m_config)
        return;
    // The document walks its cruises with an internal cursor (FirstCruise, then NextCruise until
    // null), so no other walk of it may run inside this loop. Cruise ids start at 0 and are shown
    // from 1.
    for (CruiseItem *c = m_config->FirstCruise(); c; c = m_config->NextCruise()) {
        QTreeWidgetItem *item = m_cruiseList->addItem(QString::number(c->GetId() + 1));
        item->setData(0, AddressRole, address(c));
        item->setData(0, CruiseIdRole, c->GetId());
    }
}

void CCruiseCfgDlg::reloadConfig()
{
    // The table is cleared first because its rows point at pre-points of the document that was
    // replaced.
    m_prePointList->setRowCount(0);
    // Every row but the add row, which stays last.
    while (m_cruiseList->topLevelItemCount() > 1)
        delete m_cruiseList->takeTopLevelItem(0);
    // The editor is its camera's: lists fetched for another one (a tour put it in the window)
    // are not shown as its cruises, and changes wait until its camera is back.
    if (m_camera.isEmpty())
        m_camera = m_lists->cruiseCameraId;
    const bool ours = m_lists->cruiseCameraId == m_camera;
    int row = 0;
    // When the lists are not this camera's, the loop starts with nullptr and adds nothing, leaving
    // only the hint row.
    for (CruiseItem *c = m_config && ours ? m_config->FirstCruise() : nullptr; c; c = m_config->NextCruise()) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, QString::number(c->GetId() + 1));
        item->setData(0, AddressRole, address(c));
        item->setData(0, CruiseIdRole, c->GetId());
        m_cruiseList->insertTopLevelItem(row++, item);
    }
    // The old current cruise belonged to the replaced document; the pre-point box stays disabled
    // until a row is chosen again.
    m_current = nullptr;
    prePoints->setEnabled(false);
    takeFetchResult();
    // Told only while visible: a hidden dialog reports the failure from showEvent when it is
    // shown.
    if (m_unread < 0 && isVisible())
        tellListNotRead();
}

void CCruiseCfgDlg::newCruise(QModelIndex index)
{
    // Only a double-click on the hint row, in any column, makes a cruise.
    if (!hasRecord() || !m_config || index.sibling(index.row(), 0).data(AddRowRole).toInt() == 0)
        return;
    // Not knowing the camera's cruises, a new one could take the number of one it holds.
    if (m_unread < 0)
        return tellListNotRead();
    // The lists are another camera's (its own is not in the window now): nothing is made there.
    if (m_lists->cruiseCameraId != m_camera) {
        CErrorMessager::instance()->showMessageBox("System.Prompt", LANGKEY("Tip.Cruise camera gone"), 1);
        return;
    }
    // The lowest free id is taken: with ids 0, 1 and 3 held, id is 2, shown as "3".
    int id = 0;
    while (m_config->HasCruise(id))
        ++id;
    CruiseItem *cruise = m_config->AddCruise(id, QString::number(id + 1).toLocal8Bit().constData());
    if (!cruise)
        return;
    auto *item = new QTreeWidgetItem;
    item->setText(0, QString::number(id + 1));
    item->setData(0, CruiseIdRole, id);
    item->setData(0, AddressRole, address(cruise));
    // The new row goes just above the hint row; qMax keeps the row at 0 should the list be empty.
    const int addRow = m_cruiseList->topLevelItemCount() - 1;
    m_cruiseList->insertTopLevelItem(qMax(0, addRow), item);
    m_cruiseList->setCurrentRow(qMax(0, addRow));
}

void CCruiseCfgDlg::removeCruise(QModelIndex index)
{
    if (!hasRecord() || !m_config || !index.isValid())
        return;
    const QModelIndex first = index.sibling(index.row(), 0);
    if (first.data(AddRowRole).toInt() != 0)
        return;
    // The hint row has no address and returns here.
    CruiseItem *cruise = fromAddress<CruiseItem>(first.data(AddressRole));
    if (!cruise)
        return;
    const int id = cruise->GetId();
    // What the camera refuses stays in the editor, as it stays on the camera.
    if (CClient::instance()->ptzCommand(cameraId(), 21, id, 0, 0) < 0)
        return;
    // Cleared before RemoveCruise so that m_current never points at a cruise the document has let
    // go.
    if (m_current == cruise)
        m_current = nullptr;
    m_config->RemoveCruise(id);
    m_cruiseList->removeRow(first);
}

void CCruiseCfgDlg::updateCurrent(QModelIndex index)
{
    m_prePointList->setRowCount(0);
    // The hint row gives nullptr, which disables the pre-point box.
    m_current = index.isValid() ? fromAddress<CruiseItem>(index.sibling(index.row(), 0).data(AddressRole))
                                : nullptr;
    if (!m_current) {
        prePoints->setEnabled(false);
        return;
    }
    // Walks the cruise's points with its own cursor, in the cruise's order, so table rows match
    // that order.
    for (CruisePrePoint *p = m_current->FirstPrePoint(); p; p = m_current->NextPrePoint())
        appendPointRow(p->GetCode(), p->GetStay(), p);
    prePoints->setEnabled(true);
}

void CCruiseCfgDlg::appendPointRow(int code, int stay, void *point)
{
    const int row = m_prePointList->rowCount();
    m_prePointList->insertRow(row);
    auto *codeItem = new QTableWidgetItem(QString::number(code));
    // Only column 0 carries the point's address; swapWith and removePrePoint read it from there.
    codeItem->setData(AddressRole, address(point));
    m_prePointList->setItem(row, 0, codeItem);
    m_prePointList->setItem(row, 1, new QTableWidgetItem(QString::number(stay)));
}

void CCruiseCfgDlg::addPrePoint()
{
    if (!hasRecord() || !m_current)
        return;
    // Presets are numbered from 1 in the combo's row order; an empty combo (index -1) gives preset
    // 0.
    const int preset = comboBox->currentIndex() + 1;
    // An empty or partly typed field reads below the least stay.
    int stay = m_leStayTime->text().toInt();
    if (stay < kMinStay)
        stay = kMinStay;
    // The point goes into the document first so that its id is known, and it is removed again if
    // the camera refuses it.
    CruisePrePoint *point = m_current->AddPrePoint(preset, stay);
    if (!point)
        return;
    // A point the camera refuses is not shown as added.
    if (CClient::instance()->ptzCommand(cameraId(), 19, m_current->GetId(), preset, stay) < 0) {
        m_current->RemovePrePoint(point->GetId());
        return;
    }
    appendPointRow(preset, stay, point);
}

void CCruiseCfgDlg::removePrePoint()
{
    if (!hasRecord() || !m_current)
        return;
    const int row = m_prePointList->currentRow();
    QTableWidgetItem *item = row >= 0 ? m_prePointList->item(row, 0) : nullptr;
    CruisePrePoint *point = item ? fromAddress<CruisePrePoint>(item->data(AddressRole)) : nullptr;
    if (!point)
        return;
    // The id is read before the camera call, which also receives the point's code and stay.
    const int id = point->GetId();
    if (CClient::instance()->ptzCommand(cameraId(), 20, m_current->GetId(), point->GetCode(), point->GetStay()) < 0)
        return;
    m_current->RemovePrePoint(id);
    // The table row is removed only after the document lets the point go, so both stay in step.
    m_prePointList->removeRow(row);
}

void CCruiseCfgDlg::swapWith(int offset)
{
    if (!m_current)
        return;
    const int row = m_prePointList->currentRow();
    const int other = row + offset;
    // Moving the first row up (other -1) or the last row down (other equal to the row count) does
    // nothing.
    if (row < 0 || other < 0 || other >= m_prePointList->rowCount())
        return;
    QTableWidgetItem *a = m_prePointList->item(row, 0);
    QTableWidgetItem *b = m_prePointList->item(other, 0);
    CruisePrePoint *pa = a ? fromAddress<CruisePrePoint>(a->data(AddressRole)) : nullptr;
    CruisePrePoint *pb = b ? fromAddress<CruisePrePoint>(b->data(AddressRole)) : nullptr;
    if (!pa || !pb)
        return;
    // The two points swap their code and stay rather than their places, so each row keeps the
    // address of the same object and only the values move.
    const int code = pa->GetCode();
    const int stay = pa->GetStay();
    pa->SetCode(pb->GetCode());
    pa->SetStay(pb->GetStay());
    pb->SetCode(code);
    pb->SetStay(stay);
    for (int col = 0; col < 2; ++col) {
        QTableWidgetItem *x = m_prePointList->item(row, col);
        QTableWidgetItem *y = m_prePointList->item(other, col);
        if (x && y) {
            const QString t = x->text();
            x->setText(y->text());
            y->setText(t);
        }
    }
    // The moved point stays the current row, so repeated moves carry it further.
    m_prePointList->setCurrentCell(other, 0);
}

void CCruiseCfgDlg::moveUpPoint()
{
    swapWith(-1);
}

void CCruiseCfgDlg::moveDownPoint()
{
    swapWith(1);
}

void CCruiseCfgDlg::onOkClicked()
{
    accept();
}

void CCruiseCfgDlg::onCancelClicked()
{
    // Only the rejected signal is emitted; reject() is not called, so the dialog's result and
    // visibility are not changed here.
    emit rejected();
}

void CCruiseCfgDlg::showEvent(QShowEvent *e)
{
    fitToTexts();
    // The widths just set take their room before the dialog is drawn: it opens at the size it
    // keeps, where it grew by itself once shown.
    settleLayouts(this);
    // The queued call runs after the show has finished; the lambda checks m_unread again, because
    // a reload before then may have read the lists.
    QDialog::showEvent(e);
    // An empty list that is not the camera's is told once the dialog stands.
    if (!m_shownOnce && m_unread < 0)
        QMetaObject::invokeMethod(this, [this] { if (m_unread < 0) tellListNotRead(); }, Qt::QueuedConnection);
    // Set on every show, so the failure is reported only on the first one.
    m_shownOnce = true;
}

void CCruiseCfgDlg::fitToTexts()
{
    // Measured once shown, under the skin's font.
    QHeaderView *columns = m_prePointList->horizontalHeader();
    for (int c = 0; c < 2; ++c)
        m_prePointList->setColumnWidth(c, qMax(m_prePointList->columnWidth(c), columns->sectionSizeHint(c)));
    // The table wide enough for its columns, so that it has nothing to scroll sideways (the
    // stretching last column left a scroll range even when empty).
    m_prePointList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is the two measured columns, the last column at its least size, both frames and
    // room for a vertical scroll bar.
    m_prePointList->setMinimumWidth(columns->sectionSize(0) + columns->sectionSize(1) + columns->minimumSectionSize()
                                    + 2 * m_prePointList->frameWidth()
                                    + m_prePointList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_prePointList));
    // The buttons as wide as their texts in this language need, with room either side.
    for (QToolButton *b : {m_btnAdd, m_btnDel})
        b->setFixedWidth(qMax(45, qMax(b->sizeHint().width(), b->fontMetrics().horizontalAdvance(b->text()) + 16)));
}
