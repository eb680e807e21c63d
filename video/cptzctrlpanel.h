#pragma once
// The PTZ control panel that all grids share.
#include <QPointer>
#include <QWidget>

class CPtzCtrlPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CPtzCtrlPanel(QWidget *parent = nullptr);

    // Docks the live view's PTZ extension panel (null takes it out).
    void setExtendPanel(QWidget *w);
    QWidget *extendPanel() const { return m_extend; }
    void setControlsEnabled(bool on);
    bool controlsEnabled() const { return m_enabled; }

signals:
    void ptzContral(int code, int value);

private:
    QPointer<QWidget> m_extend;
    bool m_enabled = true;
};
