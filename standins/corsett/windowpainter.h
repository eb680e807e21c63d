#pragma once
// Draws the latest test picture of a stream into the widget whose native handle the stream
// was given. Lives on the GUI thread; pictures arrive by queued calls.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace corsett {

// A dynamic property set on a widget while a stream draws into it.
inline constexpr char kPictureProperty[] = "corsettPicture";

class WindowPainter : public QObject
{
public:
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
};

} // namespace corsett
