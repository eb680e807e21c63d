#pragma once
// The PTZ extension panel of the live view: presets and cruises of the active camera.
#include <QWidget>

class CPTZExtendPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CPTZExtendPanel(QWidget *parent = nullptr);

    // The panel of the display box built last; null before any.
    static CPTZExtendPanel *current();
    static void setCurrent(CPTZExtendPanel *panel);

    void setControlsEnabled(bool on);
    bool controlsEnabled() const { return m_enabled; }

signals:
    void ptzContral(int code, int value);

private:
    bool m_enabled = true;
};
