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
    void fitNumberColumn();
    void showPageError(int code);
};
