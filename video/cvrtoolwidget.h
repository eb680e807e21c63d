#pragma once
// The fisheye tool strip: mount and display-shape choices of a fisheye window.
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QToolButton;

class CVRToolWidget : public QWidget
{
    Q_OBJECT
public:
    CVRToolWidget(int fishType, int mount, int shape, QWidget *parent = nullptr);
    ~CVRToolWidget() override;

    void setMountAndShape(int mount, int shape);
    void setSmallButtons(bool small);
    // 1 for fish types 1, 2 and 4; 2 for 3 and 5; 0 otherwise.
    int layoutKind() const;
    int mount() const { return m_mount; }
    int shape() const { return m_shape; }
    QToolButton *ceilingButton() const { return m_ceiling; }
    QToolButton *wallButton() const { return m_wall; }
    QButtonGroup *shapeGroup() const { return m_group; }

    // Name of a shape (its tooltip key and icon stem), empty outside 0..10.
    static QString shapeName(int shape);
    // The folder of the fisheye images: the application folder followed by "/skin/VR/icons".
    static QString iconDir();
    // The style sheet of a button whose icons are VR_<name>_Normal/Select.png in iconDir.
    static QString buttonStyle(const QString &iconDir, const QString &name);

signals:
    void sig_setVRMountAndShapeType(int mount, int shape);

public slots:
    void onBtnClicked(int id);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QToolButton *makeButton(const QString &iconDir, const QString &icon, const QString &tip);

    QToolButton *m_ceiling = nullptr;
    QToolButton *m_wall = nullptr;
    QButtonGroup *m_group = nullptr;
    QGridLayout *m_layout = nullptr;
    int m_fishType;
    int m_mount;
    int m_shape;
    int m_small = -1;
};
