#pragma once
// Draws the latest test picture of a stream into the widget whose native handle the stream
// was given. Lives on the GUI thread; pictures arrive by queued calls, at most one waiting per
// window: while the GUI thread is busy a newer picture takes the place of the waiting one.
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace corsett {

// A dynamic property set on a widget while a stream draws into it.
inline constexpr char kPictureProperty[] = "corsettPicture";

class WindowPainter : public QObject
{
public:
    // From any thread: the picture the window shows next.
    void post(quintptr window, int handle, const QImage &image);
    // The calls posted to the GUI thread and not yet run there.
    int waiting() const;
    void show(quintptr window, int handle, const QImage &image);
    void forget(quintptr window, int handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        int handle = 0;
        QImage image;
    };
    QHash<quintptr, Entry> m_entries;

    struct Posted
    {
        int handle = 0;
        QImage image;
    };
    mutable QMutex m_postMutex;
    QHash<quintptr, Posted> m_posted; // the picture each window's waiting call shows
    int m_waitingCalls = 0;
};

} // namespace corsett
