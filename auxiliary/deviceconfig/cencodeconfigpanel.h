#pragma once
// The encoding page: main and sub stream settings of one channel of a device (or of all its
// local channels at once), limited by what the device can encode. The blocks are read and
// written on the configuration worker; the controls are filled and read on the GUI thread.
#include <QString>
#include <memory>
#include <vector>

#include "cconfigpagebase.h"
#include "encoderecords.h"

class QCheckBox;
class QComboBox;

namespace Ui {
class CEncodeConfigPanel;
}

class CEncodeConfigPanel : public CConfigPageBase
{
    Q_OBJECT
public:
    enum { ResolutionRole = 656, Slots = 32, Channels = 64, Qualities = 6, EncodeTypes = 9 };
    enum Stream { Main = 0, Sub = 1 };
    enum TableKind { TableD = 0, TableB = 1, TableA = 2 };
    enum Selection { NoRecord, LocalChannel, AllChannels, DigitalChannel };

    struct ResolutionSlot
    {
        QString name;
        uint32_t pixels = 0;
        uint32_t subMask = 0;
    };

    explicit CEncodeConfigPanel(QWidget *parent = nullptr);
    ~CEncodeConfigPanel() override;

    int getConfig() override;
    int setConfig() override;

    // Tables.
    static QString encodeTypeKey(int type);
    // The value of a bit-rate table, false where the table has no row or column.
    static bool tableValue(int table, int resolution, int column, int *value);
    static int bitRateRule(int tableValue, int interval, int frameRate, int maxFrameRate);

    // Rules over the page's tables and records.
    void initResolutionTable();
    const ResolutionSlot &resolutionSlot(int i) const;
    void setAhdNames(int channel);
    void fitResolutionToPower(int *resolution, int *frameRate, qint64 power) const;
    int maxFrameRateForPower(int resolution, qint64 power) const;
    int largestResolutionInMask(uint32_t mask) const;
    qint64 remainingPower(int channel, bool digital) const;
    qint64 remainingBitRate(int channel) const;
    qint64 mainStreamLoad() const;
    qint64 subStreamLoad() const;
    QList<int> offeredBitRates(int resolution, int interval, int frameRate, qint64 ceiling) const;
    int currentBitRate(const EncodeStreamFormat &s, const QList<int> &offered, qint64 ceiling) const;
    // The stored bit rate scaled from one frame rate to another (constant control) or
    // recomputed at the quality (variable control).
    int bitRateForFrameRate(const EncodeStreamFormat &s, int newFrameRate, int qualityColumn) const;
    int tableKind() const;
    int maxFrameRate() const { return m_videoStandard == 0 ? 25 : 30; }

    // State seen by tests and the panel.
    bool isLoaded() const { return m_loaded; }
    bool digitalMode() const { return m_digitalMode; }
    bool hasSubStream() const { return m_hasSub; }
    int videoStandard() const { return m_videoStandard; }
    void setVideoStandard(int standard) { m_videoStandard = standard; }
    EncodeCapability &capability() { return m_caps; }
    ChannelEncodeConfig &workingRecord(int channel) { return m_working[size_t(qBound(0, channel, 63))]; }
    ChannelEncodeConfig &savedRecord(int channel) { return m_saved[size_t(qBound(0, channel, 63))]; }
    ChannelEncodeConfig &allChannelsRecord() { return m_all; }
    ChannelEncodeConfig &remoteRecord(int digital, int remote);
    Selection selection() const;
    int digitalIndex() const;
    int currentRemoteChannel(int digital) const;
    // The record the handlers edit for the current selection, null when there is none.
    ChannelEncodeConfig *editedRecord();
    QComboBox *list(int stream, const char *kind) const;
    QCheckBox *videoBox(int stream) const;
    QCheckBox *audioBox(int stream) const;

public slots:
    void onHandleEnd(int result) override;

    void onMainEncodeTypeChanged(int index);
    void onSubEncodeTypeChanged(int index);
    void onMainResolutionChanged(int index);
    void onSubResolutionChanged(int index);
    void onMainFrameRateChanged(int index);
    void onSubFrameRateChanged(int index);
    void onMainSteamCtrlStateChanged(int index);
    void onSubSteamCtrlStateChanged(int index);
    void onMainQualityChanged(int index);
    void onSubQualityChanged(int index);
    void onMainStreamValueChanged(int index);
    void onSubStreamValueChanged(int index);
    void onSubVideoStateChanged(int state);
    void onMainAudioStateChanged(int state);
    void onSubAudioStateChanged(int state);

signals:
    // Worker to GUI thread: the blocks are read, fill the controls.
    void showRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void prepareGetConfig() override;
    void prepareSetConfig() override;

private slots:
    void showConfig();

private:
    struct Column
    {
        QComboBox *encodeType, *resolution, *frameRate, *streamCtrl, *quality, *streamValue, *interval;
        QCheckBox *video, *audio;
    };
    Column column(int stream) const;
    int localCount() const;

    bool prepareShow();
    bool fetchDigitalChannel(int digital);
    bool showChannelStream(int channel, ChannelEncodeConfig &record, int stream);
    bool showAllChannelsStream(int channel, ChannelEncodeConfig &record, int stream);
    bool showStream(int channel, ChannelEncodeConfig &record, int stream, qint64 power, qint64 mask, qint64 ceiling);
    void showBothStreams();
    void fillEncodeTypeList(int streamRecord, QComboBox *list);
    void fillResolutionList(QComboBox *list, int maxSlot, uint32_t mask);
    void fillFrameRateList(QComboBox *list, int maximum);
    // Until a fetch succeeds (and after one fails) the page shows no values: every list empty
    // or without a current item, every box clear, nothing enabled.
    void showNoValues();
    void setAllControlsEnabled(bool on);
    void enableMainControls(bool on);
    void enableSubControls(bool on);
    static void selectByData(QComboBox *list, int value);
    static void selectByText(QComboBox *list, int value);
    void connectControls();
    void disconnectControls();

    qint64 otherStreamLoad(int stream) const;
    void readResolutionAndFrameRate(EncodeStreamFormat &s, int stream, qint64 power);
    void applyFrameRate(EncodeStreamFormat &s, int stream);
    void applyStreamControl(EncodeStreamFormat &s, int stream);
    void readStreamControls(EncodeStreamFormat &s, int stream) const;
    void collectConfig();
    ChannelEncodeShort collectedRemote(int digital, int remote);
    static void copyShownFields(const EncodeStreamFormat &from, EncodeStreamFormat &to);
    void applyMainResolution();
    void applySubResolutionAll();
    void applyChannelResolution(int stream);
    bool handlerReady(int index) const;
    qint64 streamLoad(const EncodeStreamFormat &s) const;
    int columnFrameRate(int stream) const;

    Ui::CEncodeConfigPanel *ui;
    QList<QMetaObject::Connection> m_connections;
    ResolutionSlot m_res[Slots];
    QString m_encodeNames[EncodeTypes];
    int m_audioCount = 0;
    bool m_loaded = false;
    bool m_hasSub = true;
    bool m_tableA = false;
    bool m_tableB = false;
    bool m_digitalMode = false;
    bool m_fetched[Channels] = {};
    int m_videoStandard = 0;
    std::vector<RemoteDeviceBlock> m_remote;
    EncodeCapability m_caps;
    std::vector<DigitalChannelConfig> m_digitalConfigs;
    std::vector<ChannelEncodeConfig> m_remoteRecords; // [digital * 64 + remote]
    uint8_t m_ahd[AhdMaskSize] = {};
    std::vector<ChannelEncodeConfig> m_working;
    std::vector<ChannelEncodeConfig> m_saved;
    std::vector<DigitalChannelState> m_states;
    std::vector<ChannelEncodeShort> m_remoteEncoding; // [digital * 64 + remote]
    // What the shown remote channel's controls gave when the page showed it (or last sent it):
    // Apply counts as edited here only what differs from this.
    ChannelEncodeShort m_remoteShown = {};
    int m_remoteShownDigital = -1;
    int m_remoteShownChannel = -1;
    // The same for the local channels shown (every one for the all-channels entry).
    std::vector<ChannelEncodeConfig> m_localShownRecords;
    std::vector<bool> m_localShown;
    ChannelEncodeConfig m_all;
    std::vector<ChannelEncodeShort> m_short;
    QByteArray m_extra;
    QByteArray m_savedExtra;
    // The device whose whole read the saved records (the saved extra block) hold; a read
    // answering 2 ("as before") gives them back only for that device.
    QString m_savedDevice;
    QString m_savedExtraDevice;
    bool m_showFailed = false;
};
