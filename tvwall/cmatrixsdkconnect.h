#pragma once
// The registry of TV-wall devices (decoders and web matrices), keyed by device id: the list file
// "MatrixDeviceList.xml", a keep-alive of every device every 2000 ms, and a forwarder per device
// operation so that callers address a device by its id.
//
// Each device's keep-alive runs on its own (on the bounded keep-alive pool): one that waits out
// its decoder's time-out delays no other device's, and a device whose last keep-alive still runs
// at a tick is left out of that tick. The tick runs on a thread of its own, so a busy GUI thread
// delays no keep-alive.
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "cmatrixdevice.h"

class TiXmlDocument;

class CMatrixSdkConnect : public QThread
{
    Q_OBJECT
public:
    static CMatrixSdkConnect *instance();
    // Destroys the registry: every device logged out (calls in flight cut short, logins waiting
    // for their decoder included), the list file saved. Returns within 3 s whatever the decoders
    // do, with no decoder call left running.
    static void release();
    // At program end: cuts every decoder connection, releases the decoder task worker, then the
    // registry; within 3 s whatever the decoders do.
    static void shutdown();
    // Stops the keep-alives, cuts every decoder call in flight (logins included) and logs every
    // device out off the GUI thread; the devices stay registered (their calls fail at once) until
    // release.
    void closeConnections();

    // A device's values as the list file means them (see the list file's reader).
    struct ListValues
    {
        QString title, ip, user, password;
        int row = 0, column = 0, vender = 0, port = 0;
        // The addresses the device had before ip ("formerIp", which other programs keep as an
        // attribute they do not know), in any order.
        QStringList former;
        bool operator==(const ListValues &o) const
        {
            return title == o.title && ip == o.ip && user == o.user && password == o.password && row == o.row
                   && column == o.column && vender == o.vender && port == o.port
                   && CMatrixDevice::SameIps(former, o.former);
        }
        bool operator!=(const ListValues &o) const { return !(*this == o); }
    };

    // Loads the list file and starts the 2000 ms keep-alive tick.
    void start();
    bool isStarted() const { return m_ticker.joinable(); }
    // The list file's path: the application folder and "/MatrixDeviceList.xml".
    static QString listPath();
    // Where a list file that could not be read is kept before a write replaces it.
    static QString unreadableListPath();

    // Registers the device and writes the list file; false for a vender other than 0 and 1, and
    // when the list file was not written (the device is then not added).
    bool AddDevice(const QString &id, const QString &title, const QString &ip, const QString &user,
                   const QString &password, int row, int column, int vender, int port,
                   const QStringList &formerIps = QStringList());
    void RemoveDevice(const QString &id);
    CMatrixDevice *GetDevice(const QString &id) const;
    QMap<QString, CMatrixDevice *> GetDeviceMap() const;
    bool HasDevice(const QString &id) const;
    bool IsIpUsed(const QString &ip) const;
    static void ParseStreamUrl(const QString &url, QString &deviceId, int &channel, int &streamType);
    // Registers the file's devices and writes nothing. What the registry does not take (other
    // kinds, an earlier element of a repeated id, attributes and elements it does not know) is
    // kept and written back as it was read. A file that cannot be read is told once and kept as
    // unreadableListPath() by the next write.
    void LoadDeviceList();
    // Writes onto the list file as it is now, field by field, what this program changed since it
    // read or wrote the file, and takes into its devices what another writer (another program on
    // the folder, a hand edit) changed there since: a device that writer removed stays removed,
    // unless it was changed here too (the operator is asked). What another writer put in and this
    // program did not change stays as written. false when the file was not written: also when it
    // cannot be read now and was not told as such at the load (it is then left as it is).
    bool SaveDeviceList();
    // Reads the list file and follows what another writer stored there since this program read
    // or wrote it, writing nothing: devices it added are registered under their ids, and a device
    // this program did not change since takes the file's values (or goes, when removed there).
    // A change made here and not written yet is left to the next save. True when a device was
    // taken in, changed or let go (deviceListFollowed is emitted then).
    bool FollowDeviceList();
    // Writes the list file only when the registered devices differ from what it holds.
    bool saveIfChanged();
    // The list file's text for the registered devices: the file as read, each registered
    // device's element brought up to date (a value that reads back as the device's own is left
    // as it was), removed devices' elements taken out, new devices added in the order of ids.
    QByteArray deviceListText() const;
    // The ids of every element the list file held when read or written in this run, and of those
    // it holds now (another writer's): devices of another kind, elements the registry did not
    // take, and devices removed since included.
    QSet<QString> listFileIds() const;
    // Whether a device at the address left the list in this run: removed here, or by another
    // writer whose removal the list followed. The LAN search does not bring it back.
    bool WasRemovedAt(const QString &ip) const;
    // Whether the last write of the list file (by AddDevice) reached the file.
    bool deviceListSaved() const { return m_listSaved; }

    // Starts the keep-alive of every device whose last one has ended, as a tick does.
    void startKeepAlives();
    // One keep-alive pass, as the thread runs it: the keep-alives started as by a tick, and
    // waited for (for a caller that wants one now).
    void keepAlivePass();
    // Logs the device out and in again off the GUI thread (after its login data changed).
    void StartReLogin(const QString &id);

    // ---- Forwarders: the device of the id, or the default when it is not registered ----
    void SetTitle(const QString &id, const QString &title);
    QString GetTitle(const QString &id);
    void SetRow(const QString &id, int row);
    void SetColumn(const QString &id, int column);
    int GetRow(const QString &id);
    int GetColumn(const QString &id);
    int GetRowColumn(const QString &id, int &rows, int &columns);
    QString GetIp(const QString &id);
    QString GetUser(const QString &id);
    QString GetPassword(const QString &id);

    bool IsSingleScreen(const QString &id);
    HdCanvas *GetWindowConfig(const QString &id);
    HdCanvasCopy GetWindowConfigCopy(const QString &id);
    int WindowSplit(const QString &id, int window, int rows, int cols);
    int WindowJoint(const QString &id, int first, int second);
    int DoubleClickWall(const QString &id, int screen, int window, bool zoom);
    int GetWindowInput(const QString &id, int window);
    HdInputListNode *FindInput(const QString &id, int input);
    bool FindInputKey(const QString &id, int input, QByteArray &key);
    bool VideoChange(const QString &id, int input, int channel, int window);
    int AddInputByUrl(const QString &id, const char *url);
    int GetInputIdByUrl(const QString &id, const QString &sourceKey);
    HdScreen *FindScreen(const QString &id, int screen);
    int EditScreen(const QString &id, int screen, const std::function<void(HdScreen *)> &edit);
    void FreeCanvas(const QString &id, HdCanvas *canvas);
    void FreeScreenList(const QString &id, HdScreen *screen);
    void FreeWindowList(const QString &id, HdWindow *window);
    int DoubleClickScreen(const QString &id, int screen, int window, bool zoom);
    HdWinListNode *CreateTourConfig(const QString &id);
    HdTourListCopy CreateTourConfigCopy(const QString &id, bool *read = nullptr);
    HdInputTurningNode *GetTourNodes(const QString &id, int window);
    HdTourStepsCopy GetTourNodesCopy(const QString &id, int window);
    void RemoveTourNode(const QString &id, int window, int input, int channel);
    void AddTourNode(const QString &id, int window, int input, int channel, int stay);
    void RemoveTour(const QString &id, int window);
    void SetTourNodes(const QString &id, int window, const HdInputTurningNode *steps);
    void FreeTourList(const QString &id, HdWinListNode *list);
    void FreeTourNodes(const QString &id, HdInputTurningNode *step);
    bool FindTourOfInput(const QString &id, int input, int channel, int &window);
    int GetWindowTourState(const QString &id, int window);
    int GetInputIdByName(const QString &id, const char *name);
    int SaveTourConfig(const QString &id);
    bool InitScreen(const QString &id);
    int GetWindowStreamType(const QString &id, int window);
    int CloseVideo(const QString &id, int window);
    int OpenVideo(const QString &id, int window);
    int SendStreamRequest(const QString &id, int window);
    int StopStream(const QString &id, int window);
    int SendStream(const QString &id, int window, const char *data, int length);
    bool GetWindowVideo(const QString &id, QString &source, int &channel, QString &resolution, int window);
    HdWindowStateNode *GetWindowsStateList(const QString &id);
    HdWindowStateCopy GetWindowsStateCopy(const QString &id);
    int UpdateWindowsState(const QString &id);
    int FindWindowOfInput(const QString &id, int input, int channel, int &window);
    int DeleteTourConfig(const QString &id);
    int SetWindowConfigByXml(const QString &id, TiXmlElement *canvas);
    int SetTourConfigByXml(const QString &id, TiXmlElement *tour);
    int SetWindowVideoByXml(const QString &id, TiXmlElement *states);
    int GetDeviceInfo(const QString &id);
    int SaveWindowConfig(const QString &id);

public slots:
    void getInputList();

signals:
    // A save took another writer's changes into the devices (values, devices removed there).
    void deviceListFollowed();
    // AddDevice registered a device (the operator's, or one the LAN search found).
    void deviceAdded(QString id);
    // RemoveDevice let the device go: it is logged out, and what it was asked for is over.
    void deviceRemoved(QString id);
    void Sig_MatrixDeviceConfigChanged(QString id, int type, int nWndNo, int result);
    void Sig_UpdateWindowState(QString id);

protected:
    void run() override;

private:
    CMatrixSdkConnect();
    ~CMatrixSdkConnect() override;

    // The device of id, kept alive for the caller's use even if it is removed meanwhile.
    QSharedPointer<CMatrixDevice> device(const QString &id) const;
    // Runs call on the device off the GUI thread, holding the device until it has returned.
    static void callDetached(const QSharedPointer<CMatrixDevice> &d, std::function<void(CMatrixDevice *)> call);
    // The same for a login (on the keep-alive pool).
    static void loginDetached(const QSharedPointer<CMatrixDevice> &d, std::function<void(CMatrixDevice *)> call);
    // Lets the device go: no keep-alive or login for it any more, its connection logged out.
    static void letGo(const QSharedPointer<CMatrixDevice> &d);

    // The list file's document for the registered devices (see deviceListText), and the element
    // of each registered device in it; without encipher, a plain password stays plain.
    std::unique_ptr<TiXmlDocument> listDocument(QMap<QString, const TiXmlElement *> *elements, bool encipher) const;
    static QByteArray printed(const TiXmlDocument &doc);

    // The list file exists and was not read: noted and told.
    void noteUnreadableList();
    // Copies the unreadable list file aside (true when it is kept or gone).
    bool keepUnreadableList();
    // The save: with ask, a device another writer removed and this program changed is asked
    // about; without (at exit, asked by nobody), it stays removed.
    bool saveList(bool ask);
    // The list file now: its document, or null when there is none (or nothing in it); false when
    // it holds something that cannot be read (its bytes in unreadable).
    bool readListNow(std::unique_ptr<TiXmlDocument> *doc, QByteArray *unreadable) const;

    // Registers the devices of another writer's elements (of ids not registered here) under their
    // ids, as a load would; true when one was taken in.
    bool takeIn(const QMap<QString, TiXmlElement *> &elements);
    // This program's devices follow the file: those another writer removed go, the others take
    // its values.
    void followFile(const QList<QSharedPointer<CMatrixDevice>> &goneThere,
                    const QList<QPair<QSharedPointer<CMatrixDevice>, ListValues>> &followed);
    // The file's elements of ids neither registered here nor in the list as last read or written.
    static QMap<QString, TiXmlElement *> addedByAnother(const QMap<QString, TiXmlElement *> &theirs,
                                                        const QMap<QString, QSharedPointer<CMatrixDevice>> &devices,
                                                        const QMap<QString, ListValues> &base);
    // Takes another writer's values into the device (made anew for another kind), logging it in
    // again where its login data changed.
    void followValues(const QSharedPointer<CMatrixDevice> &d, const ListValues &v);
    // The device made and put in the map (map lock held by the caller); null for another vender.
    QSharedPointer<CMatrixDevice> insertDevice(const QString &id, const ListValues &v,
                                               QSharedPointer<CMatrixDevice> *replaced);

    // Guards the map's structure; insertion, removal and release hold it (a keep-alive pass only
    // takes the look-up lock long enough to copy the list).
    std::mutex m_mapMutex;
    // Look-ups take this short lock only (never held across a device call), so a forwarder never
    // waits for a keep-alive pass.
    mutable std::mutex m_lookupMutex;
    std::thread m_ticker; // the 2000 ms keep-alive tick
    bool m_listSaved = true;
    // The file on disk was not read as a list: its bytes go to unreadableListPath() before it is
    // replaced. The contents already told, so that the same file is told once.
    bool m_listUnreadable = false;
    QSet<uint> m_unreadableTold;
    // The list file as last read or written (null when none was read), the element each
    // registered device was read from or written to, and the file's text as that document
    // prints it (what saveIfChanged compares with).
    std::unique_ptr<TiXmlDocument> m_listDoc;
    QMap<QString, const TiXmlElement *> m_listElements;
    // The ids of m_listDoc's elements (look-up lock).
    QSet<QString> m_listFileIds;
    // The addresses of the devices that left the list in this run.
    QSet<QString> m_removedAddresses;
    void noteListFileIds();
    QByteArray m_listPrinted;
    // Each registered device's values as the list file held them when last read or written: what
    // "changed here" and "changed there" are measured from.
    QMap<QString, ListValues> m_listBase;
    // The list was loaded or written by this registry: ids it did not read are another writer's.
    bool m_listRead = false;
    QString m_listReadPath;
    // Devices a save asks about now: a save made meanwhile leaves them as they are.
    QSet<QString> m_asking;
    // Devices AddDevice made since the last write: the operator's own, written whatever the file
    // holds under their ids.
    QSet<QString> m_addedHere;
    QMap<QString, QSharedPointer<CMatrixDevice>> m_devices;
    // The keep-alives under way, shared with them: they may end after the registry has gone.
    struct KeepAlives;
    std::shared_ptr<KeepAlives> m_keepAlives;
    std::chrono::steady_clock::time_point m_cutAt; // when closeConnections cut the connections
    static CMatrixSdkConnect *s_instance;
};
