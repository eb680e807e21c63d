#pragma once
// The colour panel that all grids share: brightness, contrast, saturation and hue.
#include <QWidget>

class CColorControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CColorControlWidget(QWidget *parent = nullptr);

    // Moves the sliders without emitting any change.
    void setColorValue(int brightness, int contrast, int saturation, int hue);
    int brightness() const { return m_values[0]; }
    int contrast() const { return m_values[1]; }
    int saturation() const { return m_values[2]; }
    int hue() const { return m_values[3]; }

signals:
    void defaultColor();
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void colorChanged(int brightness, int contrast, int saturation, int hue);

private:
    int m_values[4] = {64, 64, 64, 64};
};
