#pragma once
// The line a pop-up's video area shows when its camera does not (an open refused, the device
// away and waited for, a stream broken and tried again), as a live window shows it: the texts
// the client reports for the area's own window, empty when the camera shows.
#include <QLabel>

class CVideoNotice : public QLabel
{
    Q_OBJECT
public:
    // Laid over `area`, whose native window the video is opened in.
    explicit CVideoNotice(QWidget *area);

    void *videoHandle() const;
    void clear();

private:
    void showFor(void *hWnd, const QString &text);

    QWidget *m_area = nullptr;
};
