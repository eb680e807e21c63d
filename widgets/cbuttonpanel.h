#pragma once
// Titled group of large text-under-icon buttons with a tip line showing the hovered
// button's tip. Clicks are reported by id.
#include <QWidget>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QAbstractButton;

class CButtonPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CButtonPanel(QWidget *parent = nullptr);

    // Adds a button; id -1 takes the next number of the sequence shared by all panels.
    // Returns the id used.
    int addButton(const QString &text, const QString &tip, const QIcon &icon, int id,
                  const QSize &size);
    void setButtonHidden(int id, bool hidden);
    void setTitle(const QString &title);
    QAbstractButton *button(int id) const;
    QString tipText() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void btnClicked(int id);

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_buttonRow;
    QGroupBox *m_groupBox;
    QLabel *m_tip;
    QFrame *m_filler;
};
