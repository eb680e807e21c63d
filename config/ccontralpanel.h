#pragma once
#include <QRect>
#include <QWidget>

// The control panel page of the main window; it opens the configuration pages.
class CContralPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CContralPanel(QWidget *parent = nullptr);

    void setMainRect(const QRect &rect) { m_mainRect = rect; }
    QRect mainRect() const { return m_mainRect; }

signals:
    // Tick count (ms) at which the TV wall was opened.
    void TVWalltime(int tick);

private:
    QRect m_mainRect;
};
