#pragma once
#include <QFrame>
#include <QSize>

// A frame that reports key presses and can collapse to a 1-pixel strip along one edge of its
// parent while floating: edge kinds 1 and 2 collapse in width, 3 and 4 in height, others never.
class CFloatingFrame : public QFrame
{
    Q_OBJECT
public:
    CFloatingFrame(QWidget *parent, int edgeKind, QSize fullSize);

    void setFloating(bool floating);
    bool isFloating() const { return m_floating; }

signals:
    void sig_KeyPressEvent(int key);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_floating = false;
    int m_edgeKind;
    QSize m_fullSize;
};
