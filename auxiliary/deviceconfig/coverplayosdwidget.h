#pragma once
// One overlay text on the OSD preview: a white box with its label, dragged with the mouse
// inside the preview area.
#include <QRect>
#include <QWidget>

class QLabel;

class COverplayOSDWidget : public QWidget
{
    Q_OBJECT
public:
    enum Kind { ChannelTitle = 0, DateTime = 1 };

    COverplayOSDWidget(QWidget *parent, int kind);
    ~COverplayOSDWidget() override;

    // Font, preview area and drag limits (from the box's current size), text; resets the drag origin.
    void setArea(int x, int y, int width, int height, const QString &text);
    QFont labelFont() const;
    // Width that holds the whole text in the font the label draws with (0 for no text).
    int textWidth(const QString &text) const;
    // The font the label draws with, the skin's style sheets taken into account.
    QFont drawnFont() const;
    // The same without smoothing: what titlePicture draws with.
    QFont bitmapFont() const;
    // The box as the device draws it: white, the text in black in the label's font without
    // smoothing, at the box's size. Drawn here, so that no style sheet colours it.
    QImage titlePicture() const;

    int kind() const { return m_kind; }
    QString text() const { return m_text; }
    QLabel *label() const { return m_label; }
    bool isDragging() const { return m_dragging; }
    QRect dragLimits() const { return QRect(QPoint(m_minX, m_minY), QPoint(m_maxX, m_maxY)); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLabelFont();

    QLabel *m_label;
    QString m_text;
    int m_kind;
    bool m_dragging = false;
    QPoint m_pressPos;
    QRect m_startGeometry;
    int m_areaWidth = 0;
    int m_areaHeight = 0;
    int m_minX = 0;
    int m_minY = 0;
    int m_maxX = 0;
    int m_maxY = 0;
};
