#include "cloadingwidget.h"

#include "cinitlanguage.h"
#include "modalseam.h"

#include <QEventLoop>
#include <QLabel>
#include <QMovie>

CLoadingWidget *CLoadingWidget::instance()
{
    // Lives until the process ends.
    static CLoadingWidget *s_instance = new CLoadingWidget;
    return s_instance;
}

CLoadingWidget::CLoadingWidget()
    : QDialog(nullptr)
    , m_label(new QLabel(this))
    , m_movie(new QMovie(CInitLanguage::instance()->skinPath() + QStringLiteral("/image/loading.gif"),
                         QByteArray()))
{
    setObjectName(QStringLiteral("LoadingWidget"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_label->setFixedSize(124, 124);
    m_label->setBaseSize(124, 124);
    if (m_movie->isValid()) {
        m_label->setMovie(m_movie);
        m_movie->start();
    }
}

CLoadingWidget::~CLoadingWidget() = default;

int CLoadingWidget::hold()
{
    if (++m_lastHold <= 0)
        m_lastHold = 1;
    m_holds.append(m_lastHold);
    // Shown for work that lets the operator go on until someone waits for it.
    if (!isVisible())
        showModal(!m_waits.isEmpty());
    return m_lastHold;
}

void CLoadingWidget::release(int hold)
{
    if (!m_holds.removeOne(hold))
        return;
    for (const Wait &w : qAsConst(m_waits))
        if (w.hold == hold)
            w.loop->quit();
    if (m_holds.isEmpty())
        hide();
}

bool CLoadingWidget::isHeld(int hold) const
{
    return m_holds.contains(hold);
}

void CLoadingWidget::wait(int hold)
{
    m_waitFor.append(hold);
    // What would ask the operator meanwhile (a box, a restart) waits for the end of the wait.
    const ModalSeam::Hold boxes;
    ModalSeam::exec(this);
    m_waitFor.removeLast();
}

int CLoadingWidget::exec()
{
    const int hold = m_waitFor.isEmpty() ? 0 : m_waitFor.last();
    if (!isHeld(hold))
        return 0;
    showModal(true);
    QEventLoop loop;
    m_waits.append({hold, &loop});
    loop.exec(QEventLoop::DialogExec);
    m_waits.removeLast();
    // Holds nobody waits for (work that lets the operator go on) no longer block input.
    if (m_waits.isEmpty() && isHeld())
        showModal(false);
    return 0;
}

void CLoadingWidget::reject()
{
    if (isHeld())
        return;
    QDialog::reject();
}

void CLoadingWidget::showModal(bool modal)
{
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        // The modality of a shown window changes only when it is shown again.
        hide();
        setWindowModality(wanted);
    }
    // Over the window that waits, not in the middle of the screen away from it.
    if (!isVisible()) {
        ModalSeam::placeOverWindowInUse(this);
        show();
    }
}
