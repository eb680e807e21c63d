#pragma once
// The demo server logged in for a test of rendered windows: modal questions answered, the
// demo's own schedule off, the organisation loaded.
#include <QMessageBox>

#include "cclient.h"
#include "cinitlanguage.h"
#include "demologin.h"
#include "modalseam.h"
#include "testpaths.h"

inline bool logInToDemo()
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    return clienttest::logInToDemo();
}

inline void logOutOfDemo()
{
    CClient::instance()->onCloseVideoAll();
    CClient::release();
}
