/*
 * Builds the bar of playback buttons and the sound toggle with its volume slider, and turns every
 * click into one commanded signal carrying a Command code. The playback window drives the enabled
 * state and the sound display through the set methods, which block the slider's signals so that
 * only the operator's changes emit a volume. The slow and fast buttons show their tip at once on
 * hover while the fast button is enabled.
 */
#include "cplaybackbar.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include "cinitlanguage.h"

namespace {

// The skin's glyphs are light, so the style's greyed version looks like the enabled one; a
// disabled button shows its glyph faded instead.
QIcon barIcon(const QString &path)
{
    const QPixmap normal(path);
    // The copy starts transparent, so the faded glyph keeps the transparent areas of the original.
    QPixmap faded(normal.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, normal);
    painter.end();
    QIcon icon(normal);
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

} // namespace

CPlayBackBar::CPlayBackBar(QWidget *parent)
    : QFrame(parent)
{
    setFixedHeight(42);
    m_play = makeButton(LANGKEY("Playback.Play"), "play");
    m_pause = makeButton(LANGKEY("Playback.Pause"), "pause");
    m_stop = makeButton(LANGKEY("Playback.Stop"), "stop");
    m_previous = makeButton(LANGKEY("Playback.PreOneFrame"), "preone");
    m_next = makeButton(LANGKEY("Playback.NextOneFrame"), "nextone");
    m_slow = makeButton(LANGKEY("Playback.Slow"), "slow");
    m_fast = makeButton(LANGKEY("Playback.Fast"), "fast");
    m_sound = new QToolButton(this);
    m_sound->setCheckable(true);
    m_sound->setMinimumSize(32, 32);
    // Drawn once in the middle of the button: a background picture would repeat its edge
    // beside it.
    m_sound->setStyleSheet(QStringLiteral(
        "QToolButton{background:transparent;image:url(':/release/skin/Pellmark/icon/novoice.png');border:0px;padding:0px;}"
        "QToolButton:checked{image:url(':/release/skin/Pellmark/icon/voice.png');}"));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setRange(0, 100);
    m_volume->setFixedWidth(100);

    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    // A right margin as wide as the left one: the volume slider's end stays inside the bar.
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addStretch(3);
    // Extra width splits 3 to 1 between the space before the buttons and the space between them
    // and the sound controls.
    for (QToolButton *b : {m_previous, m_slow, m_play, m_pause, m_stop, m_fast, m_next})
        layout->addWidget(b);
    layout->addStretch(1);
    layout->addWidget(m_sound);
    layout->addWidget(m_volume);

    // Sound starts off: unchecked, at volume 0 and disabled until the window enables it.
    m_sound->setChecked(false);
    m_sound->setEnabled(false);
    m_volume->setValue(0);
    m_volume->setEnabled(false);

    m_slow->installEventFilter(this);
    m_fast->installEventFilter(this);
    connect(m_play, SIGNAL(clicked()), this, SLOT(onPlay()));
    connect(m_stop, SIGNAL(clicked()), this, SLOT(onStop()));
    connect(m_pause, SIGNAL(clicked()), this, SLOT(onPause()));
    connect(m_fast, SIGNAL(clicked()), this, SLOT(onSpeed()));
    connect(m_slow, SIGNAL(clicked()), this, SLOT(onSlow()));
    connect(m_next, SIGNAL(clicked()), this, SLOT(onForward()));
    connect(m_previous, SIGNAL(clicked()), this, SLOT(onRewind()));
    // The toggle emits Sound with -1 for on and -2 for off, and a slider move emits Sound with the
    // volume itself, 0 to 100, so the two kinds of value never collide.
    connect(m_sound, SIGNAL(clicked(bool)), this, SLOT(onVoice(bool)));
    connect(m_volume, SIGNAL(valueChanged(int)), this, SLOT(onVoice()));
}

QToolButton *CPlayBackBar::makeButton(const char *tipKey, const char *icon)
{
    auto *b = new QToolButton(this);
    b->setToolTip(CInitLanguage::text(tipKey));
    b->setIcon(barIcon(QStringLiteral(":/release/skin/Pellmark/icon/%1.png").arg(QLatin1String(icon))));
    b->setMinimumSize(32, 30);
    b->setIconSize(QSize(32, 30));
    return b;
}

void CPlayBackBar::onPlay() { emit commanded(Play); }
void CPlayBackBar::onStop() { emit commanded(Stop); }
void CPlayBackBar::onPause() { emit commanded(Pause); }
void CPlayBackBar::onSpeed() { emit commanded(Fast); }
void CPlayBackBar::onSlow() { emit commanded(Slow); }
void CPlayBackBar::onForward() { emit commanded(NextFrame); }
void CPlayBackBar::onRewind() { emit commanded(PreviousFrame); }

void CPlayBackBar::onVoice(bool bEnable)
{
    emit commanded(Sound, bEnable ? -1 : -2);
}

void CPlayBackBar::onVoice()
{
    emit commanded(Sound, m_volume->value());
}

void CPlayBackBar::setControlsEnabled(bool on)
{
    for (QToolButton *b : {m_play, m_pause, m_stop, m_next, m_slow, m_fast})
        b->setEnabled(on);
    // The previous-frame button stays disabled even when every other control is enabled.
    m_previous->setEnabled(false);
    setSoundEnabled(on);
}

void CPlayBackBar::setWallControlsEnabled(bool on)
{
    for (QToolButton *b : {m_play, m_pause, m_stop})
        b->setEnabled(on);
    // On the wall only play, pause and stop can be enabled; the frame steps, speed and sound are
    // always off.
    for (QToolButton *b : {m_previous, m_next, m_slow, m_fast})
        b->setEnabled(false);
    setSoundEnabled(false);
}

// What the bar is told to show is no volume the operator chose: the slider says nothing of it.
void CPlayBackBar::setSoundEnabled(bool on)
{
    // setChecked emits no clicked signal, so the toggle sends no command either; only the slider
    // needs blocking.
    const QSignalBlocker quiet(m_volume);
    if (!on) {
        m_sound->setChecked(false);
        m_volume->setValue(0);
    }
    m_sound->setEnabled(on);
    // The slider is usable only while the toggle is both enabled and checked, and turning sound
    // off also unchecks the toggle and resets the slider to 0.
    m_volume->setEnabled(on && m_sound->isChecked());
}

void CPlayBackBar::setSound(bool on, int volume)
{
    const QSignalBlocker quiet(m_volume);
    m_sound->setChecked(on);
    m_volume->setEnabled(on);
    // With sound off the slider shows 0, whatever volume was passed.
    m_volume->setValue(on ? volume : 0);
}

void CPlayBackBar::setSpeedText(const QString &text)
{
    // An empty text puts back the default slow and fast tips.
    if (text.isEmpty()) {
        m_slow->setToolTip(CInitLanguage::text(LANGKEY("Playback.Slow")));
        m_fast->setToolTip(CInitLanguage::text(LANGKEY("Playback.Fast")));
        return;
    }
    m_slow->setToolTip(text);
    m_fast->setToolTip(text);
}

bool CPlayBackBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    // The set methods enable slow and fast together, so the fast button's state gates the tips of
    // both. The tip is shown straight away at the cursor on entry and hidden on leave.
    if (button && m_fast->isEnabled()) {
        if (event->type() == QEvent::Enter)
            QToolTip::showText(QCursor::pos(), button->toolTip(), button);
        else if (event->type() == QEvent::Leave)
            QToolTip::hideText();
    }
    return QFrame::eventFilter(watched, event);
}
