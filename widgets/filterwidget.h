#pragma once
// Search box above device trees and lists: a line edit with a clear button that fades in
// while there is text. filterChanged reports the operator's edits only.
#include <QLineEdit>
#include <QToolButton>

class HintLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HintLineEdit(QWidget *parent = nullptr);

    bool focusRefused() const { return m_refuseFocus; }
    void setFocusRefused(bool refuse);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    const Qt::FocusPolicy m_defaultFocusPolicy;
    bool m_refuseFocus = false;
};

class IconButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    explicit IconButton(QWidget *parent = nullptr);

    float fader() const { return m_fader; }
    void setFader(float value);
    // Fades to fully visible or fully transparent.
    void animateVisible(bool visible);

    static int fadeDuration() { return 160; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_fader = 0.0f;
};

class FilterWidget : public QWidget
{
    Q_OBJECT
public:
    // Layout mode 0 pushes the line edit to the right end; 1 lets it fill the widget.
    explicit FilterWidget(QWidget *parent = nullptr, int layoutMode = 1);

    QString text() const;
    bool focusRefused() const;
    void setFocusRefused(bool refuse);

    HintLineEdit *lineEdit() const { return m_editor; }
    IconButton *clearButton() const { return m_button; }

    // Width kept free for the clear button at the end of the line edit.
    static int clearButtonWidth(const QStyle *style);

signals:
    void filterChanged(const QString &text);

public slots:
    void reset();
    void checkButton(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HintLineEdit *m_editor;
    IconButton *m_button;
    QString m_oldText;
};
