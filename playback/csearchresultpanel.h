#pragma once
// The page with the result of a record search by file: channel and range searched, the buttons
// for choosing, playing and downloading rows, the page buttons and the result table.
#include <QFrame>

#include "ui_csearchresultpanel.h"

class CSearchResultPanel : public QFrame, public Ui::CSearchResultPanel
{
    Q_OBJECT
public:
    explicit CSearchResultPanel(QWidget *parent = nullptr);

signals:
    void pageChanged();

public slots:
    void onPagePre();
    void onPageNext();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The columns to their contents: the time column to the rows firstRow to lastRow, added to
    // those it was measured for, or to every row.
    void fitNumberColumn(int firstRow = -1, int lastRow = -1);
    void showPageError(int code);
};
