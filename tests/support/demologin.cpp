/*
 * Restarts the demo server with its own schedule off and logs the client in as admin, optionally
 * after the shipped skin; gridChannels gathers the channel ids of three demo devices.
 */
#include "demologin.h"

#include <QMessageBox>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "testpaths.h"

namespace clienttest {

bool logInToDemo(DemoData data, DeviceInfo info)
{
    // Set before the reset and login, so the server starts over from the tests' copy.
    if (data == DemoData::TestCopy)
        CorsettControl::setDemoDir(demoDir());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient::instance()->init();
    // A negative result is a failed login, and the device states are then not fetched.
    if (CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    if (info == DeviceInfo::Load)
        CClient::instance()->updateDeviceInfo();
    return true;
}

bool logInAfterSkin(DemoData data)
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    return applyShippedSkin() && logInToDemo(data);
}

QStringList gridChannels()
{
    QStringList channels;
    for (const QString &id : {QStringLiteral("D1001"), QStringLiteral("D1002"), QStringLiteral("D2001")}) {
        CDevice *d = CDeviceManager::getDevice(id);
        // A device the demo lacks yields no channels, and numbers without a channel are skipped.
        for (int n = 0; d && n < 16; ++n)
            if (CChannel *c = d->getChannel(n, KindChannel))
                channels << c->id();
    }
    return channels;
}

} // namespace clienttest
