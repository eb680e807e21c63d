/*
 * Builds the tool bar under a video grid. A private struct creates the buttons, menus and actions.
 * The constructor then lays them out, styles them, translates their texts and connects them, in an
 * order where each step needs the one before. One exclusive action group links the six count
 * buttons and the More entries, turning a chosen count into changePageNum. The four window buttons
 * share one slot that turns the sender into a button type.
 */
#include "cwndmonitortoolbar.h"
#include "skincolors.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include "auxwidgetimages.h"
#include "cinitlanguage.h"
#include "textroom.h"

namespace {

// Count button i carries kCounts[i] and shows image number i+1. For example, the third button
// (index 2) shows image 3 and asks for 6 windows.
const int kCounts[6] = {1, 4, 6, 8, 9, 16};

// Narrow padding of its own; colours from the skin (without a skin: dark text on a light bar).
QString barStyle()
{
    // Returns the skin variable's colour as a name, or the light fallback when the skin lacks the
    // variable.
    auto skin = [](const char *name, const QColor &light) { return skinVariableColor(QLatin1String(name), light).name(); };
    const QString back = skinVariables().contains(QStringLiteral("$panel"))
                             ? skin("$panel", Qt::white)
                             : QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                              "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255))");
    // %1 and %4 read the same border variable and differ only in their fallbacks. Without a skin,
    // buttons get a dddddd outset on the left and a cccccc outset on the right.
    return QStringLiteral("QWidget{border-bottom:1px solid %1;background:%2;color:%3;}"
                          "QToolButton{border-top:0px;border-left:1px outset %4;border-right:1px outset %1;padding:0px 2px;font-size:8pt;}"
                          "QToolButton:checked{border-left:1px inset %4;border-right:1px inset %1}")
        .arg(skin("$border", QColor(0xcc, 0xcc, 0xcc)), back, skin("#Text", QColor(0x20, 0x20, 0x20)),
             skin("$border", QColor(0xdd, 0xdd, 0xdd)));
}

// A glyph drawn dark grey for a light bar, its grey parts in the skin's text colour (its
// coloured parts, a green speaker, stay as they are).
QIcon barIcon(const QString &path)
{
    // Converting to ARGB32 lets each scan line be read as QRgb values.
    QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // Without a #Text colour, the icon keeps its own colours.
    if (!skinVariables().contains(QStringLiteral("#Text")))
        return QIcon(QPixmap::fromImage(image));
    const QColor text = skinVariableColor(QStringLiteral("#Text"), Qt::black);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int hi = qMax(qMax(qRed(c), qGreen(c)), qBlue(c));
            const int lo = qMin(qMin(qRed(c), qGreen(c)), qBlue(c));
            // A pixel is recoloured when it is visible, nearly grey (channel spread under 16) and
            // dark (brightest channel under 128), and its alpha is kept. For example, (60,60,70)
            // has a spread of 10 and is recoloured, (40,160,40) has a spread of 120 and is kept,
            // and (200,200,200) is too bright and is kept.
            if (qAlpha(c) > 0 && hi - lo < 16 && hi < 128)
                line[x] = qRgba(text.red(), text.green(), text.blue(), qAlpha(c));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QString countButtonStyle(int n)
{
    return QStringLiteral("QToolButton{background-image:url(:/resources/images/button%1 normal.png)}"
                          "QToolButton:checked{background-image:url(:/resources/images/button%1 press.png)}")
        .arg(n);
}

} // namespace

// The voice menu has no parent, so the private struct's destructor deletes it.
CVoiceControl::CVoiceControl()
    : QMenu(nullptr)
{
    setFixedSize(30, 70);
}

// Every widget starts without a parent, and the argument is unused. initLayout later puts the
// buttons into the bar's layout. The 25 and 36 actions are created by the More menu, which owns
// them.
CWndMonitorToolBarPrivate::CWndMonitorToolBarPrivate(QObject *)
    : stop(new QToolButton)
    , capture(new QToolButton)
    , record(new QToolButton)
    , audio(new QToolButton)
    , voice(new QToolButton)
    , count{new QToolButton, new QToolButton, new QToolButton, new QToolButton, new QToolButton, new QToolButton}
    , more(new QToolButton)
    , moreMenu(new QMenu)
    , action25(moreMenu->addAction(QStringLiteral("25")))
    , action36(moreMenu->addAction(QStringLiteral("36")))
    , voiceMenu(new CVoiceControl)
{
    // With InstantPopup, pressing More or voice opens the menu at once, with no separate arrow.
    more->setMenu(moreMenu);
    more->setPopupMode(QToolButton::InstantPopup);
    voice->setMenu(voiceMenu);
    voice->setPopupMode(QToolButton::InstantPopup);
}

CWndMonitorToolBarPrivate::~CWndMonitorToolBarPrivate()
{
    // The buttons belong to the tool bar's layout by now; the two menus have no parent.
    delete moreMenu;
    delete voiceMenu;
}

void CWndMonitorToolBarPrivate::initActions(QObject *groupParent)
{
    // The group is exclusive, so checking any count, including 25 or 36, unchecks the others.
    countGroup = new QActionGroup(groupParent);
    countGroup->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        countAction[i] = new QAction(countGroup);
        countAction[i]->setData(kCounts[i]);
    }
    action25->setData(25);
    action36->setData(36);
    for (QAction *a : countAction)
        countGroup->addAction(a);
    countGroup->addAction(action25);
    countGroup->addAction(action36);
    // Each count button takes its action as default action, so the button mirrors the action's
    // checked state and triggers it when clicked.
    for (int i = 0; i < 6; ++i)
        count[i]->setDefaultAction(countAction[i]);
}

CWndMonitorToolBar::CWndMonitorToolBar(QWidget *parent)
    : QFrame(parent)
    , d(new CWndMonitorToolBarPrivate(this))
{
    initAuxWidgetImages();
    videoshared::initResources();
    // The order matters: initLayout calls initActions, which creates countGroup, and
    // initConnections connects to that group.
    initLayout();
    initStyle();
    setButtonTexts();
    initConnections();
}

CWndMonitorToolBar::~CWndMonitorToolBar()
{
    delete d;
}

void CWndMonitorToolBar::initLayout()
{
    m_currentCountButton = nullptr;
    setFixedHeight(25);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *b : {d->stop, d->capture, d->record, d->audio, d->voice})
        layout->addWidget(b);
    layout->addStretch(1);
    // The count buttons and More come after the stretch, so they sit at the right edge.
    for (QToolButton *b : d->count)
        layout->addWidget(b);
    layout->addWidget(d->more);
    d->initActions(this);
    // Checkability is set once the actions exist.
    for (QAction *a : d->countAction)
        a->setCheckable(true);
    d->action25->setCheckable(true);
    d->action36->setCheckable(true);
    d->record->setCheckable(true);
    d->audio->setCheckable(true);
}

void CWndMonitorToolBar::initStyle()
{
    d->stop->setIcon(barIcon(QStringLiteral(":/resources/images/stop.png")));
    d->capture->setIcon(barIcon(QStringLiteral(":/resources/images/snapshot.png")));
    d->record->setIcon(barIcon(QStringLiteral(":/resources/images/unrecord.png")));
    d->audio->setIcon(barIcon(QStringLiteral(":/resources/images/audio.png")));
    setStyleSheet(barStyle());
    for (QToolButton *b : {d->stop, d->capture, d->record, d->audio}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    d->stop->setFixedSize(75, 25);
    d->capture->setFixedSize(80, 25);
    d->record->setFixedSize(75, 25);
    d->audio->setFixedSize(75, 25);
    // As wide as their texts need where the font is larger (120 or 144 DPI); 25 px high.
    for (QToolButton *b : {d->stop, d->capture, d->record, d->audio})
        keepTextRoom(b, Qt::Horizontal);
    // The voice button is only 15 px wide, just enough for its menu.
    d->voice->setFixedSize(15, 25);
    for (int i = 0; i < 6; ++i) {
        d->count[i]->setFixedSize(41, 25);
        d->count[i]->setStyleSheet(countButtonStyle(i + 1));
    }
    d->more->setFixedSize(50, 25);
    // Hides the arrow Qt draws on a button with a menu.
    d->more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator {image: None;}"));
}

void CWndMonitorToolBar::setButtonTexts()
{
    CInitLanguage *lang = CInitLanguage::instance();
    d->stop->setText(lang->translate(LANGKEY("MonitorBar.Stop")));
    d->capture->setText(lang->translate(LANGKEY("MonitorBar.Capture")));
    d->record->setText(lang->translate(LANGKEY("MonitorBar.Record")));
    d->audio->setText(lang->translate(LANGKEY("MonitorBar.Audio")));
    d->more->setText(lang->translate(LANGKEY("MonitorBar.More")));
}

void CWndMonitorToolBar::initConnections()
{
    // Every count action, including 25 and 36, reaches onFrameButtonClick through the group.
    connect(d->countGroup, &QActionGroup::triggered, this, &CWndMonitorToolBar::onFrameButtonClick);
    for (QToolButton *b : {d->stop, d->capture, d->record, d->audio})
        connect(b, &QToolButton::clicked, this, &CWndMonitorToolBar::OnWndBtnClicked);
}

void CWndMonitorToolBar::setButtonsEnabled(bool enabled)
{
    // The count buttons and More stay enabled.
    for (QToolButton *b : {d->stop, d->capture, d->record, d->audio, d->voice})
        b->setEnabled(enabled);
}

void CWndMonitorToolBar::SetShowWndNo(int nNum)
{
    // The previous count button is unchecked first. A count outside the six, such as 12, then
    // leaves no button checked.
    if (m_currentCountButton)
        m_currentCountButton->setChecked(false);
    for (int i = 0; i < 6; ++i) {
        if (kCounts[i] == nNum) {
            // setChecked does not emit triggered, so marking a count here never sends
            // changePageNum. For example, 9 matches index 4.
            d->countAction[i]->setChecked(true);
            d->count[i]->setChecked(true);
            m_currentCountButton = d->count[i];
            return;
        }
    }
    // 25 and 36 check their More entry.
    if (nNum == 25)
        d->action25->setChecked(true);
    else if (nNum == 36)
        d->action36->setChecked(true);
}

void CWndMonitorToolBar::setWndBtnState(Btn_type_EX btnType, int nState)
{
    // Any nonzero state checks the button. setChecked does not emit clicked, so no wndBtnClicked
    // follows.
    if (btnType == BTN_RECORD)
        d->record->setChecked(nState != 0);
    else if (btnType == BTN_AUDIO)
        d->audio->setChecked(nState != 0);
}

void CWndMonitorToolBar::onFrameButtonClick(QAction *action)
{
    // The action's data holds the count: 1, 4, 6, 8, 9, 16, 25 or 36.
    if (action)
        emit changePageNum(action->data().toInt());
}

void CWndMonitorToolBar::OnWndBtnClicked()
{
    // sender() is null when this is called directly rather than through a signal. A sender that is
    // none of the four buttons emits nothing.
    QObject *from = sender();
    if (!from)
        return;
    if (from == d->stop)
        emit wndBtnClicked(BTN_STOP);
    else if (from == d->capture)
        emit wndBtnClicked(BTN_CAPTURE);
    else if (from == d->record)
        emit wndBtnClicked(BTN_RECORD);
    else if (from == d->audio)
        emit wndBtnClicked(BTN_AUDIO);
}
