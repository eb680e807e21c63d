#include "csearchresultpanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "cclient.h"
#include "cdevicemanager.h"
#include "checkedrows.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "textroom.h"

CSearchResultPanel::CSearchResultPanel(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    QTableView *t = m_searchResultTable;
    t->setAlternatingRowColors(true);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setDefaultSectionSize(40);
    t->horizontalHeader()->setMinimumSectionSize(40);
    t->verticalHeader()->setHidden(true);
    t->verticalHeader()->setDefaultSectionSize(25);
    t->setTextElideMode(Qt::ElideMiddle);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setModel(CClient::instance()->recordModel());
    // A row highlighted by its time or size cell takes Space too.
    (new CheckedRows(t->model(), this))->tickWithSpace(t);
    t->setColumnWidth(1, 150);
    t->setColumnWidth(2, 40);
    // The number column as wide as its header and its widest number with the check mark need,
    // again whenever rows come or go; the size column, last, keeps the room for its header.
    fitNumberColumn();
    QAbstractItemModel *model = t->model();
    // Rows come one at a time: the time column measures only the new ones.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { fitNumberColumn(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { fitNumberColumn(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { fitNumberColumn(); });
    for (QToolButton *button : {m_btnSelAll, m_btnPlayAll, m_btnDownLoad, m_btnPagePre, m_btnPageNxt})
        keepTextRoom(button, Qt::Horizontal);
    connect(m_btnPagePre, SIGNAL(clicked()), this, SLOT(onPagePre()));
    connect(m_btnPageNxt, SIGNAL(clicked()), this, SLOT(onPageNext()));
    // Each Play starts the ticked records in the active window and moves it on: a double-click
    // plays them once.
    DoubleClickGuard::install(m_btnPlayAll);
    label_2->setText(CInitLanguage::text(LANGKEY("Playback.QueryChannel")));
    label_3->setText(CInitLanguage::text(LANGKEY("Playback.QueryTime")));
    m_btnPagePre->setText(CInitLanguage::text(LANGKEY("Playback.PagePre")));
    m_btnPageNxt->setText(CInitLanguage::text(LANGKEY("Playback.PageNext")));
}

void CSearchResultPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    fitNumberColumn(); // in the font the skin gives the table
}

void CSearchResultPanel::fitNumberColumn(int firstRow, int lastRow)
{
    QTableView *t = m_searchResultTable;
    // The header and the rows in view as the view measures them, and the last row, whose
    // number is the widest, wherever it is.
    t->resizeColumnToContents(0);
    int width = t->columnWidth(0);
    const int rows = t->model()->rowCount();
    if (rows > 0)
        width = qMax(width, t->sizeHintForIndex(t->model()->index(rows - 1, 0)).width() + (t->showGrid() ? 1 : 0));
    t->setColumnWidth(0, width);
    // The time column keeps its 150 px, or what its widest range needs in the table's font (a
    // range that names its zone in the hour the clock repeats, wherever it is): the rows given,
    // on top of what it has, or every row.
    const bool added = firstRow >= 0;
    int timeWidth = added ? t->columnWidth(1) : 150;
    for (int row = added ? firstRow : 0; row <= (added ? qMin(lastRow, rows - 1) : rows - 1); ++row)
        timeWidth = qMax(timeWidth, t->sizeHintForIndex(t->model()->index(row, 1)).width() + (t->showGrid() ? 1 : 0));
    t->setColumnWidth(1, timeWidth);
    // Never narrower than its columns with the last one's header and a scroll bar beside them, so
    // that a larger font widens the panel instead of cutting the header.
    QHeaderView *header = t->horizontalHeader();
    const int last = header->count() - 1;
    if (last < 0)
        return;
    int need = 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width() + header->sectionSizeHint(last);
    for (int c = 0; c < last; ++c)
        need += t->isColumnHidden(c) ? 0 : t->columnWidth(c);
    t->setMinimumWidth(need);
}

void CSearchResultPanel::onPagePre()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = CClient::instance()->previousRecordPage();
    emit pageChanged();
    QApplication::restoreOverrideCursor();
    if (result < 0)
        showPageError(result);
}

void CSearchResultPanel::onPageNext()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = CClient::instance()->nextRecordPage();
    emit pageChanged();
    QApplication::restoreOverrideCursor();
    if (result < 0)
        showPageError(result);
}

void CSearchResultPanel::showPageError(int code)
{
    // The page could not be fetched: the table keeps the page shown, and the operator is told
    // why, as by the search itself.
    CClient::instance()->showQueryError(code, CDeviceManager::getChannelFullName(m_lbChannel->text()));
}
