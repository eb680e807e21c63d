#pragma once
// The configuration blocks of the device selected for configuration that several pages
// consult: general settings (17), system information (101), capability flags (100) and
// encoding capability (50), all read on channel -1. One per process.
#include <QByteArray>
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
    virtual ~CDeviceConfigCommonInfo();

    // A different id is stored and fetched at once, on the calling thread; the same id does nothing.
    void setDevice(const QString &deviceId);
    // Reads 17, 101, 100, 50 in turn, each only after the previous one was read whole; returns
    // the last result (0 for a short answer). A block not read whole is left zero-filled, as are
    // those after it.
    virtual int refresh();

    bool hasDevice() const { return m_hasDevice; }
    QString deviceId() const { return m_deviceId; }

    char *generalConfig() { return m_general.data(); }
    char *capabilities() { return m_capabilities.data(); }
    char *systemInfo() { return m_systemInfo.data(); }
    char *encodeCapability() { return m_encodeCapability.data(); }
    const QByteArray &generalBlock() const { return m_general; }
    const QByteArray &capabilityBlock() const { return m_capabilities; }
    const QByteArray &systemInfoBlock() const { return m_systemInfo; }
    const QByteArray &encodeCapabilityBlock() const { return m_encodeCapability; }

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

    static CDeviceConfigCommonInfo *s_instance;
    QByteArray m_general;
    QByteArray m_capabilities;
    QByteArray m_systemInfo;
    QByteArray m_encodeCapability;
    bool m_hasDevice = false;
    QString m_deviceId;
};
