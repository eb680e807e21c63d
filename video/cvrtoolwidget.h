#pragma once
// The fisheye tool strip: mount and display-shape choices of a fisheye window.
#include <QWidget>

class CVRToolWidget : public QWidget
{
    Q_OBJECT
public:
    CVRToolWidget(int fishType, int mount, int shape, QWidget *parent = nullptr);

    void setMountAndShape(int mount, int shape);
    void setSmallButtons(bool small);
    // 1 or 2 by the fish type.
    int layoutKind() const { return m_kind; }
    int mount() const { return m_mount; }
    int shape() const { return m_shape; }

signals:
    void sig_setVRMountAndShapeType(int mount, int shape);

private:
    int m_fishType;
    int m_kind;
    int m_mount = 0;
    int m_shape = 0;
    int m_small = -1;
};
