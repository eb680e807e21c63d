/*
 * Lazily creates one process-wide messenger that shows message boxes and numbered error texts.
 * Callers on any thread emit its own signals, which are connected to its slots, and the object is
 * moved to the GUI thread so the boxes appear there. Error texts come from "errors.ini" under the
 * application path. Titles and texts are translated before they are shown.
 */
#include "cerrormessager.h"

#include "cinisettings.h"
#include "cinitlanguage.h"
#include "modalseam.h"

#include <QCoreApplication>
#include <QThread>

namespace {
CErrorMessager *g_messager = nullptr;
}

// Created on the first call; after release the next call makes a new one.
CErrorMessager *CErrorMessager::instance()
{
    if (!g_messager)
        g_messager = new CErrorMessager;
    return g_messager;
}

void CErrorMessager::release()
{
    delete g_messager;
    g_messager = nullptr;
}

CErrorMessager::CErrorMessager()
    : m_errors(new CIniSettings(CInitLanguage::instance()->appPath() + QStringLiteral("/errors.ini")))
{
    // Boxes are shown on the GUI thread even when a worker asked first.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    // With automatic connections, an emit on the GUI thread runs the slot at once, and an emit on
    // another thread is queued to the GUI thread.
    connect(this, &CErrorMessager::sig_showMessageBox, this, &CErrorMessager::onShowMessageBox);
    connect(this, &CErrorMessager::sig_showError, this, &CErrorMessager::onShowError);
}

CErrorMessager::~CErrorMessager()
{
    delete m_errors;
}

void CErrorMessager::showMessageBox(const QString &title, const QString &text, int type)
{
    emit sig_showMessageBox(title, text, type);
}

void CErrorMessager::showError(int nErrorNo)
{
    emit sig_showError(nErrorNo);
}

void CErrorMessager::onShowMessageBox(const QString &title, const QString &text, int type)
{
    const CInitLanguage *lang = CInitLanguage::instance();
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Type 3 also adds Cancel; any other unlisted type stays information with only Ok.
    switch (type) {
    case 1: icon = QMessageBox::Warning; break;
    case 2: icon = QMessageBox::Critical; break;
    case 3:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    default: break;
    }
    // The answer is not used: a question box only informs.
    ModalSeam::messageBox(icon, lang->translate(title), lang->translate(text), buttons, nullptr,
                          QMessageBox::Ok);
}

QString CErrorMessager::errorText(int nErrorNo) const
{
    const QString key = QString::number(nErrorNo);
    const QString text = m_errors->value(key).toString();
    // Example: error 42 with no entry, or an empty one, gives "42".
    return text.isEmpty() ? key : text;
}

void CErrorMessager::onShowError(int nErrorNo)
{
    // Error boxes are always critical (type 2), under the "System.Prompt" title.
    onShowMessageBox(QStringLiteral("System.Prompt"), errorText(nErrorNo), 2);
}
