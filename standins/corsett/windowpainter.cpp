#include "windowpainter.h"

#include <QEvent>
#include <QPainter>

#include "engine.h"

namespace corsett {

void WindowPainter::show(quintptr window, int handle, const QImage &image)
{
    QWidget *widget = QWidget::find(WId(window));
    if (!widget)
        return;
    Entry &e = m_entries[window];
    if (e.widget != widget) {
        if (e.widget)
            e.widget->removeEventFilter(this);
        e.widget = widget;
        widget->installEventFilter(this);
        // Marks the widget as showing a picture, for what reads the screen (the tests' measure).
        widget->setProperty(kPictureProperty, true);
    }
    e.handle = handle;
    e.image = image;
    widget->update();
}

void WindowPainter::forget(quintptr window, int handle)
{
    auto it = m_entries.find(window);
    if (it == m_entries.end() || it->handle != handle)
        return;
    QPointer<QWidget> widget = it->widget;
    m_entries.erase(it);
    if (widget) {
        widget->removeEventFilter(this);
        widget->setProperty(kPictureProperty, QVariant());
        widget->update();
    }
}

bool WindowPainter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->widget != watched)
            continue;
        QPainter p(it->widget);
        p.drawImage(it->widget->rect(), it->image);
        Engine::instance().noteDrawn(it->handle);
        return true;
    }
    return false;
}

} // namespace corsett
