#pragma once
// Accordion of header buttons, each followed by its page; pressing a header opens its page
// and closes the one that was open (or toggles it in multi-open mode).
#include "cmytoolbutton.h"

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QMap>

class QVBoxLayout;

class CDrawerBoxItem : public CMyToolButton
{
    Q_OBJECT
public:
    explicit CDrawerBoxItem(const QString &text, QWidget *page = nullptr);

    void setAlignment(int alignment) { m_alignment = alignment; }
    int alignment() const { return m_alignment; }

signals:
    void pressed(CDrawerBoxItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_alignment = Qt::AlignCenter;
};

class CDrawerBox : public QFrame
{
    Q_OBJECT
public:
    explicit CDrawerBox(QWidget *parent = nullptr);

    CDrawerBoxItem *addItem(const QString &text, QWidget *page);
    void addItem(CDrawerBoxItem *item);
    void removeItem(CDrawerBoxItem *item);

    int currentIndex() const;
    CDrawerBoxItem *currentItem() const { return m_currentItem; }
    QWidget *currentPage() const { return m_currentPage; }
    QList<CDrawerBoxItem *> items() const { return m_items; }
    int count() const { return m_items.size(); }

    void setMultiOpen(bool multi) { m_multiOpen = multi; }
    bool isMultiOpen() const { return m_multiOpen; }
    void setAlignment(Qt::Alignment alignment);
    void setItemAlignment(int alignment) { m_itemAlignment = alignment; }
    void setSizeConstraint(QLayout::SizeConstraint constraint);

    QSize sizeHint() const override;

public slots:
    virtual void setCurrentItem(int index);
    virtual void setCurrentItem(CDrawerBoxItem *item);

signals:
    void currentItemChanging(CDrawerBoxItem *item);
    void currentItemChanging(int index);
    void currentItemChanged(CDrawerBoxItem *item);
    void currentItemChanged(int index);

protected:
    QVBoxLayout *m_layout;
    QList<CDrawerBoxItem *> m_items;
    // Page of each item under its position + 1 at the time it was added; never renumbered.
    QMap<int, QWidget *> m_pages;
    CDrawerBoxItem *m_currentItem = nullptr;
    QWidget *m_currentPage = nullptr;
    bool m_multiOpen = false;
    int m_itemAlignment = Qt::AlignCenter;
};
