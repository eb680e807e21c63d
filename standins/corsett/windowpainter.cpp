/*
 * Shows pictures of streams inside existing widgets. Any thread calls post, which keeps only the
 * newest picture per window in m_posted and queues at most one GUI-thread call per window. That
 * call takes the picture and hands it to show. show finds the widget by its native handle,
 * installs this object as its event filter and keeps the image in m_entries. The filter paints
 * that image over the whole widget on every paint event and reports the drawn handle to the
 * engine. forget drops a stream's waiting and shown picture only when the handle matches, so a
 * newer stream in the same window is left alone.
 */
#include "windowpainter.h"

#include <QEvent>
#include <QPainter>

#include "engine.h"

namespace corsett {

void WindowPainter::post(quintptr window, int handle, const QImage &image)
{
    QMutexLocker lock(&m_postMutex);
    // A call already queued for this window reads the newer picture when it runs, so no second
    // call is queued.
    const bool callWaits = m_posted.contains(window);
    m_posted.insert(window, Posted{handle, image});
    if (callWaits)
        return;
    ++m_waitingCalls;
    QPointer<WindowPainter> guard(this);
    // The guard makes a queued call do nothing if the painter is gone before it runs.
    QMetaObject::invokeMethod(this, [guard, window] {
        if (!guard)
            return;
        bool found = false;
        Posted next;
        {
            QMutexLocker lock(&guard->m_postMutex);
            --guard->m_waitingCalls;
            found = guard->m_posted.contains(window);
            // take removes the entry, so a later post queues a fresh call.
            next = guard->m_posted.take(window);
        }
        if (found)
            guard->show(window, next.handle, next.image);
    }, Qt::QueuedConnection);
}

int WindowPainter::waiting() const
{
    QMutexLocker lock(&m_postMutex);
    return m_waitingCalls;
}

void WindowPainter::show(quintptr window, int handle, const QImage &image)
{
    // A handle with no live widget in this process is ignored.
    QWidget *widget = QWidget::find(WId(window));
    if (!widget)
        return;
    Entry &e = m_entries[window];
    // The filter is moved only when the window now maps to another widget.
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
    {
        // A picture of the stream still waiting is not shown after its end.
        QMutexLocker lock(&m_postMutex);
        const auto posted = m_posted.constFind(window);
        if (posted != m_posted.constEnd() && posted->handle == handle)
            m_posted.erase(posted);
    }
    auto it = m_entries.find(window);
    // A different handle means another stream now owns the window, which stays as it is.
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
        // Returning true keeps the widget's own paint handler from running.
        return true;
    }
    return false;
}

} // namespace corsett
