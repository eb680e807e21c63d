#include "cloadingwidget.h"

#include "cinitlanguage.h"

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
