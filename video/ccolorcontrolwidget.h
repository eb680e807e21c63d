#pragma once
// The colour panel that all grids share: brightness, contrast, saturation and hue of the
// active window, each 1..128. The four-value signals always carry them in that order.
#include <QFrame>

class QGridLayout;
class QLabel;
class QSlider;
class QToolButton;
class CDialogTitle;

class CColorControlWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CColorControlWidget(QWidget *parent = nullptr);

    // Moves the sliders (clamped to 1..128) without emitting colorChanged.
    void setColorValue(int brightness, int contrast, int saturation, int hue);
    int brightness() const;
    int contrast() const;
    int saturation() const;
    int hue() const;

    // The form's widgets, rows top to bottom: brightness, hue, contrast, saturation.
    QGridLayout *gridLayout = nullptr;
    QLabel *m_saturation = nullptr;
    QLabel *m_contrastValue = nullptr;
    QLabel *m_hue = nullptr;
    QLabel *m_hueValue = nullptr;
    QLabel *m_contrast = nullptr;
    QLabel *m_chromaValue = nullptr;
    QLabel *m_brightness = nullptr;
    QLabel *m_saturationValue = nullptr;
    QToolButton *m_btnSetDefalut = nullptr;
    QToolButton *m_btnDefalut = nullptr;
    QSlider *m_chromaSlider = nullptr;
    QSlider *m_hueSlider = nullptr;
    QSlider *m_contrastSlider = nullptr;
    QSlider *m_saturationSlider = nullptr;

    CDialogTitle *titleBar() const { return m_title; }

signals:
    void defaultColor();
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void colorChanged(int brightness, int contrast, int saturation, int hue);

public slots:
    void onBrightnessChanged(int nValue);
    void onContrastChanged(int nValue);
    void onSaturationChanged(int nValue);
    void onHueChanged(int nValue);
    void onSetDefault();
    void onDefault();

protected:
    bool event(QEvent *event) override;

private:
    void setupForm(QWidget *host);
    void emitChanged(int b, int c, int s, int h);

    CDialogTitle *m_title = nullptr;
    QWidget *m_formHost = nullptr;
    bool m_emit = false;
};
