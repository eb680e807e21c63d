#pragma once
// One decoder window on the wall view: its number, the source it shows (or a tour mark, or the
// playback text) and the state of a recording pushed to it. View mode 0 edits the layout,
// any other mode (2) is the playback wall.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPair>
#include <atomic>
#include <cstdint>

class QAction;
class QPushButton;

class CChildFrame : public QFrame
{
    Q_OBJECT
public:
    using Period = QPair<QDateTime, QDateTime>;

    CChildFrame(QWidget *parentScreen, int viewMode);
    ~CChildFrame() override;

    void setWindowId(int number) { m_windowId = number; }
    int windowId() const { return m_windowId; }
    void setMatrixDeviceId(const QString &id) { m_matrixDeviceId = id; }
    QString matrixDeviceId() const { return m_matrixDeviceId; }
    void setChannel(const QString &sourceDeviceId, int channel);
    QString sourceDeviceId() const { return m_sourceDeviceId; }
    int channel() const { return m_channel; }
    void setSecondText(const QString &text) { m_secondText = text; }
    QString secondText() const { return m_secondText; }
    // The source the cell shows and its second text; the one the decoder shows as far as its
    // answers to the drops tell, which a drop the decoder refuses puts back.
    struct Source
    {
        QString device;
        int channel = 0;
        QString second;
    };
    Source source() const { return Source{m_sourceDeviceId, m_channel, m_secondText}; }
    void showSource(const Source &source);
    // A drop asked of the decoder, and its answer (in the order asked): a refusal answered when
    // no other drop is on its way puts back what the decoder shows.
    void sourceAsked() { ++m_sourcesAsked; }
    void sourceAnswered(const Source &asked, bool done);
    void setDisplayText(const QString &text);
    QString displayText() const { return m_displayText; }
    void setGridRect(int row, int column, int rowSpan, int columnSpan);
    void gridRect(int &row, int &column, int &rowSpan, int &columnSpan) const;
    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    void setZoomed(bool on);
    bool isZoomed() const { return m_zoomedByDoubleClick; }

    // A text the cell draws: its window number, its source, its second line.
    struct Caption
    {
        QString text;
        QRect rect;
        QFont font;
        int flags;
    };
    QList<Caption> captions() const;
    // What the cell's middle names: its source (device and channel), "touring", or its text.
    QString sourceName() const;
    static QColor captionColor();
    bool isZoomedByView() const { return m_zoomedByView; }
    bool isAnyZoomed() const { return m_zoomedByDoubleClick || m_zoomedByView; }
    void setZoomedByView(bool on);
    int viewMode() const { return m_viewMode; }
    QPushButton *maximumButton() const { return m_maxButton; }

    bool isTouring() const;
    // Shows a live source (known to the device model or not), tours, or plays or holds a
    // recording: playback is not pushed into it.
    bool isBusy() const;

    // ---- playback onto the window ----
    void addRecordTime(const QDateTime &begin, const QDateTime &end) { m_periods.append({begin, end}); }
    QList<Period> recordTimes() const { return m_periods; }
    void clearRecordTimes() { m_periods.clear(); }
    void setRecordIndex(int index) { m_recordIndex = index; }
    int recordIndex() const { return m_recordIndex; }
    int nextRecordTime(Period &out);
    int findRecordTime(const QDateTime &time, Period &out) const;
    void setPlaybackChannel(const QString &id) { m_playbackChannel = id; }
    QString playbackChannel() const { return m_playbackChannel; }
    void setSearchSource(int source) { m_searchSource = source; }
    int searchSource() const { return m_searchSource; }
    void setSearchRecType(int type) { m_searchRecType = type; }
    int searchRecType() const { return m_searchRecType; }
    void setFileList(const QList<Period> &list) { m_fileList = list; }
    QList<Period> fileList() const { return m_fileList; }
    void clearFileList() { m_fileList.clear(); }
    // Stores the state, then acts on it. For 1 (playing) it returns the decoder's answer to the
    // stream request; when refused, the cell keeps the state and text it had. Else 0; a stop of
    // the stream (3) that the decoder refuses is told when it answers.
    int setPlayState(int state);
    int playState() const { return m_playState.load(); }
    // The decoder would not open the window's stream (its code): the window and the notice line
    // say so.
    void showStreamRefused(int code);
    // Numbers a request for the window's stream (GUI thread); requests reach the decoder in
    // this order.
    quint64 nextStreamRequest() { return ++m_streamRequest; }
    // The window's stream, asked for again by that request, was refused, or a block pushed on it
    // did not reach the decoder: a playing window holds (paused, nothing is pushed) until Play
    // asks for it once more, and says why. A refusal of an earlier request than the last is not
    // the stream that plays now.
    void streamLost(int code, quint64 request);
    // The decoder would not stop the window's stream (its code), asked by that request: a window
    // still stopped says so, with the notice line.
    void streamNotStopped(int code, quint64 request);
    // Time (seconds since 1970) of the last block pushed to the decoder.
    qint64 playHandle() const { return m_playHandle.load(); }
    // A playback started or moved at that time: the window's time stands there until a block of
    // it is pushed.
    void holdAt(qint64 seconds) { m_playHandle.store(seconds); }

    // The SDK's stream data callback of a wall playback; the user value is the cell. Runs on the
    // SDK's thread: a cell deleted meanwhile (a reload of the wall) is recognised and skipped.
    static int32_t RealDataCallBack_V2(int64_t handle, int32_t type, int32_t reserved1, const char *data,
                                       int32_t reserved2, int32_t reserved3, int32_t length, int64_t time,
                                       void *user);

    // Entries of the context menu for a trigger (2 right press, 1 release of another button):
    // (translated text, action); a separator has action -1.
    QList<QPair<QString, int>> menuEntries(int trigger);
    void showContextMenu(int trigger);
    void runAction(int action);

public slots:
    void onMenuTriggered(QAction *action);
    void onMaximumClicked(bool checked);

signals:
    void splitChildFrame(CChildFrame *cell, int rows, int columns);
    void merge(CChildFrame *cell);
    void doubleClicked(CChildFrame *cell, bool on);
    void setMatrixChannelConfig(CChildFrame *cell, bool &answer);
    void currentWndChanged(CChildFrame *cell);
    void showModeChanged(bool on, CChildFrame *cell);
    void getSelectedWndCount(int &count);
    void getWndCount(int &count);
    void removeVideo(CChildFrame *cell);
    void removeScreenVideo();
    void removeAllVideo();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void runMenu(const QList<QPair<QString, int>> &entries);
    void showContextMenuAfterEvent(int trigger);

    int m_row = 0, m_column = 0, m_rowSpan = 0, m_columnSpan = 0;
    QPushButton *m_maxButton;
    bool m_selected = false;
    bool m_focused = false;
    bool m_zoomedByDoubleClick = false;
    bool m_zoomedByView = false;
    int m_viewMode;
    QString m_sourceDeviceId;
    int m_channel = 0;
    int m_windowId = 0;
    QString m_matrixDeviceId;
    QString m_displayText;
    Source m_beforeDrop;
    int m_sourcesAsked = 0; // drops asked of the decoder and not answered yet
    QString m_secondText;
    std::atomic<qint64> m_playHandle{0};
    int m_recordIndex = 0;
    QList<Period> m_periods;
    QString m_playbackChannel;
    int m_searchSource = 0;
    int m_searchRecType = 0;
    std::atomic<int> m_playState{0};
    std::atomic<quint64> m_streamRequest{0}; // read by the data callback
    QList<Period> m_fileList;
};
