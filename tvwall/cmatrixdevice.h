#pragma once
// A device of the TV wall: a network video decoder (CNvdDevice) or a web video matrix
// (CQvMatrix). Every wall operation is virtual with a default body, so a kind overrides only what
// it supports.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "bramlin.h"

class TiXmlElement;

// A caller's own copy of a device's canvas (screens, windows, PIP windows), freed with it.
struct HdCanvasCopyFree
{
    void operator()(HdCanvas *canvas) const;
};
using HdCanvasCopy = std::unique_ptr<HdCanvas, HdCanvasCopyFree>;
// A caller's own copy of a window-state list, freed with it.
struct HdWindowStateCopyFree
{
    void operator()(HdWindowStateNode *first) const;
};
using HdWindowStateCopy = std::unique_ptr<HdWindowStateNode, HdWindowStateCopyFree>;
// A caller's own copy of tour steps, freed with it.
struct HdTourStepsCopyFree
{
    void operator()(HdInputTurningNode *first) const;
};
using HdTourStepsCopy = std::unique_ptr<HdInputTurningNode, HdTourStepsCopyFree>;
// A caller's own copy of a tour list (windows and their steps), freed with it.
struct HdTourListCopyFree
{
    void operator()(HdWinListNode *first) const;
};
using HdTourListCopy = std::unique_ptr<HdWinListNode, HdTourListCopyFree>;

class CMatrixDevice : public QObject
{
    Q_OBJECT
public:
    explicit CMatrixDevice(QObject *parent = nullptr);
    ~CMatrixDevice() override;

    void SetId(const QString &id) { m_id = id; }
    QString GetId() const { return m_id; }
    // Kinds of device ("vender" in the device list): a network video decoder, a web matrix.
    enum Kind { KindDecoder = 0, KindWebMatrix = 1 };
    static bool IsWebMatrixKind(int vender) { return vender == KindWebMatrix; }
    void SetVender(int vender) { m_vender = vender; }
    int GetVender() const { return m_vender; }
    bool IsWebMatrix() const { return IsWebMatrixKind(m_vender); }
    void SetRow(int row) { m_row = row; }
    int GetRow() const { return m_row; }
    void SetColumn(int column) { m_column = column; }
    int GetColumn() const { return m_column; }
    // Address, user and password are read and written under their own lock: a login on the
    // keep-alive thread reads them while the device list edits them.
    QString GetIp() const;
    QString GetUser() const;
    QString GetPassword() const;
    void SetLoginInfo(const QString &ip, const QString &user, const QString &password);
    // The addresses the device had in this list before the operator gave it the one it has
    // (boxes of the TV wall schemes placed then name it by them). One given again is no former
    // address.
    QStringList GetFormerIps() const;
    void SetFormerIps(const QStringList &ips);
    // Sets the login data as the operator edited them: an address changed keeps the one before
    // among the former addresses.
    void ChangeLoginInfo(const QString &ip, const QString &user, const QString &password);
    // Whether the address is one of the former addresses.
    bool HadIp(const QString &ip) const;
    // Whether two addresses are one as the list means them: blanks around them and a domain's
    // case do not count; no address is none.
    static bool SameIp(const QString &a, const QString &b);
    // The former addresses of a device whose address goes from one to another: the one it
    // leaves added, the one it takes dropped, each once.
    static QStringList FormerIpsAfter(const QStringList &former, const QString &from, const QString &to);
    // Whether two lists hold the same addresses, in any order.
    static bool SameIps(const QStringList &a, const QStringList &b);
    // Set when the registry lets the device go: a keep-alive pass that still holds it leaves it
    // alone (no new login after its logout).
    void SetRemoved() { m_removed = true; }
    bool IsRemoved() const { return m_removed; }

    virtual void SetTitle(const QString &title);
    virtual QString GetTitle() const;
    virtual int GetPort() const { return 0; }
    virtual void SetPort(int) {}
    virtual int ReLogin() { return -1; }
    virtual int Logout() { return -1; }
    virtual void KeepAlive() {}
    virtual bool IsSingleScreen() { return false; }
    // GetWindowConfig, FindInput, FindScreen, CreateTourConfig, GetTourNodes and
    // GetWindowsStateList point into the device's own lists, which the task worker and a
    // re-login free and rebuild: callers on other threads (the screens) use the copies instead.
    virtual HdCanvas *GetWindowConfig() { return nullptr; }
    // Reads the window file as GetWindowConfig does and returns a copy of the device's canvas
    // taken under the device's lock, so that a keep-alive rebuilding it cannot touch the copy.
    virtual HdCanvasCopy GetWindowConfigCopy() { return {}; }
    virtual int WindowSplit(int, int, int) { return -1; }
    virtual int WindowJoint(int, int) { return -1; }
    virtual int DoubleClickWall(int, int, bool) { return -1; }
    virtual int GetWindowInput(int) { return -1; }
    virtual HdInputListNode *FindInput(int) { return nullptr; }
    // The key at the head of the remark of input id (see CNvdDevice::InputRemarkKey), read under
    // the device's lock; false when the device has no such input.
    virtual bool FindInputKey(int, QByteArray &) { return false; }
    virtual bool VideoChange(int, int, int) { return false; }
    virtual int AddInputByUrl(const char *) { return -1; }
    virtual int GetInputIdByUrl(const QString &) { return -1; }
    virtual HdScreen *FindScreen(int) { return nullptr; }
    // Runs edit on the cached screen of that id under the device's lock; -1 when there is none.
    virtual int EditScreen(int, const std::function<void(HdScreen *)> &) { return -1; }
    virtual void FreeCanvas(HdCanvas *) {}
    virtual void FreeScreenList(HdScreen *) {}
    virtual void FreeWindowList(HdWindow *) {}
    virtual int DoubleClickScreen(int, int, bool) { return -1; }
    virtual HdWinListNode *CreateTourConfig() { return nullptr; }
    // Reads the relation file as CreateTourConfig does and returns a copy of the tour list
    // taken under the device's lock; read, when given, says whether the decoder's file was read
    // (an empty copy is then a decoder without tours).
    virtual HdTourListCopy CreateTourConfigCopy(bool *read = nullptr)
    {
        if (read)
            *read = false;
        return {};
    }
    virtual HdInputTurningNode *GetTourNodes(int) { return nullptr; }
    // A copy of the steps of the window's tour, taken under the device's lock.
    virtual HdTourStepsCopy GetTourNodesCopy(int) { return {}; }
    // Removes the first step of the window's tour that shows that input and channel.
    virtual void RemoveTourNode(int, int, int) {}
    virtual void AddTourNode(int, int, int, int) {}
    virtual void RemoveTour(int) {}
    // Gives the window's tour copies of these steps, in place; no steps removes the tour.
    virtual void SetTourNodes(int, const HdInputTurningNode *) {}
    virtual void FreeTourList(HdWinListNode *) {}
    virtual void FreeTourNodes(HdInputTurningNode *) {}
    virtual bool FindTourOfInput(int, int, int &) { return false; }
    virtual int GetWindowTourState(int) { return -1; }
    virtual int GetInputIdByName(const char *) { return -1; }
    virtual int SaveTourConfig() { return -1; }
    virtual bool InitScreen() { return false; }
    virtual int GetWindowStreamType(int) { return -1; }
    virtual int CloseVideo(int) { return -1; }
    virtual int OpenVideo(int) { return -1; }
    virtual int SendStreamRequest(int) { return -1; }
    // A kind that takes no pushed stream holds none to stop.
    virtual int StopStream(int) { return 0; }
    virtual int SendStream(int, const char *, int) { return -1; }
    virtual bool GetWindowVideo(QString &, int &, QString &, int) { return false; }
    virtual HdWindowStateNode *GetWindowsStateList() { return nullptr; }
    // Refreshes the window-state list as GetWindowsStateList does and returns a copy taken under
    // the device's lock, so that another thread replacing the list cannot touch the copy.
    virtual HdWindowStateCopy GetWindowsStateCopy() { return {}; }
    virtual int UpdateWindowsState() { return -1; }
    virtual int FindWindowOfInput(int, int, int &) { return -1; }
    virtual int DeleteTourConfig() { return -1; }
    virtual int SetWindowConfigByXml(TiXmlElement *) { return -1; }
    virtual int SetTourConfigByXml(TiXmlElement *) { return -1; }
    virtual int SetWindowVideoByXml(TiXmlElement *) { return -1; }
    virtual int GetDeviceInfo() { return -1; }
    virtual void GetInputList() {}
    virtual int SaveWindowConfig() { return -1; }

signals:
    void Sig_MatrixDeviceConfigChanged(QString id, int type, int window, int result);
    void Sig_UpdateWindowState(QString id);
    void Sig_LoginState(QString id, bool online);
    void MatrixDeviceStateChanged(QString id, int state);
    void Sig_TitleChanged(QString id, QString title);

protected:
    QString m_id;
    QString m_title;
    int m_vender = -1;
    int m_row = 0;
    int m_column = 0;

private:
    std::atomic<bool> m_removed{false};
    mutable std::mutex m_loginInfoMutex;
    QString m_ip;
    QString m_user;
    QString m_password;
    QStringList m_formerIps;
};

// A web video matrix: operated through its own web page; reported online on every keep-alive.
class CQvMatrix : public CMatrixDevice
{
    Q_OBJECT
public:
    explicit CQvMatrix(QObject *parent = nullptr) : CMatrixDevice(parent) {}

    int GetPort() const override { return m_port; }
    void SetPort(int port) override { m_port = port; }
    // Reports the matrix online when its web port accepts a connection within
    // kWebPortWaitMs, offline otherwise. Called off the GUI thread.
    void KeepAlive() override;

    static constexpr int kWebPortWaitMs = 3000;
    static constexpr int kDefaultWebPort = 8088;

private:
    bool webPortAnswers() const;

    std::atomic<int> m_port{kDefaultWebPort};
};
