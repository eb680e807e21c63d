#include "csearchresultpanel.h"

#include <QApplication>
#include <QHeaderView>

#include "cclient.h"
#include "cinitlanguage.h"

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
    // The number column as wide as its check mark and header need: the size column, last,
    // keeps the room for its header.
    t->setColumnWidth(0, qMax(48, t->horizontalHeader()->sectionSizeHint(0)));
    t->setColumnWidth(1, 150);
    t->setColumnWidth(2, 40);
    connect(m_btnPagePre, SIGNAL(clicked()), this, SLOT(onPagePre()));
    connect(m_btnPageNxt, SIGNAL(clicked()), this, SLOT(onPageNext()));
    label_2->setText(CInitLanguage::text(LANGKEY("Playback.QueryChannel")));
    label_3->setText(CInitLanguage::text(LANGKEY("Playback.QueryTime")));
    m_btnPagePre->setText(CInitLanguage::text(LANGKEY("Playback.PagePre")));
    m_btnPageNxt->setText(CInitLanguage::text(LANGKEY("Playback.PageNext")));
}

void CSearchResultPanel::onPagePre()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CClient::instance()->previousRecordPage();
    emit pageChanged();
    QApplication::restoreOverrideCursor();
}

void CSearchResultPanel::onPageNext()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CClient::instance()->nextRecordPage();
    emit pageChanged();
    QApplication::restoreOverrideCursor();
}
