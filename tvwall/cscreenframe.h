#pragma once
// One output screen of the wall view: the decoder windows of one screen of the window file,
// placed on a square grid of 36 or 48 units. In edit mode (0) windows are split, merged, given
// a source and written back; a rubber band selects windows to merge.
#include <QFrame>
#include <QPointer>
#include <QList>
#include <QPointF>

struct HdScreen;
struct HdWindow;
struct HdWindowStateNode;
class CChildFrame;
class QGridLayout;

class CScreenFrame : public QFrame
{
    Q_OBJECT
public:
    // deviceInfo: the first byte of the decoder's device information (36-unit grids when not 0);
    // read from the decoder when not given.
    CScreenFrame(const QString &matrixDeviceId, QWidget *parent, int screenIndex, int deviceInfo = -1);
    ~CScreenFrame() override;

    void createWindows(const HdWindow *first, const HdScreen *screen, int viewMode);
    void setScreenId(int number) { m_screenId = number; }
    int screenId() const { return m_screenId; }
    CChildFrame *currentChild() const { return m_current; }
    CChildFrame *findWindow(int number) const;
    QList<CChildFrame *> cells() const { return m_cells; }
    QList<CChildFrame *> selectedCells() const { return m_selected; }
    int gridUnits() const { return m_grid; }
    int windowLimit() const { return m_grid == 36 ? 36 : 16; }
    int viewMode() const { return m_viewMode; }
    void setShowMode(CChildFrame *cell, bool on);
    void showChild(CChildFrame *cell, bool maximise, bool tellDecoder);
    void restoreShowMode();
    bool isMaximum() const { return m_maximised; }
    int saveWindows();
    void updateWindowTexts(const HdWindowStateNode *first);
    bool noneTouring() const;
    // Selects the cells that a band from the press point to this point touches.
    void selectByRect(const QPointF &current);
    void setPressPoint(const QPointF &p) { m_pressPoint = p; }

public slots:
    void onSplitChildFrame(CChildFrame *cell, int rows, int columns);
    void onMerge(CChildFrame *cell);
    void onChildDoubleClicked(CChildFrame *cell, bool on);
    void onSetMatrixChannelConfig(CChildFrame *cell, bool &answer);
    void onCurrentWndChanged(CChildFrame *cell);
    void onShowModeChanged(bool on, CChildFrame *cell);
    void onGetSelectedWndCount(int &count);
    void onGetWndCount(int &count);
    void onRemoveVideo(CChildFrame *cell);
    void onRemoveScreenVideo();

signals:
    void currentScreenChaned(CScreenFrame *screen);
    void showModeChanged(bool on, CChildFrame *cell, CScreenFrame *screen);
    void sig_DoubleClicked(CScreenFrame *screen, bool on);
    void sig_removeAllVideo();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void clearCells();
    void newLayout();
    void layoutCells();
    void changeChannel(CChildFrame *cell, bool &answer);
    void clearSelection();
    // After the decoder refused to enlarge (or restore) the cell: the screen shows it as before.
    // The decoder's answer to an enlargement or its end, in the order asked.
    void zoomAnswered(CChildFrame *cell, bool maximise, quint64 asked, bool done);

    CChildFrame *m_current = nullptr;
    QList<CChildFrame *> m_cells;
    QList<CChildFrame *> m_selected;
    QGridLayout *m_layout = nullptr;
    bool m_maximised = false;
    // Enlargements and their ends asked of the decoder, and the window it shows enlarged as far
    // as its answers tell (none: its grid).
    quint64 m_zoomAsked = 0;
    QPointer<CChildFrame> m_decoderZoomed;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QPointF m_currentPoint;
    int m_screenId = 0;
    QString m_matrixDeviceId;
    int m_viewMode = 0;
    int m_deviceInfo = 0;
    int m_grid = 48;
};
