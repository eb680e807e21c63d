#pragma once
// The output wall of one decoder as its window file describes it: rows by columns of screens,
// each holding the decoder's windows. The playback screen embeds it to play recordings onto the
// wall; every cell is then in playback mode.
#include <QFrame>
#include <QPointer>
#include <QList>

class CChildFrame;
class CScreenFrame;
class QGridLayout;

class CMatrixWnd : public QFrame
{
    Q_OBJECT
public:
    explicit CMatrixWnd(QWidget *parent = nullptr);
    ~CMatrixWnd() override;

    void setDeviceId(const QString &id) { m_deviceId = id; }
    QString deviceId() const { return m_deviceId; }
    // Rebuilds the wall from the decoder's window file; false (the old wall kept) without one.
    // Asked again while a read waits for the decoder (a report of the windows saved again),
    // the read under way reads once more when it is over, and tells: true here.
    bool loadScreens();
    // Removes every screen: the wall shows no windows (and its notice, when set).
    void clearWall();
    CChildFrame *currentWindow() const;
    CChildFrame *findWindow(int number) const;
    QList<CScreenFrame *> screens() const { return m_screens; }
    CScreenFrame *currentScreen() const { return m_current; }
    bool isWallMaximum() const { return m_maximised; }
    void setMaximum(bool on);
    // A text shown in the middle of a wall that has no screens (its device could not be read).
    void setNotice(const QString &text);
    QString notice() const { return m_notice; }

public slots:
    void onCurrentScreenChanged(CScreenFrame *screen);
    void onShowModeChanged(bool on, CChildFrame *cell, CScreenFrame *screen);
    void onScreenDoubleClicked(CScreenFrame *screen, bool on);
    void onRemoveAllVideo();

signals:
    void ActiveWnd(void *cell);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool loadScreensOnce();
    void clearScreens();
    void layoutScreens();
    // Tells the decoder; when it refuses, says "Failed" and the view shows what the decoder
    // shows (wallZoomAnswered).
    void notifyWallZoom(bool on);
    // The decoder's answer to an enlargement over the wall or its end, in the order asked.
    void wallZoomAnswered(CScreenFrame *screen, CChildFrame *cell, bool on, quint64 asked, bool done);
    // The widgets of an enlargement over the wall, or of its end.
    void showMaximum(bool on);

    CScreenFrame *m_current = nullptr;
    QList<CScreenFrame *> m_screens;
    int m_rows = 0;
    int m_columns = 0;
    bool m_maximised = false;
    bool m_loading = false;
    bool m_reloadQueued = false;
    // Enlargements over the wall and their ends asked of the decoder, and the window it shows
    // enlarged as far as its answers tell (none: the wall as it is).
    quint64 m_wallZoomAsked = 0;
    QPointer<CScreenFrame> m_decoderWallScreen;
    QPointer<CChildFrame> m_decoderWallCell;
    QString m_deviceId;
    QGridLayout *m_layout = nullptr;
    QString m_notice;
};
