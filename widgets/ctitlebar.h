#pragma once
// Title bars of the frameless windows: minimise, maximise and close buttons, dragging of the
// window, maximise and restore. The look comes from the style sheet through the object names
// ("DlgTitleBar", "SysMin", "SysMax", "SysClose").
#include <QFrame>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QToolButton;

class CTitleBar : public QFrame
{
    Q_OBJECT
public:
    // `window` is the window the bar controls and the bar's parent; not owned.
    explicit CTitleBar(QWidget *window);
    ~CTitleBar() override;

    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QString title() const { return m_title; }

    void hideMaxButton();
    void hideMinMaxButtons();
    void setMaxButtonVisible(bool visible);
    void setMinButtonVisible(bool visible);
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    bool isMaximized() const { return m_maximized; }
    void setFollower(CTitleBar *follower);
    void moveWindow(int x, int y);
    QWidget *controlledWindow() const { return m_window; }
    // A drag of the window by another of its parts (a tab row, a logo), as a drag of the bar:
    // a maximised window is restored first. Positions are global.
    void dragStart(const QPoint &global);
    void dragTo(const QPoint &global);
    void dragEnd();

    static void setSharedNormalRect(const QRect &rect);
    static QRect sharedNormalRect();
    CTitleBar *syncWithWindow();

    QToolButton *minButton() const { return m_btnMin; }
    QToolButton *maxButton() const { return m_btnMax; }
    QToolButton *closeButton() const { return m_btnClose; }
    // A close button of a window without a title bar, given the bars' own close mark and size,
    // so that every close mark looks alike.
    static void dressAsCloseButton(QToolButton *button);

public slots:
    virtual void setSkinPath(const QString &path);
    virtual void onMinimal() = 0;
    virtual void onMaxNormal(bool checked = false) = 0;
    virtual void onClose() = 0;
    void setTitle(const QString &title);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void placeButtons();

    // Room right of the buttons, and left of them for a caption.
    static constexpr int kButtonsRight = 20;
    static constexpr int kCaptionGap = 6;

    bool m_maximized = false;
    QRect m_normalGeometry;
    QColor m_backgroundColor = Qt::black;
    QString m_title;
    bool m_pressed = false;
    QPoint m_windowPosAtPress;
    QPoint m_mousePosAtPress;
    static constexpr int kButtonSide = 30;
    QSize m_buttonSize = QSize(kButtonSide, kButtonSide);
    QWidget *m_window = nullptr;
    QToolButton *m_btnMin = nullptr;
    QToolButton *m_btnMax = nullptr;
    QToolButton *m_btnClose = nullptr;
    CTitleBar *m_follower = nullptr;
    bool m_locked = false;
};

class CDialogTitle : public CTitleBar
{
    Q_OBJECT
public:
    explicit CDialogTitle(QWidget *window);

public slots:
    void onMinimal() override;
    void onMaxNormal(bool checked = false) override;
    void onClose() override;

signals:
    void closed();

protected:
    // The title at the left, cut with "..." before the buttons.
    void paintEvent(QPaintEvent *event) override;
    // A title cut so shows whole as the bar's tip (a tip of the bar's own stays as it is).
    bool event(QEvent *event) override;

private:
    // Where the title is drawn: from the left, clear of the buttons shown.
    QRect titleRoom() const;
};

class CLogoTitle : public CDialogTitle
{
    Q_OBJECT
public:
    explicit CLogoTitle(QWidget *window);

    void setText(const QString &text);
    QLabel *logoLabel() const { return m_logo; }
    QLabel *captionLabel() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int captionLeft() const;

    QLabel *m_logo = nullptr;
    QLabel *m_caption = nullptr;
};

// Gives a frameless window its logo title bar (caption and window title from the text key) at
// the top of a new vertical layout, as the query and playback windows have it.
CLogoTitle *installLogoTitle(QWidget *window, const QString &titleKey);
