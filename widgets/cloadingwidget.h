#pragma once
// The process-wide busy indicator: a frameless transparent dialog playing the skin's
// "loading.gif". Run it modally while slow work goes on (ModalSeam::exec) and close() it
// from the work's result slot.
#include <QDialog>

class QLabel;
class QMovie;

class CLoadingWidget : public QDialog
{
    Q_OBJECT
public:
    static CLoadingWidget *instance();
    ~CLoadingWidget() override;

    QMovie *movie() const { return m_movie; }
    QLabel *label() const { return m_label; }

private:
    CLoadingWidget();

    QLabel *m_label;
    QMovie *m_movie;
};
