/*
 * A label placed in the video area's box layout, or in a new vertical layout when the area has
 * none, that shows the client's video exception texts. Only reports whose window handle equals the
 * area's current native window are shown; an empty text hides it.
 */
#include "cvideonotice.h"

#include "cclient.h"
#include "qsubwidget.h"

#include <QVBoxLayout>

CVideoNotice::CVideoNotice(QWidget *area)
    : QLabel(area)
    , m_area(area)
{
    setObjectName(QStringLiteral("DisplayNotice"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(QSubWidget::messageColor().name()));
    QLabel::hide();
    auto *layout = qobject_cast<QBoxLayout *>(area->layout());
    if (!layout)
        layout = new QVBoxLayout(area);
    layout->addWidget(this);
    connect(CClient::instance(), &CClient::videoException, this, &CVideoNotice::showFor);
}

void *CVideoNotice::videoHandle() const
{
    // Looked up at each report: the area's native window may be made anew between two opens.
    return reinterpret_cast<void *>(m_area->winId());
}

void CVideoNotice::clear()
{
    setText(QString());
    QLabel::hide();
}

void CVideoNotice::showFor(void *hWnd, const QString &text)
{
    // Reports for other windows are ignored.
    if (hWnd != videoHandle())
        return;
    setText(text);
    setVisible(!text.isEmpty());
}
