/*
 * A frameless floating panel for a window's picture colours: four sliders from 1 to 128 for
 * brightness, hue, contrast and saturation, each with a value label, under a title bar, with two
 * buttons below. Moving any slider emits colorChanged with all four current values, while
 * setColorValue loads values without emitting by clearing m_emit for its duration. One button
 * emits colorDefault with the current values, the other emits defaultColor with none. The panel
 * grows itself on layout requests so translated texts fit.
 */
#include "ccolorcontrolwidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "textroom.h"
#include "videotypes.h"

namespace {
// The starting value of every slider and the starting text of its value label, so the two agree
// before any values are set.
const int kNeutralColour = 64;

QSlider *makeSlider(QWidget *host)
{
    auto *s = new QSlider(Qt::Horizontal, host);
    // The slider keeps values inside this range, so setColorValue(0, …) shows 1 and 200 shows 128.
    s->setRange(1, 128);
    // The neutral picture, as its value label reads until a window's values arrive.
    s->setValue(kNeutralColour);
    return s;
}

QLabel *makeLabel(QWidget *host, const QString &text)
{
    auto *l = new QLabel(text, host);
    return l;
}
} // namespace

CColorControlWidget::CColorControlWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("ColorControlWidget"));
    // Items stack from the top with no gaps: the 20-pixel title bar, then the form.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);

    m_title = new CDialogTitle(this);
    m_title->setSkinPath(GetSkinPath());
    m_title->hideMaxButton();
    m_title->setFixedHeight(20);
    // The title bar's buttons fit its 20 pixels.
    for (QToolButton *b : m_title->findChildren<QToolButton *>()) {
        b->setFixedSize(20, 20);
        b->setIconSize(QSize(14, 14));
    }
    m_title->setTitle(GetLangText(QStringLiteral(LANGKEY("Title.ColorTitle"))));
    layout->addWidget(m_title);

    m_formHost = new QWidget(this);
    layout->addWidget(m_formHost);
    // setupForm creates every caption, slider, value label and button used below, so it must run
    // before their texts are set and before the connects.
    setupForm(m_formHost);

    m_brightness->setText(GetLangText(QStringLiteral(LANGKEY("Color.Brightness"))));
    m_hue->setText(GetLangText(QStringLiteral(LANGKEY("Color.Hue"))));
    m_contrast->setText(GetLangText(QStringLiteral(LANGKEY("Color.Contrast"))));
    m_saturation->setText(GetLangText(QStringLiteral(LANGKEY("Color.Saturation"))));
    m_btnSetDefalut->setText(GetLangText(QStringLiteral(LANGKEY("Color.SetWndDefault"))));
    // At least as wide as its text in this language needs, with the skin's padding.
    m_btnSetDefalut->setMinimumWidth(
        qMax(85, m_btnSetDefalut->fontMetrics().horizontalAdvance(m_btnSetDefalut->text()) + 28));
    m_btnDefalut->setText(GetLangText(QStringLiteral(LANGKEY("Title.SetDefault"))));
    m_btnDefalut->setFixedSize(70, 21);
    keepTextRoom(m_btnSetDefalut);
    keepTextRoom(m_btnDefalut);
    m_chromaValue->setFixedWidth(25);
    // A caption is 64 pixels wide at most, unless its text in this language needs more.
    for (QLabel *caption : {m_brightness, m_hue, m_contrast, m_saturation}) {
        caption->ensurePolished();
        caption->setMaximumWidth(qMax(64, caption->sizeHint().width()));
    }

    // The value label first, so it shows the value whatever the slot does.
    connect(m_chromaSlider, SIGNAL(valueChanged(int)), m_chromaValue, SLOT(setNum(int)));
    // m_chromaSlider is the brightness slider: brightness() reads it and its change fills the
    // first place of colorChanged.
    connect(m_chromaSlider, SIGNAL(valueChanged(int)), this, SLOT(onBrightnessChanged(int)));
    connect(m_hueSlider, SIGNAL(valueChanged(int)), m_hueValue, SLOT(setNum(int)));
    connect(m_hueSlider, SIGNAL(valueChanged(int)), this, SLOT(onHueChanged(int)));
    connect(m_contrastSlider, SIGNAL(valueChanged(int)), m_contrastValue, SLOT(setNum(int)));
    connect(m_contrastSlider, SIGNAL(valueChanged(int)), this, SLOT(onContrastChanged(int)));
    connect(m_saturationSlider, SIGNAL(valueChanged(int)), m_saturationValue, SLOT(setNum(int)));
    connect(m_saturationSlider, SIGNAL(valueChanged(int)), this, SLOT(onSaturationChanged(int)));
    connect(m_btnDefalut, SIGNAL(clicked()), this, SLOT(onDefault()));
    connect(m_btnSetDefalut, SIGNAL(clicked()), this, SLOT(onSetDefault()));

    // A frameless window of its own rather than a child held in a layout.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Never below what the layout needs, so the side bar places it by its real width.
    resize(QSize(200, 100).expandedTo(minimumSizeHint()));
    // From here on, slider moves reach colorChanged through emitChanged.
    m_emit = true;
}

bool CColorControlWidget::event(QEvent *event)
{
    // The base class handles the event first; the growth check then sees the layout it settled.
    const bool done = QFrame::event(event);
    // Placed by hand in the window it floats over: it grows with its form (the buttons take the
    // room their texts need once shown).
    if (event->type() == QEvent::LayoutRequest) {
        // Grows only: a 200×100 panel whose form now needs 230×110 becomes 230×110, while one
        // already larger keeps its size.
        const QSize need = size().expandedTo(minimumSizeHint());
        if (need != size())
            resize(need);
    }
    return done;
}

void CColorControlWidget::setupForm(QWidget *host)
{
    host->resize(225, 117);
    gridLayout = new QGridLayout(host);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Captions and values keep clear of their sliders (2 pixels ran the texts into the grooves).
    gridLayout->setHorizontalSpacing(6);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(10, 6, 6, 6);

    const QString initial = QString::number(kNeutralColour);
    m_brightness = makeLabel(host, QString());
    m_hue = makeLabel(host, QString());
    m_contrast = makeLabel(host, QString());
    m_saturation = makeLabel(host, QString());
    m_chromaValue = makeLabel(host, initial);
    m_hueValue = makeLabel(host, initial);
    m_contrastValue = makeLabel(host, initial);
    m_saturationValue = makeLabel(host, initial);
    m_chromaSlider = makeSlider(host);
    m_hueSlider = makeSlider(host);
    m_contrastSlider = makeSlider(host);
    m_saturationSlider = makeSlider(host);
    m_chromaSlider->setObjectName(QStringLiteral("m_chromaSlider"));
    m_hueSlider->setObjectName(QStringLiteral("m_hueSlider"));
    m_contrastSlider->setObjectName(QStringLiteral("m_contrastSlider"));
    m_saturationSlider->setObjectName(QStringLiteral("m_saturationSlider"));

    QLabel *captions[4] = {m_brightness, m_hue, m_contrast, m_saturation};
    QSlider *sliders[4] = {m_chromaSlider, m_hueSlider, m_contrastSlider, m_saturationSlider};
    QLabel *values[4] = {m_chromaValue, m_hueValue, m_contrastValue, m_saturationValue};
    // Each row puts its caption in column 0, its slider across columns 1 and 2 and its value in
    // column 3; row 4 puts the two buttons under the sliders.
    for (int row = 0; row < 4; ++row) {
        // This 64-pixel cap is widened in the constructor once the translated caption is known.
        captions[row]->setMaximumWidth(64);
        gridLayout->addWidget(captions[row], row, 0);
        gridLayout->addWidget(sliders[row], row, 1, 1, 2);
        gridLayout->addWidget(values[row], row, 3);
    }
    m_btnSetDefalut = new QToolButton(host);
    m_btnSetDefalut->setObjectName(QStringLiteral("m_btnSetDefalut"));
    m_btnSetDefalut->setMinimumSize(85, 21);
    m_btnDefalut = new QToolButton(host);
    m_btnDefalut->setObjectName(QStringLiteral("m_btnDefalut"));
    m_btnDefalut->setMinimumSize(70, 21);
    gridLayout->addWidget(m_btnSetDefalut, 4, 1);
    gridLayout->addWidget(m_btnDefalut, 4, 2);
}

int CColorControlWidget::brightness() const { return m_chromaSlider->value(); }
int CColorControlWidget::contrast() const { return m_contrastSlider->value(); }
int CColorControlWidget::saturation() const { return m_saturationSlider->value(); }
int CColorControlWidget::hue() const { return m_hueSlider->value(); }

void CColorControlWidget::setColorValue(int brightness, int contrast, int saturation, int hue)
{
    // With m_emit cleared the four setValue calls still update the value labels but emit no
    // colorChanged; a value equal to the slider's current one emits nothing at all.
    m_emit = false;
    m_chromaSlider->setValue(brightness);
    m_contrastSlider->setValue(contrast);
    m_saturationSlider->setValue(saturation);
    m_hueSlider->setValue(hue);
    m_emit = true;
}

// The single gate for colorChanged; colorDefault and defaultColor do not pass through it.
void CColorControlWidget::emitChanged(int b, int c, int s, int h)
{
    if (m_emit)
        emit colorChanged(b, c, s, h);
}

void CColorControlWidget::onBrightnessChanged(int nValue)
{
    // Runs after the slider has moved, so nValue equals brightness(); the other three are read
    // fresh from their sliders.
    emitChanged(nValue, contrast(), saturation(), hue());
}

void CColorControlWidget::onContrastChanged(int nValue)
{
    emitChanged(brightness(), nValue, saturation(), hue());
}

void CColorControlWidget::onSaturationChanged(int nValue)
{
    emitChanged(brightness(), contrast(), nValue, hue());
}

void CColorControlWidget::onHueChanged(int nValue)
{
    emitChanged(brightness(), contrast(), saturation(), nValue);
}

void CColorControlWidget::onSetDefault()
{
    // Slider moves made by slots that run during this emission emit no colorChanged; the four
    // values sent are the sliders' current ones.
    m_emit = false;
    emit colorDefault(brightness(), contrast(), saturation(), hue());
    m_emit = true;
}

void CColorControlWidget::onDefault()
{
    // defaultColor carries no values; as in onSetDefault, slider moves made while its slots run
    // emit no colorChanged.
    m_emit = false;
    emit defaultColor();
    m_emit = true;
}
