// Time line painting: a panel of four rows with 2,000 record spans each, zoomed in fully
// (5,400 s across), painted into an image again and again; prints the time per paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWheelEvent>
#include <cstdio>

#include "ctimeaxle.h"
#include "ctimepanel.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CTimePanel panel(nullptr, 4);
    panel.resize(1600, 30 + 4 * 26 + 10);
    panel.show();
    QCoreApplication::processEvents();
    const QDate day = QDate::currentDate();
    for (int row = 0; row < 4; ++row) {
        QList<TimeSpan> spans;
        for (int i = 0; i < 2000; ++i) {
            const QDateTime begin(day, QTime(0, 0).addSecs(i * 43 + row * 7));
            spans << qMakePair(begin, begin.addSecs(30));
        }
        panel.setTimes(row, spans);
        panel.setCurrentTime(row, QDateTime(day, QTime(12, 0)));
    }
    for (int i = 0; i < 4; ++i)
        panel.axle()->zoomIn(800);
    QImage image(panel.size(), QImage::Format_RGB32);
    const int rounds = 200;
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i) {
            panel.axle()->pan(i % 2 ? 3 : -3); // a change between paints, as a drag makes
            panel.render(&image);
        }
        const double perPaint = double(timer.nsecsElapsed()) / 1e6 / rounds;
        best = qMin(best, perPaint);
        std::printf("pass %d: %.3f ms per paint\n", pass + 1, perPaint);
    }
    std::printf("time line, 4 rows of 2000 spans at full zoom (%.0f s): best %.3f ms per paint (goal < 5 ms)\n",
                panel.axle()->span(), best);
    return 0;
}
