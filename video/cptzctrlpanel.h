#pragma once
// The PTZ control panel that all grids share: a direction pad of eight sectors, six lens
// buttons and a speed slider, all ending in ptzContral(code, value).
#include <QFrame>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class CCommandButton;
class CDialogTitle;

// The round direction pad: sector buttons restricted by masks, sending (code, 1) on a left
// press and (code, 0) on its release.
class CPTZButtons : public QFrame
{
    Q_OBJECT
public:
    explicit CPTZButtons(QWidget *parent = nullptr);

    // Sector buttons in the order up, up-right, right, down-right, down, down-left, left,
    // up-left; then the centre.
    CCommandButton *sector(int index) const;
    CCommandButton *centre() const { return m_centre; }
    static QPoint outerPoint(int k);
    static QPoint innerPoint(int k);

signals:
    void clicked(int command, int state);

private:
    CCommandButton *m_sectors[8] = {};
    CCommandButton *m_centre = nullptr;
    QSize m_size{94, 91};
    int m_outerRadius = 46;
    int m_innerRadius = 20;
};

class CPtzCtrlPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CPtzCtrlPanel(QWidget *parent = nullptr);
    ~CPtzCtrlPanel() override;

    // Docks the live view's PTZ extension panel below this one (null stops following).
    void setExtendPanel(QWidget *w);
    QWidget *extendPanel() const { return m_extend; }
    void setControlsEnabled(bool on);

    CPTZButtons *pad() const { return m_pad; }
    CCommandButton *zoomAdd() const { return m_zoomAdd; }
    CCommandButton *zoomReduce() const { return m_zoomReduce; }
    CCommandButton *irisAdd() const { return m_irisAdd; }
    CCommandButton *irisReduce() const { return m_irisReduce; }
    CCommandButton *focusAdd() const { return m_focusAdd; }
    CCommandButton *focusReduce() const { return m_focusReduce; }
    QSlider *speedSlider() const { return m_speed; }
    QLabel *speedLabel() const { return m_speedValue; }
    CDialogTitle *titleBar() const { return m_title; }

signals:
    void ptzContral(int code, int value);

public slots:
    void onSpeedValueChange(int nValue);

protected:
    bool event(QEvent *e) override;

private:
    // The panel and its extension one width: the narrower follows the wider.
    void alignWidths();
    // The slider and its label at the speed, without a command.
    void showSpeed(int speed);
    void dockExtension();
    CCommandButton *makeLensButton(int code, const char *tipKey, const char *icon, bool roundRight);

    CDialogTitle *m_title = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_upperRow = nullptr;
    CPTZButtons *m_pad = nullptr;
    QGridLayout *m_lensGrid = nullptr;
    CCommandButton *m_zoomAdd = nullptr;
    CCommandButton *m_zoomReduce = nullptr;
    CCommandButton *m_irisReduce = nullptr;
    CCommandButton *m_irisAdd = nullptr;
    CCommandButton *m_focusReduce = nullptr;
    CCommandButton *m_focusAdd = nullptr;
    QHBoxLayout *m_lowerRow = nullptr;
    QLabel *m_stepCaption = nullptr;
    QLabel *m_speedValue = nullptr;
    QSlider *m_speed = nullptr;
    QPointer<QWidget> m_extend;
};
