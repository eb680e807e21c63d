/*
 * Holds one process-wide copy of four configuration blocks of the selected device, filled by
 * refresh, and answers counts, version checks and capability flags from them. instance, release
 * and install guard the single object with a file-level mutex, while each object guards its
 * blocks, device id and last result with m_lock. setDevice stores an id and calls refresh. refresh
 * reads the blocks outside the lock and stores them only if the id is still the same, so getters
 * on other threads are not held up by device reads.
 */
#include "cdeviceconfigcommoninfo.h"

#include <cstring>

#include "configbytes.h"
#include "configread.h"
#include "deviceconfiglog.h"

CDeviceConfigCommonInfo *CDeviceConfigCommonInfo::s_instance = nullptr;

namespace {
// The screen and the configuration worker both reach the blocks: whichever comes first makes them.
QBasicMutex g_commonInfoInstance;
} // namespace

CDeviceConfigCommonInfo *CDeviceConfigCommonInfo::instance()
{
    QMutexLocker lock(&g_commonInfoInstance);
    if (!s_instance)
        s_instance = new CDeviceConfigCommonInfo;
    return s_instance;
}

void CDeviceConfigCommonInfo::release()
{
    QMutexLocker lock(&g_commonInfoInstance);
    delete s_instance;
    s_instance = nullptr;
}

void CDeviceConfigCommonInfo::install(CDeviceConfigCommonInfo *info)
{
    QMutexLocker lock(&g_commonInfoInstance);
    // The object held before is deleted, so whatever instance existed does not outlive the swap.
    delete s_instance;
    s_instance = info;
}

CDeviceConfigCommonInfo::CDeviceConfigCommonInfo()
    : m_general(GeneralSize, '\0')
    , m_capabilities(CapabilitySize, '\0')
    , m_systemInfo(SystemInfoSize, '\0')
    , m_encodeCapability(EncodeCapabilitySize, '\0')
{
}

CDeviceConfigCommonInfo::~CDeviceConfigCommonInfo() = default;

int CDeviceConfigCommonInfo::setDevice(const QString &deviceId)
{
    {
        QMutexLocker lock(&m_lock);
        // A device already read with a positive result is answered from that result, with no
        // device read. A different id, or the same id whose last fetch gave 0 or less, falls
        // through and fetches.
        if (deviceId == m_deviceId && m_lastResult > 0)
            return m_lastResult;
        m_deviceId = deviceId;
        m_hasDevice = true;
        // Reset before the fetch, so isRead is false for the new id until refresh stores a
        // positive result.
        m_lastResult = 0;
    }
    // Called outside the lock: refresh takes the lock itself, and the device reads in between must
    // not block the getters.
    return refresh();
}

bool CDeviceConfigCommonInfo::hasDevice() const
{
    QMutexLocker lock(&m_lock);
    return m_hasDevice;
}

QString CDeviceConfigCommonInfo::deviceId() const
{
    QMutexLocker lock(&m_lock);
    return m_deviceId;
}

bool CDeviceConfigCommonInfo::isRead(const QString &deviceId) const
{
    QMutexLocker lock(&m_lock);
    return m_hasDevice && m_deviceId == deviceId && m_lastResult > 0;
}

int CDeviceConfigCommonInfo::refresh()
{
    QString deviceId;
    QByteArray general, capabilities, systemInfo, encodeCapability;
    {
        QMutexLocker lock(&m_lock);
        deviceId = m_deviceId;
        // Local buffers are sized like the held blocks and zeroed, so blocks after a failed step,
        // never read, stay zero.
        general.fill('\0', m_general.size());
        capabilities.fill('\0', m_capabilities.size());
        systemInfo.fill('\0', m_systemInfo.size());
        encodeCapability.fill('\0', m_encodeCapability.size());
    }
    struct Step
    {
        int command;
        QByteArray *block;
    };
    const Step steps[] = {{GeneralCommand, &general},
                          {SystemInfoCommand, &systemInfo},
                          {CapabilityCommand, &capabilities},
                          {EncodeCapabilityCommand, &encodeCapability}};
    int result = 0;
    // Order matters: each read runs only when the one before came back whole. Example: if system
    // information is answered short with a positive result, that result becomes 0, the block is
    // zeroed, and capability and encoding are never read.
    for (const Step &s : steps) {
        // Not read for this device: nothing of an earlier one stays to be answered from.
        const ConfigRead r = readConfigBlock(deviceId, -1, s.command, s.block->data(), s.block->size());
        result = r.result;
        if (r.whole)
            continue;
        s.block->fill('\0');
        if (result > 0)
            result = 0; // a short answer is no answer
        break;
    }
    QMutexLocker lock(&m_lock);
    // Another setDevice changed the id during the reads, so these blocks belong to a device no
    // longer stored. Nothing is kept, and m_lastResult stays as that call left it.
    if (m_deviceId != deviceId) {
        qCDebug(lcDeviceConfig) << "blocks of" << deviceId << "not kept: the device is now" << m_deviceId;
        return 0;
    }
    m_general = general;
    m_capabilities = capabilities;
    m_systemInfo = systemInfo;
    m_encodeCapability = encodeCapability;
    m_lastResult = result;
    return result;
}

QByteArray CDeviceConfigCommonInfo::generalBlock() const
{
    QMutexLocker lock(&m_lock);
    return m_general;
}

QByteArray CDeviceConfigCommonInfo::capabilityBlock() const
{
    QMutexLocker lock(&m_lock);
    return m_capabilities;
}

QByteArray CDeviceConfigCommonInfo::systemInfoBlock() const
{
    QMutexLocker lock(&m_lock);
    return m_systemInfo;
}

QByteArray CDeviceConfigCommonInfo::encodeCapabilityBlock() const
{
    QMutexLocker lock(&m_lock);
    return m_encodeCapability;
}

int CDeviceConfigCommonInfo::infoValue(int offset) const
{
    QMutexLocker lock(&m_lock);
    // Reads at the given offset of the system information block under the lock; the named counts
    // above pick fixed offsets of it.
    return ConfigBytes::i32(m_systemInfo, offset);
}

int CDeviceConfigCommonInfo::localChannelCount() const { return infoValue(288); }
int CDeviceConfigCommonInfo::audioChannelCount() const { return infoValue(316); }
int CDeviceConfigCommonInfo::digitalChannelCount() const { return infoValue(324); }
int CDeviceConfigCommonInfo::infoValue332() const { return infoValue(332); }

QByteArray CDeviceConfigCommonInfo::versionText() const
{
    QMutexLocker lock(&m_lock);
    return ConfigBytes::text(m_systemInfo, 0, m_systemInfo.size());
}

namespace {

// The runs of digits of a version text, each without its leading zeros ("V2.62.R07": 2, 62, 7).
QList<QByteArray> versionNumbers(const QByteArray &text)
{
    QList<QByteArray> numbers;
    for (int i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        // Leading zeros are skipped only while another digit follows, so a lone zero stays: "R007"
        // gives "7" and "R0" gives "0".
        while (i < text.size() - 1 && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9')
            ++i;
        const int from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        numbers << text.mid(from, i - from);
    }
    return numbers;
}

// Compares two numbers written as digits without leading zeros, however long.
int compareNumbers(const QByteArray &a, const QByteArray &b)
{
    // Without leading zeros, a longer run is the larger number: "10" against "9" gives 1. Runs of
    // equal length compare byte by byte, and only the sign of memcmp's result is used.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return std::memcmp(a.constData(), b.constData(), size_t(a.size()));
}

} // namespace

bool CDeviceConfigCommonInfo::versionAtLeast(const char *reference) const
{
    const QList<QByteArray> version = versionNumbers(versionText());
    const QList<QByteArray> wanted = versionNumbers(QByteArray(reference));
    // Compares number by number, and the first difference decides: "V2.62.R10" against "V2.62.R07"
    // decides at 10 over 7.
    for (int i = 0; i < version.size() && i < wanted.size(); ++i) {
        if (const int c = compareNumbers(version[i], wanted[i]))
            return c > 0;
    }
    // When all shared numbers are equal, the version is at least as high only if it has as many
    // numbers or more. So "V2.62" is below "V2.62.R07", and a reference without numbers is always
    // met.
    return version.size() >= wanted.size();
}

bool CDeviceConfigCommonInfo::isVersionAtLeast26207() const { return versionAtLeast("V2.62.R07"); }

bool CDeviceConfigCommonInfo::isVersionAtLeast26207Checked() const
{
    // An empty system information block gives false without comparing.
    return !systemInfoBlock().isEmpty() && isVersionAtLeast26207();
}

bool CDeviceConfigCommonInfo::hasFlag1() const
{
    // Both the firmware version and capability byte 1 must hold.
    return versionAtLeast("V1.22.R03") && flag(1);
}

bool CDeviceConfigCommonInfo::flag(int byte) const
{
    QMutexLocker lock(&m_lock);
    // Any nonzero byte at that index of the capability block counts as set.
    return ConfigBytes::u8(m_capabilities, byte) != 0;
}
