#pragma once
// The PTZ extension panel of the live view, docked below the shared PTZ panel: presets,
// cruises and auto pan of the camera in the active window, all ending in ptzContral.
#include <QFrame>
#include <memory>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class CCommandButton;
class CPtzLists;

class CPTZExtendPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CPTZExtendPanel(QWidget *parent = nullptr);
    ~CPTZExtendPanel() override;

    // The panel of the display box built last; null before any.
    static CPTZExtendPanel *current();
    static void setCurrent(CPTZExtendPanel *panel);

    // What one PTZ input of a panel sends: a preset button (14-16) only on its release, with
    // the selected preset (row of presets plus one; nothing without a row); the speed (23) becomes
    // the speed of every later direction command and sends nothing. False: send nothing.
    static bool resolvePtzInput(int code, int &value, const QComboBox *presets);

    // The window whose cruises the editor changes; null (the default) follows the active
    // live window.
    void setPlayWindow(void *hWnd) { m_playWnd = hWnd; }

    // The preset and cruise lists the panel shows and acts on: the live view's (those of the
    // active live window's camera) until the panel is given lists of its own, for a view that
    // shows a camera of its own.
    CPtzLists *lists() const { return m_lists; }
    void useOwnLists();

    // Enables or disables every control together; the labels stay as they are.
    void setControlsEnabled(bool enabled);
    bool controlsEnabled() const;

    // The form's widgets.
    QGridLayout *gridLayout = nullptr;
    QLabel *m_lbPreset = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QComboBox *m_cmbPreset = nullptr;
    CCommandButton *m_btnPresetGoto = nullptr;
    CCommandButton *m_btnPresetAdd = nullptr;
    CCommandButton *m_btnPresetDel = nullptr;
    QLabel *m_lbTour = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QComboBox *m_cmbTour = nullptr;
    CCommandButton *m_btnTourStart = nullptr;
    CCommandButton *m_btnTourStop = nullptr;
    QToolButton *m_btnConfig = nullptr;
    QLabel *m_lbLine = nullptr;
    CCommandButton *m_btnLine = nullptr;
    CCommandButton *m_btnLineStop = nullptr;

signals:
    void ptzContral(int code, int value);

public slots:
    void onTourStart();
    void onTourEnd();
    void onPanCruise();
    void onPanCruiseEnd();
    void onCruiseConfig();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void setupUi();
    void sendCruise(int code);

    void *m_playWnd = nullptr;
    CPtzLists *m_lists = nullptr;
    std::unique_ptr<CPtzLists> m_ownLists;
};
