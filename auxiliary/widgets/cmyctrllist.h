#pragma once
// A scrolling column of checkable entries, each with a close cross at its right end. One
// entry at a time is current; clicks, changes of the current entry and removals are
// reported, and a receiver of preItemRemove can keep an entry.
#include "cmytoolbutton.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QScrollArea>
#include <QVariant>

class QButtonGroup;
class QVBoxLayout;

class CMyListItem : public CMyToolButton
{
    Q_OBJECT
public:
    // 26 pixels high and at most 209 wide.
    explicit CMyListItem(const QString &text, QWidget *parent = nullptr);
    // No size limits and no text.
    explicit CMyListItem(QWidget *parent = nullptr);

    virtual void setData(int key, const QVariant &value);
    QVariant data(int key) const;

    QRect closeRect() const { return m_closeRect; }
    bool isCloseHovered() const { return m_hovered; }
    bool isClosePressed() const { return m_pressed; }

signals:
    void close(CMyListItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();

    QRect m_closeRect;
    bool m_hovered = false;
    bool m_pressed = false;
    QMap<int, QVariant> m_data;
};

class CMyCtrlList : public QScrollArea
{
    Q_OBJECT
public:
    explicit CMyCtrlList(QWidget *parent = nullptr);
    ~CMyCtrlList() override;

    CMyListItem *addItem(const QString &text);
    int addItem(CMyListItem *item);
    virtual void removeItemAt(int index);
    // Takes the entry out without destroying it (it stays a hidden child); no signals.
    CMyListItem *takeItem(int index);
    // Takes the entry out without destroying it, then makes current as a removal does.
    // Returns the index of the entry that follows.
    int erase(int index);
    void clear();

    void setCurrentIndex(int index);
    void setCurrentItem(CMyListItem *item, bool notify = true);
    CMyListItem *currentItem() const;
    int currentIndex() const;
    CMyListItem *item(int index) const;
    int indexOf(QWidget *widget) const;
    int count() const { return m_items.size(); }

signals:
    void itemClicked(int index);
    void itemClicked(CMyListItem *item);
    void currentItemChanged(int index);
    void currentItemChanged(CMyListItem *item);
    // Set *accept to false to keep the entry.
    void preItemRemove(int index, bool *accept);
    void itemRemoved(int row);
    // The current entry was the one removed.
    void currentItemRemoved(int row);

public slots:
    void removeItem(CMyListItem *item);
    void buttonClicked(int id);

private:
    void detach(CMyListItem *item);
    void afterRemoval(int index, bool wasCurrent);
    int nextCurrent(int removedIndex, CMyListItem *current) const;

    QVBoxLayout *m_layout;
    QList<CMyListItem *> m_items;
    QButtonGroup *m_group;
    int m_current = -1;
};
