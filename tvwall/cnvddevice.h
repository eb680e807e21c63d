#pragma once
// The TV-wall device of a network video decoder: the one caller of the decoder control library.
// Keeps copies of the decoder's wall layout, tours, inputs and window states.
#include "cmatrixdevice.h"

#include <QMap>
#include <atomic>
#include <mutex>

class CNvdDevice : public CMatrixDevice
{
    Q_OBJECT
public:
    explicit CNvdDevice(QObject *parent = nullptr);
    ~CNvdDevice() override;

    int Login();
    int ReLogin() override;
    int Logout() override;
    void KeepAlive() override;
    HdSocket handle() const { return m_handle; }

    // window file
    HdCanvas *GetWindowConfig() override;
    HdCanvasCopy GetWindowConfigCopy() override;
    void CopyCanvas(const HdCanvas *from);
    bool IsSingleScreen() override;
    HdScreen *FindScreen(int id) override;
    int EditScreen(int id, const std::function<void(HdScreen *)> &edit) override;
    int GetWindowStreamType(int windowId) override;
    int SaveWindowConfig() override;
    int SetWindowConfigByXml(TiXmlElement *canvas) override;
    bool InitScreen() override;
    int WindowSplit(int window, int rows, int cols) override;
    int WindowJoint(int first, int second) override;
    int DoubleClickScreen(int screenId, int windowId, bool zoom) override;
    int DoubleClickWall(int screenId, int windowId, bool zoom) override;
    void FreeCanvas(HdCanvas *canvas) override;
    void FreeScreenList(HdScreen *screen) override;
    void FreeWindowList(HdWindow *window) override;

    // video on windows
    bool VideoChange(int input, int channel, int window) override;
    int OpenVideo(int window) override;
    int CloseVideo(int window) override;
    int UpdateWindowsState() override;
    HdWindowStateNode *GetWindowsStateList() override;
    HdWindowStateCopy GetWindowsStateCopy() override;
    int GetWindowInput(int window) override;
    bool GetWindowVideo(QString &source, int &channel, QString &resolution, int window) override;
    int FindWindowOfInput(int input, int channel, int &window) override;
    int SetWindowVideoByXml(TiXmlElement *states) override;

    // inputs
    void GetInputList() override;
    HdInputListNode *FindInput(int id) override;
    bool FindInputKey(int id, QByteArray &key) override;
    int GetInputIdByName(const char *name) override;
    int GetInputIdByUrl(const QString &sourceKey) override;
    static QByteArray InputRemarkKey(const HdInputListNode *input);
    int AddInputByUrl(const char *) override { return -1; }

    // tours
    HdWinListNode *CreateTourConfig() override;
    HdTourListCopy CreateTourConfigCopy(bool *read = nullptr) override;
    HdInputTurningNode *GetTourNodes(int window) override;
    HdTourStepsCopy GetTourNodesCopy(int window) override;
    void AddTourNode(int window, int input, int channel, int stay) override;
    void RemoveTourNode(int window, int input, int channel) override;
    void RemoveTour(int window) override;
    void SetTourNodes(int window, const HdInputTurningNode *steps) override;
    bool FindTourOfInput(int input, int channel, int &window) override;
    int SaveTourConfig() override;
    int DeleteTourConfig() override;
    int SetTourConfigByXml(TiXmlElement *tour) override;
    int GetWindowTourState(int window) override;
    void FreeTourList(HdWinListNode *list) override;
    void FreeTourNodes(HdInputTurningNode *step) override;

    // pushed streams
    int SendStreamRequest(int window) override;
    int StopStream(int window) override;
    int SendStream(int window, const char *data, int length) override;

    int GetDeviceInfo() override;

signals:
    void Sig_MatrixDeviceConfigChanged(QString id, int type, int window, int result);
    void Sig_UpdateWindowState(QString id);

private slots:
    void Slot_LoginState(QString id, bool online);

private:
    // Logs the connection out (the socket is closed whatever the decoder answers) and sets the
    // handle to 0; with only, just when the handle is still that one. false when there was none.
    bool closeConnection(HdSocket only = 0);
    void releaseCaches();
    // VideoChange with the decoder's result: 0, its status or the library's code.
    int changeVideo(int input, int channel, int window);
    void copyTours(const HdWinListNode *from);
    // CreateTourConfig; read, when given, says whether the decoder's relation file was read.
    HdWinListNode *readTours(bool *read);
    HdTourListCopy toursCopy();
    HdWinListNode *tourWindow(int window) const;
    // Appends a step to the window's tour; begin and end (both or none) are copied.
    void addTourStep(int window, int input, int channel, int stay, const char *begin, const char *end);

    HdCanvas *m_canvas = nullptr;
    std::atomic<HdSocket> m_handle{0}; // read by every operation, set by login and logout
    HdWinListNode *m_tours = nullptr;
    std::mutex m_deviceMutex;            // keep-alive and re-login
    mutable std::recursive_mutex m_cache; // canvas, tours, inputs and window states
    HdInputListNode *m_inputs = nullptr;
    HdWindowStateNode *m_states = nullptr;
    std::mutex m_streamMutex;
    // Per window: its pushed stream was asked for, or its stop was refused (the decoder still
    // plays it; the next stop or request asks the stop again), or it ended with its connection
    // (a push is refused as the library refuses one for a window it holds no stream of, until
    // the window's stream is asked for again or stopped).
    enum StreamMark { StreamRequested = 1, StopRefused = 2, StreamLost = 3 };
    QMap<int, int> m_streams;
    // Per window: raised by every stop and request that ends or sets up its stream, so a push
    // that was under way meanwhile knows the stream it met the end of is not the window's now.
    QMap<int, quint64> m_streamTurns;
    // The decoder would not take this client's server, told once until it takes it again.
    std::atomic<bool> m_serverRefusalTold{false};
    int stopMarkedStream(int window); // m_streamMutex held
};
