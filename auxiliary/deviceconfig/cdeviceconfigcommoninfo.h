#pragma once
// The configuration blocks of the device selected for configuration that several pages
// consult: general settings (17), system information (101), capability flags (100) and
// encoding capability (50), all read on channel -1. One per process; the GUI thread and the
// configuration worker both use it, each access under its lock.
#include <QByteArray>
#include <QMutex>
#include <QString>

class CDeviceConfigCommonInfo
{
public:
    enum : int {
        GeneralCommand = 17,
        SystemInfoCommand = 101,
        CapabilityCommand = 100,
        EncodeCapabilityCommand = 50,
        GeneralSize = 192,
        CapabilitySize = 144,
        SystemInfoSize = 816,
        EncodeCapabilitySize = 9132,
    };

    static CDeviceConfigCommonInfo *instance();
    static void release();
    // Tests: a subclass in place of the one instance (owned from now on; released by release()).
    static void install(CDeviceConfigCommonInfo *info);
    virtual ~CDeviceConfigCommonInfo();

    // A different id is stored and fetched at once, on the calling thread; the same id is fetched
    // again only when its last fetch failed. Returns the fetch's result, or that of the last one.
    int setDevice(const QString &deviceId);
    // Reads 17, 101, 100, 50 in turn for the stored device, each only after the previous one was
    // read whole; returns the last result (0 for a short answer). A block not read whole is left
    // zero-filled, as are those after it. The blocks change only when all reads are done, and
    // not at all (result 0) when another device was chosen meanwhile.
    virtual int refresh();

    bool hasDevice() const;
    QString deviceId() const;
    // The blocks held are the device's, read whole by its last fetch.
    bool isRead(const QString &deviceId) const;

    // The blocks themselves, for tests that shape them while no job runs.
    char *generalConfig() { return m_general.data(); }
    char *capabilities() { return m_capabilities.data(); }
    char *systemInfo() { return m_systemInfo.data(); }
    char *encodeCapability() { return m_encodeCapability.data(); }
    QByteArray generalBlock() const;
    QByteArray capabilityBlock() const;
    QByteArray systemInfoBlock() const;
    QByteArray encodeCapabilityBlock() const;

    int localChannelCount() const;
    int audioChannelCount() const;
    int digitalChannelCount() const;
    int infoValue332() const;

    // Firmware version text at byte 0 of the system information block, cut at the block's end.
    QByteArray versionText() const;
    // The version text's numbers (the runs of digits, in order) compared with reference's: at
    // least as high ("V10.00.R00" is above "V2.62.R07"). A text without numbers is below any.
    bool versionAtLeast(const char *reference) const;
    bool isVersionAtLeast26207() const;
    bool isVersionAtLeast26207Checked() const;

    bool hasFlag0() const { return flag(0); }
    bool hasFlag1() const;
    bool hasFlag3() const { return flag(3); }
    bool hasFlag5() const { return flag(5); }
    bool supportsDigitalChannels() const { return flag(116); }
    bool hasFlag118() const { return flag(118); }
    bool hasFlag118Twin() const { return flag(118); }
    bool hasFlag133() const { return flag(133); }
    bool isFeatureOff() const { return false; }

protected:
    CDeviceConfigCommonInfo();

private:
    bool flag(int byte) const;
    int infoValue(int offset) const;

    static CDeviceConfigCommonInfo *s_instance;
    mutable QMutex m_lock;
    QByteArray m_general;
    QByteArray m_capabilities;
    QByteArray m_systemInfo;
    QByteArray m_encodeCapability;
    bool m_hasDevice = false;
    QString m_deviceId;
    // The result of the last fetch of the stored device; 0 before any.
    int m_lastResult = 0;
};
