#pragma once
// A row of groups that wraps: the groups stand side by side, the last one at the right edge,
// while the row is wide enough for all of them; else each group that no longer fits starts a
// new line below. The row asks only for its widest group's width, so a larger font (120 or
// 144 DPI) or a longer translation adds lines instead of widening the window.
#include <QLayout>
#include <QList>

class CWrapLayout : public QLayout
{
public:
    explicit CWrapLayout(QWidget *parent = nullptr, int spacing = 6);
    ~CWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return m_items.size(); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the groups out in rect (moves them when apply); returns the height they take.
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
