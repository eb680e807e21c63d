/*
 * Builds the frame shared by the record query windows in two calls. buildQueryWindow lays the
 * title and the body holding the left panel into a zero-margin vertical layout on the window, and
 * returns the pieces. addQueryWindowBottom then appends the hidden bottom frame and the strip to
 * that same layout. Because addWidget appends, the bottom goes below whatever the layout holds
 * when it is called, so it comes after buildQueryWindow.
 */
#include "querywindowparts.h"

#include "cdownloadlist.h"
#include "cinitlanguage.h"
#include "cmytabwidget.h"
#include "ctitlebar.h"
#include "skincolors.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

Qt::WindowFlags queryWindowFlags()
{
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
}

QueryWindowParts buildQueryWindow(QFrame *window, const char *titleKey)
{
    QueryWindowParts parts;
    parts.layout = new QVBoxLayout(window);
    parts.layout->setContentsMargins(0, 0, 0, 0);
    parts.layout->setSpacing(0);

    CInitLanguage *language = CInitLanguage::instance();
    parts.title = new CLogoTitle(window);
    // The title joins the translated client name and the translated window key with a dash.
    // titleKey is read as UTF-8, and the result is given to both setTitle and setText.
    const QString title = QStringLiteral("%1-%2").arg(language->translate(QStringLiteral("Top.Client")),
                                                      language->translate(QString::fromUtf8(titleKey)));
    parts.title->setTitle(title);
    parts.title->setText(title);
    parts.title->setFixedHeight(70);
    parts.title->setBackgroundColor(titleColor());
    parts.title->setSkinPath(language->skinPath());
    parts.title->setStyleSheet(QStringLiteral("color:white"));
    parts.layout->addWidget(parts.title);

    auto *body = new QFrame(window);
    parts.bodyLayout = new QHBoxLayout(body);
    parts.bodyLayout->setContentsMargins(0, 0, 0, 0);
    parts.bodyLayout->setSpacing(0);
    parts.bodyLayout->setAlignment(Qt::AlignLeft);
    // Stretch 1 gives the body all the height that the fixed-height title and bottom parts leave.
    parts.layout->addWidget(body, 1);
    parts.leftPanel = new CPlaybackLeftPanel(body);
    parts.bodyLayout->addWidget(parts.leftPanel);
    return parts;
}

CBottomFrame *addQueryWindowBottom(QFrame *window, QVBoxLayout *layout)
{
    auto *bottomBar = new QFrame(window);
    bottomBar->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    bottomBar->setFixedHeight(25);
    auto *bottom = new CBottomFrame(window);
    bottom->setObjectName(QStringLiteral("PlayBackBottom"));
    bottom->setMinimumHeight(90);
    bottom->contentLayout()->addWidget(new QStackedWidget(bottom));
    // The bottom frame starts hidden, so until it is shown only the 25-pixel strip sits below the
    // body.
    bottom->hide();
    // The frame is added before the strip, because addWidget appends and the frame must sit above
    // it.
    layout->addWidget(bottom);
    layout->addWidget(bottomBar);
    return bottom;
}
