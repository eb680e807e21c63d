/*
 * Starts drags from the list of e-map entries. A left press records where it happened. A move with
 * the left button held, once it has gone at least the platform's drag distance, builds a payload
 * for the current entry and runs a move drag. A right press reports the current entry instead.
 */
#include "clistwidgetwithdrag.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

MyMimeData *CListWidgetWithDrag::makeMimeData() const
{
    auto *entry = dynamic_cast<CMyListWidgetItem *>(currentItem());
    // Null when there is no current entry or it is a plain QListWidgetItem rather than a
    // CMyListWidgetItem, so no drag starts.
    if (!entry)
        return nullptr;
    auto *data = new MyMimeData;
    data->setText(entry->text());
    data->setItem(entry);
    return data;
}

void CListWidgetWithDrag::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_dragStartPos = event->pos();
    } else if (event->button() == Qt::RightButton) {
        if (auto *entry = dynamic_cast<CMyListWidgetItem *>(currentItem()))
            emit itemRclicked(entry);
    }
}

void CListWidgetWithDrag::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_dragStartPos).manhattanLength() >= QApplication::startDragDistance())
        performDrag();
    QListWidget::mouseMoveEvent(event);
}

void CListWidgetWithDrag::performDrag()
{
    MyMimeData *data = makeMimeData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // currentItem() is not null here, because makeMimeData only returns a payload when it found
    // one.
    const QIcon icon = currentItem()->icon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(25, 25));
    drag->setMimeData(data);
    // exec blocks until the drop ends or is abandoned; the drag takes ownership of the payload it
    // was given.
    drag->exec(Qt::MoveAction);
}
