#pragma once
// The demo server logged in for a test of rendered windows: modal questions answered, the
// demo's own schedule off, the organisation loaded.
#include <QMessageBox>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "testpaths.h"

inline bool logInToDemo()
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient::instance()->init();
    if (CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    CClient::instance()->updateDeviceInfo();
    return true;
}

inline void logOutOfDemo()
{
    CClient::instance()->onCloseVideoAll();
    CClient::release();
}
