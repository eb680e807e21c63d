// The time line: captions, the scale and its zoom steps, pixel and time mapping, clicks on a
// row, and the pixels a row paints.
#include <QtTest>
#include <cmath>
#include <QWindow>
#include <QTreeWidget>

#include "cinitlanguage.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "helper_panelfixture.h"
#include "localzone.h"
#include "runday.h"

namespace {

QDateTime today(int h, int m, int s = 0)
{
    return QDateTime(clienttest::today(), QTime(h, m, s));
}

void sendMouse(QWidget *w, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    const QPoint pos(x, 10);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void sendWheel(QWidget *w, int x, int delta)
{
    const QPointF pos(x, 10);
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// A wheel turn as a wheel or a touchpad gives it: its angle and, from a touchpad, its pixels.
void sendWheel(QWidget *w, int x, const QPoint &angle, const QPoint &pixels)
{
    const QPointF pos(x, 10);
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), pixels, angle, Qt::NoButton, Qt::NoModifier,
                  pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestTimeLine : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;

    CTimePanel *makePanel(int rows)
    {
        auto *panel = new CTimePanel(nullptr, rows);
        panel->resize(1070, 30 + rows * 26 + 10);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

private slots:
    void captions_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("one") << 1 << QStringList{"Window"};
        QTest::newRow("four") << 4 << QStringList{"Window 1", "Window 2", "Window 3", "Window 4"};
        QTest::newRow("none") << 0 << QStringList{};
    }
    void captions()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, captions);
        QScopedPointer<CTimePanel> panel(new CTimePanel(nullptr, rows));
        QStringList shown;
        for (int i = 0; i < panel->rowCount(); ++i)
            shown << panel->rowCaption(i);
        QCOMPARE(shown, captions);
        if (rows == 4) {
            panel->setRowSpeedText(1, "x4");
            QCOMPARE(panel->rowCaption(1), QString("Window 2 x4"));
            panel->setRowSpeedText(1, QString());
            QCOMPARE(panel->rowCaption(1), QString("Window 2"));
        }
    }

    // The whole day at many widths: the first and the last "00:00" are drawn whole, whatever
    // the rounding of the tick spacing does at that width.
    void wholeDayLabelsAreWhole()
    {
        QScopedPointer<CTimePanel> panel(makePanel(1));
        CTimeAxle *axle = panel->axle();
        const int label = axle->fontMetrics().tightBoundingRect(QStringLiteral("00:00")).width();
        for (int width = 900; width <= 1920; width += 23) {
            panel->resize(width, panel->height());
            QCoreApplication::processEvents();
            const QList<QPair<int, int>> runs = panelfixture::timeLabelRuns(axle);
            QVERIFY2(runs.size() >= 13, qPrintable(QString("%1 wide: %2 labels").arg(width).arg(runs.size())));
            for (const QPair<int, int> &run : {runs.first(), runs.last()})
                QVERIFY2(run.second - run.first + 1 >= label - 1,
                         qPrintable(QString("%1 wide: a label from %2 to %3 of %4, %5 px of text")
                                        .arg(width).arg(run.first).arg(run.second).arg(axle->width()).arg(label)));
        }
    }

    // On a narrow window the labels thin out instead of running into each other.
    void narrowLabelsApart()
    {
        QScopedPointer<CTimePanel> panel(makePanel(1));
        CTimeAxle *axle = panel->axle();
        const int label = axle->fontMetrics().horizontalAdvance(QStringLiteral("00:00"));
        for (int width = 300; width <= 900; width += 29) {
            panel->resize(width, panel->height());
            QCoreApplication::processEvents();
            const QList<QPair<int, int>> runs = panelfixture::timeLabelRuns(axle);
            QVERIFY2(runs.size() >= 3, qPrintable(QString("%1 wide: %2 labels").arg(width).arg(runs.size())));
            for (const QPair<int, int> &run : runs)
                QVERIFY2(run.second - run.first + 1 <= label + 1,
                         qPrintable(QString("%1 wide: labels run together from %2 to %3, %4 px a label")
                                        .arg(width).arg(run.first).arg(run.second).arg(label)));
        }
    }

    void zoomSteps()
    {
        QScopedPointer<CTimePanel> panel(makePanel(4));
        CTimeAxle *axle = panel->axle();
        QCOMPARE(axle->span(), 86400.0);
        QCOMPARE(axle->tickSeconds(), 7200.0);
        sendWheel(panel->row(0), 300, 120); // away from the user: already the whole day
        QCOMPARE(axle->span(), 86400.0);
        const QList<QPair<double, double>> steps{{43200, 3600}, {21600, 1800}, {10800, 900}, {5400, 450}};
        for (const auto &step : steps) {
            const QDateTime before = panel->row(0)->xToTime(300);
            sendWheel(panel->row(0), 300, -120);
            QCOMPARE(axle->span(), step.first);
            QCOMPARE(axle->tickSeconds(), step.second);
            // The time under the pointer stays in the column under the pointer.
            const qint64 off = panel->row(0)->xToTime(300).secsTo(before);
            QVERIFY2(off >= 0 && off < axle->secsPerPixel() + 1,
                     qPrintable(QString("%1 s off at span %2, %3 s a pixel").arg(off)
                                    .arg(axle->span()).arg(axle->secsPerPixel())));
        }
        sendWheel(panel->row(0), 300, -120);
        QCOMPARE(axle->span(), 5400.0);
        sendWheel(panel->row(0), 300, 120);
        QCOMPARE(axle->span(), 10800.0);
    }

    void mapping()
    {
        QScopedPointer<CTimePanel> panel(makePanel(1));
        CTimeAxle *axle = panel->axle();
        // Noon sits at the centre; a time maps to the column that begins at or before it, and a
        // column's time to that column.
        for (const QDateTime &t : {today(12, 0), today(6, 30), today(18, 45, 10)}) {
            const int x = axle->timeToX(t);
            const qint64 off = axle->xToTime(x).secsTo(t);
            QVERIFY2(off >= 0 && off < axle->secsPerPixel() + 1, qPrintable(QString::number(off)));
            QCOMPARE(axle->timeToX(axle->xToTime(x)), x);
            QCOMPARE(axle->timeToX(axle->xToTime(x + 1)), x + 1);
        }
        QVERIFY(axle->timeToX(today(6, 0)) < axle->timeToX(today(12, 0)));
        // A time without a value is midnight of the centre's date.
        QCOMPARE(axle->timeToX(QDateTime()), axle->timeToX(today(0, 0)));
        const int before = axle->timeToX(today(12, 0));
        axle->pan(40);
        QVERIFY(qAbs(axle->timeToX(today(12, 0)) - (before + 40)) <= 1);
    }

    // On the days the clocks change, every hour label stands where its time is: a click on a
    // label's tick asks for that clock time, and a recording of that time is drawn from there.
    void daylightSavingDays_data()
    {
        QTest::addColumn<QDate>("day");
        // Every two hours back from noon: the change shows as an odd hour, and an hour that
        // does not exist is no label.
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("absent");
        QTest::newRow("spring, 02:00 becomes 03:00") << QDate(2026, 3, 29) << "01:00" << "02:00";
        QTest::newRow("autumn, 02:00 to 03:00 twice") << QDate(2026, 10, 25) << "01:00" << "";
        QTest::newRow("an ordinary day") << QDate(2026, 5, 4) << "02:00" << "01:00";
    }
    void daylightSavingDays()
    {
        QFETCH(QDate, day);
        QFETCH(QString, present);
        QFETCH(QString, absent);
        const clienttest::LocalZone zone("Europe/Berlin");
        QScopedPointer<CTimePanel> panel(makePanel(1));
        panel->setDate(day);
        CTimeAxle *axle = panel->axle();
        QSignalSpy clicked(panel.data(), &CTimePanel::currentTimeChanged);
        QStringList labels;
        CTimePanelItem *row = panel->row(0);
        for (const CTimeAxle::Tick &tick : axle->ticks()) {
            if (tick.text.isEmpty() || tick.lineX < 0 || tick.lineX >= axle->width())
                continue;
            labels << tick.text;
            // The row's column under the tick line.
            const int x = row->mapFrom(panel.data(), axle->mapTo(panel.data(), QPoint(tick.lineX, 0))).x();
            sendMouse(row, QEvent::MouseMove, x, Qt::NoButton);
            sendMouse(row, QEvent::MouseButtonPress, x, Qt::LeftButton);
            sendMouse(row, QEvent::MouseButtonRelease, x, Qt::NoButton);
            QVERIFY(!clicked.isEmpty());
            const QDateTime time = clicked.takeLast().at(1).toDateTime();
            QCOMPARE(time.toString("hh:mm:ss"), tick.text + ":00");
            QCOMPARE(row->timeToX(time), x);
            QCOMPARE(axle->timeToX(time), tick.lineX);
        }
        QVERIFY(labels.size() >= 8);
        QVERIFY2(labels.contains(present), qPrintable(labels.join(' ')));
        if (!absent.isEmpty())
            QVERIFY2(!labels.contains(absent), qPrintable(labels.join(' ')));
    }

    // The whole day on the ruler holds every hour of the date, also on the days of 23 and 25
    // hours: its first hour is not under the left margin, its last not past the right end, and
    // a click at either end asks for a time of that date.
    void wholeDayOfEveryLength_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("25 hours") << QDate(2026, 10, 25) << QByteArray("Europe/Berlin");
        QTest::newRow("23 hours") << QDate(2026, 3, 29) << QByteArray("Europe/Berlin");
        QTest::newRow("24 hours") << QDate(2026, 5, 4) << QByteArray("Europe/Berlin");
        // Midnight is skipped: the day begins at 01:00 and has 23 hours.
        QTest::newRow("begins at 01:00") << QDate(2026, 9, 6) << QByteArray("America/Santiago");
    }
    void wholeDayOfEveryLength()
    {
        QFETCH(QDate, day);
        QFETCH(QByteArray, zone);
        const clienttest::LocalZone inZone(zone);
        QScopedPointer<CTimePanel> panel(makePanel(1));
        CTimeAxle *axle = panel->axle();
        // Where a day of 24 hours begins and ends on this ruler.
        panel->setDate(QDate(2026, 5, 5));
        const int first = axle->timeToX(QDateTime(QDate(2026, 5, 5), QTime(0, 0)));
        const int last = axle->timeToX(QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
        QVERIFY(first >= 0 && last < axle->width());

        panel->setDate(day);
        const QDateTime begin = day.startOfDay(), end = day.addDays(1).startOfDay();
        QVERIFY2(qAbs(axle->timeToX(begin) - first) <= 1,
                 qPrintable(QString("%1 at %2, a day begins at %3")
                                .arg(begin.toString("hh:mm")).arg(axle->timeToX(begin)).arg(first)));
        // The end keeps a margin as wide as the beginning's (the whole pixels of each tick
        // interval move it by a few).
        const int stop = axle->timeToX(end);
        QVERIFY2(stop <= axle->width() - first && stop > last - 30,
                 qPrintable(QString("24:00 at %1 of %2, a day ends at %3").arg(stop).arg(axle->width()).arg(last)));
        for (int hour = 0; hour < 24; ++hour) {
            const QDateTime t(day, QTime(hour, 30));
            if (!t.isValid())
                continue; // the hour the clocks skip
            const int x = axle->timeToX(t);
            QVERIFY2(x > first && x < stop, qPrintable(QString("%1:30 at %2").arg(hour).arg(x)));
        }
        QCOMPARE(axle->xToTime(first + 3).date(), day);
        QCOMPARE(axle->xToTime(stop - 1).date(), day);
        // Ticks and labels stay at whole hours, each where its time is.
        for (const CTimeAxle::Tick &tick : axle->ticks())
            if (!tick.text.isEmpty() && tick.lineX >= 0 && tick.lineX < axle->width())
                QVERIFY2(tick.text.endsWith(":00") && axle->timeToX(axle->xToTime(tick.lineX)) == tick.lineX
                             && axle->xToTime(tick.lineX).toString("hh:mm:ss") == tick.text + ":00",
                         qPrintable(tick.text));
        // Zoomed in and out again, the ruler spans the whole day again.
        sendWheel(panel->row(0), 300, -120);
        QVERIFY(axle->span() < 80000);
        sendWheel(panel->row(0), 300, 120);
        sendWheel(panel->row(0), 300, 120);
        QCOMPARE(qint64(axle->span()), begin.secsTo(end));
    }

    // A press, the pointer's way and a release, through the panel's window as the mouse gives
    // them: only a left click whose pointer went less than 5 px in all (not only in the end)
    // moves the playback, where the button was let go; never on the ruler.
    void clicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("way"); // x of each move after the press at 200
        QTest::addColumn<bool>("onAxle");
        QTest::addColumn<bool>("emitted");
        using L = QList<int>;
        const int left = Qt::LeftButton;
        QTest::newRow("still") << left << L{} << false << true;
        QTest::newRow("3 px") << left << L{203} << false << true;
        QTest::newRow("5 px") << left << L{205} << false << false;
        QTest::newRow("2 px out and back") << left << L{202, 200} << false << true;
        QTest::newRow("3 px out and back") << left << L{203, 200} << false << false;
        QTest::newRow("a drag out and back") << left << L{260, 200} << false << false;
        QTest::newRow("a drag out and nearly back") << left << L{150, 202} << false << false;
        QTest::newRow("right click") << int(Qt::RightButton) << L{} << false << false;
        QTest::newRow("middle click") << int(Qt::MiddleButton) << L{} << false << false;
        QTest::newRow("on the ruler") << left << L{} << true << false;
    }
    void clicks()
    {
        QFETCH(int, button);
        QFETCH(QList<int>, way);
        QFETCH(bool, onAxle);
        QFETCH(bool, emitted);
        QScopedPointer<CTimePanel> panel(makePanel(4));
        QVERIFY(QTest::qWaitForWindowExposed(panel.data()));
        QWidget *target = onAxle ? static_cast<QWidget *>(panel->axle()) : panel->row(2);
        QWindow *window = panel->windowHandle();
        const auto at = [&](int x) { return target->mapTo(panel.data(), QPoint(x, 10)); };
        QSignalSpy spy(panel.data(), &CTimePanel::currentTimeChanged);
        QTest::mouseMove(window, at(200));
        QTest::mousePress(window, Qt::MouseButton(button), Qt::NoModifier, at(200));
        int x = 200;
        for (int next : way)
            QTest::mouseMove(window, at(x = next));
        QTest::mouseRelease(window, Qt::MouseButton(button), Qt::NoModifier, at(x));
        QCOMPARE(spy.size(), emitted ? 1 : 0);
        if (emitted) {
            QCOMPARE(spy.first().at(0).toInt(), 2);
            QCOMPARE(spy.first().at(1).toDateTime(), panel->row(2)->xToTime(x));
        }
    }

    // Two clicks in quick succession (the second comes as a double click) move the playback
    // at each.
    void doubleClickMovesTwice()
    {
        QScopedPointer<CTimePanel> panel(makePanel(2));
        QVERIFY(QTest::qWaitForWindowExposed(panel.data()));
        QSignalSpy spy(panel.data(), &CTimePanel::currentTimeChanged);
        QTest::mouseDClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           panel->row(1)->mapTo(panel.data(), QPoint(240, 10)));
        QCOMPARE(spy.size(), 2);
        for (const QList<QVariant> &moved : qAsConst(spy))
            QCOMPARE(moved, (QVariantList{1, panel->row(1)->xToTime(240)}));
    }

    // Wheel turns on a row: a notch (120) away from the user zooms out one step, towards the
    // user in; finer turns add up to notches; a sideways turn does nothing.
    void wheelTurns_data()
    {
        QTest::addColumn<QList<QPoint>>("angles");
        QTest::addColumn<QList<QPoint>>("pixels"); // beside each angle; none from a wheel
        QTest::addColumn<int>("zoomSteps");        // in, from a quarter of the day
        using P = QList<QPoint>;
        QTest::newRow("a notch towards the user") << P{{0, -120}} << P{} << 1;
        QTest::newRow("a notch away") << P{{0, 120}} << P{} << -1;
        QTest::newRow("two notches in one turn") << P{{0, -240}} << P{} << 2;
        QTest::newRow("sideways") << P{{120, 0}} << P{{40, 0}} << 0;
        QTest::newRow("sideways, a wheel") << P{{-120, 0}} << P{} << 0;
        QTest::newRow("nothing") << P{{0, 0}} << P{} << 0;
        QTest::newRow("a fine turn towards the user") << P{{0, -15}} << P{{0, -4}} << 0;
        QTest::newRow("a fine turn away") << P{{0, 15}} << P{{0, 4}} << 0;
        P eightIn, eightPixels;
        for (int i = 0; i < 8; ++i) {
            eightIn << QPoint(0, -15);
            eightPixels << QPoint(0, -4);
        }
        QTest::newRow("eight fine turns make a notch") << eightIn << eightPixels << 1;
        QTest::newRow("seven fine turns") << eightIn.mid(1) << eightPixels.mid(1) << 0;
        QTest::newRow("fine turns back and forth") << P{{0, 60}, {0, -60}, {0, 60}, {0, -60}} << P{} << 0;
        QTest::newRow("touchpad, a notch away") << P{{0, 60}, {0, 60}} << P{{0, 16}, {0, 16}} << -1;
    }
    void wheelTurns()
    {
        QFETCH(QList<QPoint>, angles);
        QFETCH(QList<QPoint>, pixels);
        QFETCH(int, zoomSteps);
        QScopedPointer<CTimePanel> panel(makePanel(2));
        CTimeAxle *axle = panel->axle();
        axle->zoomIn(300);
        axle->zoomIn(300);
        QCOMPARE(axle->span(), 21600.0);
        for (int i = 0; i < angles.size(); ++i)
            sendWheel(panel->row(0), 300, angles[i], pixels.value(i));
        QCOMPARE(axle->span(), 21600.0 / std::pow(2.0, zoomSteps));
    }

    // The line of the current time is drawn on a row that plays, and on no other row (not at
    // midnight either).
    void currentTimeLineOnlyWherePlaying()
    {
        QScopedPointer<CTimePanel> panel(makePanel(3));
        CTimeAxle *axle = panel->axle();
        panel->setCurrentTime(0, today(12, 0));
        panel->setCurrentTime(2, today(0, 30));
        panel->clear(2); // its playback closed
        const auto redColumns = [](CTimePanelItem *row) {
            QImage image(row->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, 0)) == QColor(Qt::red))
                    columns << x;
            return columns;
        };
        QCOMPARE(redColumns(panel->row(0)), QList<int>{panel->row(0)->timeToX(today(12, 0))});
        QCOMPARE(redColumns(panel->row(1)), QList<int>{});
        QCOMPARE(redColumns(panel->row(2)), QList<int>{});
    }

    // What a row shows under the pointer is what a click there takes, at every zoom: the first
    // column a span is painted in plays from inside the span and the one before it from before,
    // the last from inside and the one after it from after; the line of the time clicked stands
    // in the column clicked; and a click under a tick of the ruler takes the tick's time.
    void aClickTakesTheTimeDrawnUnderIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("whole day") << 1070 << 0;
        QTest::newRow("whole day, narrow") << 640 << 0;
        QTest::newRow("a quarter of the day") << 1070 << 2;
        QTest::newRow("zoomed in most") << 1070 << 4;
    }
    void aClickTakesTheTimeDrawnUnderIt()
    {
        QFETCH(int, width);
        QFETCH(int, zoomSteps);
        QScopedPointer<CTimePanel> panel(makePanel(1));
        panel->resize(width, panel->height());
        QCoreApplication::processEvents();
        CTimeAxle *axle = panel->axle();
        for (int i = 0; i < zoomSteps; ++i)
            axle->zoomIn(axle->width() / 2);
        CTimePanelItem *row = panel->row(0);
        const double spp = axle->secsPerPixel();
        const QDateTime begin = axle->centerTime().addSecs(qint64(spp * 10.5));
        const QDateTime end = begin.addSecs(qint64(spp * 20.5));
        panel->addTime(0, begin, end);
        const auto columns = [row](bool line) {
            QImage image(row->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QList<int> found;
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, line ? 0 : row->height() / 2));
                if (line ? c == QColor(Qt::red) : c != QColor(Qt::white))
                    found << x;
            }
            return found;
        };
        const QList<int> painted = columns(false);
        QVERIFY2(painted.size() >= 20 && painted.last() - painted.first() + 1 == painted.size(),
                 qPrintable(QString::number(painted.size())));
        QSignalSpy moved(panel.data(), &CTimePanel::currentTimeChanged);
        const auto click = [&](int x) {
            sendMouse(row, QEvent::MouseMove, x, Qt::NoButton);
            sendMouse(row, QEvent::MouseButtonPress, x, Qt::LeftButton);
            sendMouse(row, QEvent::MouseButtonRelease, x, Qt::NoButton);
            return moved.isEmpty() ? QDateTime() : moved.takeLast().at(1).toDateTime();
        };
        const auto told = [&](const char *what, const QDateTime &t) {
            return QString("%1: %2, the span %3 to %4, %5 s a column")
                .arg(what, t.toString("hh:mm:ss"), begin.toString("hh:mm:ss"), end.toString("hh:mm:ss"))
                .arg(spp);
        };
        const QDateTime first = click(painted.first());
        QVERIFY2(first >= begin && first < end, qPrintable(told("first column", first)));
        const QDateTime before = click(painted.first() - 1);
        QVERIFY2(before.isValid() && before < begin, qPrintable(told("column before", before)));
        const QDateTime last = click(painted.last());
        QVERIFY2(last >= begin && last < end, qPrintable(told("last column", last)));
        const QDateTime after = click(painted.last() + 1);
        QVERIFY2(after > end, qPrintable(told("column after", after)));

        panel->setCurrentTime(0, first);
        QCOMPARE(columns(true), QList<int>{painted.first()});

        int ticked = 0;
        for (const CTimeAxle::Tick &tick : axle->ticks()) {
            const int x = row->mapFrom(panel.data(), axle->mapTo(panel.data(), QPoint(tick.lineX, 0))).x();
            if (tick.text.isEmpty() || x < 0 || x >= row->width())
                continue;
            const QDateTime t = click(x);
            QVERIFY2(t.toString("hh:mm") == tick.text && axle->anchorTime().secsTo(t) % qint64(axle->tickSeconds()) == 0,
                     qPrintable(told(qPrintable(tick.text), t)));
            ++ticked;
        }
        QVERIFY(ticked >= 2);
    }

    void leftDragPansRightDragDoesNot()
    {
        QScopedPointer<CTimePanel> panel(makePanel(2));
        const int before = panel->axle()->offset();
        sendMouse(panel->row(0), QEvent::MouseButtonPress, 100, Qt::RightButton);
        sendMouse(panel->row(0), QEvent::MouseMove, 160, Qt::RightButton);
        QCOMPARE(panel->axle()->offset(), before);
        sendMouse(panel->row(0), QEvent::MouseButtonPress, 100, Qt::LeftButton);
        sendMouse(panel->row(0), QEvent::MouseMove, 100, Qt::LeftButton);
        sendMouse(panel->row(0), QEvent::MouseMove, 160, Qt::LeftButton);
        QCOMPARE(panel->axle()->offset(), before + 60);
    }

    void rowOperations()
    {
        QScopedPointer<CTimePanel> panel(makePanel(4));
        panel->addTime(4, today(1, 0), today(2, 0)); // no such row
        for (int i = 0; i < 4; ++i)
            QVERIFY(panel->times(i).isEmpty());
        panel->addTime(1, today(1, 0), today(2, 0));
        panel->addHighlight(1, today(1, 0), today(1, 30));
        panel->setCurrentTime(1, today(1, 10));
        panel->clearHighlight();
        QCOMPARE(panel->row(1)->highlights().size(), 1);
        panel->clearHighlight(1);
        QVERIFY(panel->row(1)->highlights().isEmpty());
        panel->clear(7);
        QVERIFY(panel->times(1).isEmpty());
        QVERIFY(!panel->row(1)->currentTime().isValid());
        panel->setTimes(3, {{today(3, 0), today(4, 0)}});
        QCOMPARE(panel->times(3).size(), 1);
        QSignalSpy rows(panel.data(), &CTimePanel::currentRowChanged);
        panel->setCurrentRow(2);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (QVariantList{2, true}));
        QCOMPARE(panel->currentRow(), 2);
    }

    void rowPixels()
    {
        QScopedPointer<CTimePanel> panel(makePanel(2));
        CTimePanelItem *row = panel->row(0);
        CTimeAxle *axle = panel->axle();
        panel->addTime(0, today(2, 0), today(4, 0));
        panel->addTime(0, today(22, 0), QDateTime(clienttest::today(), QTime(0, 0))); // to the day's end
        panel->addHighlight(0, today(8, 0), today(9, 0));
        panel->setCurrentTime(0, today(12, 0));
        QImage image(row->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int y = row->height() / 2;
        auto pixel = [&](const QDateTime &t) { return QColor(image.pixel(row->timeToX(t), y)); };
        // Red at half opacity over white inside a span; the background elsewhere.
        const QColor inside = pixel(today(3, 0));
        QCOMPARE(inside.red(), 255);
        QVERIFY(qAbs(inside.green() - 127) <= 2 && qAbs(inside.blue() - 127) <= 2);
        QCOMPARE(pixel(today(5, 0)), QColor(Qt::white));
        QCOMPARE(pixel(today(23, 30)), inside);
        const QColor highlight = pixel(today(8, 30));
        QVERIFY(qAbs(highlight.green() - (255 + 235) / 2) <= 2 && qAbs(highlight.blue() - (255 + 156) / 2) <= 2);
        // The current time is a full red line.
        QCOMPARE(QColor(image.pixel(row->timeToX(today(12, 0)), 0)), QColor(Qt::red));
    }

    // A span whose end is a midnight: one of its own date reaches the end of that date; one of a
    // later date stops at that midnight and paints nothing of the day it names.
    void spansEndingAtMidnight_data()
    {
        const QDate day(2026, 3, 10);
        const auto at = [day](int days, int h, int m = 0) { return QDateTime(day.addDays(days), QTime(h, m)); };
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("probe");
        QTest::addColumn<bool>("painted");
        QTest::newRow("same date, its last hour") << at(0, 22) << at(0, 0) << at(0, 23, 30) << true;
        QTest::newRow("next midnight, its last hour") << at(0, 22) << at(1, 0) << at(0, 23, 30) << true;
        QTest::newRow("next midnight, the day after") << at(0, 22) << at(1, 0) << at(1, 6) << false;
        QTest::newRow("two midnights on, the day between") << at(0, 22) << at(2, 0) << at(1, 6) << true;
        QTest::newRow("two midnights on, the last day") << at(0, 22) << at(2, 0) << at(2, 6) << false;
    }

    void spansEndingAtMidnight()
    {
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, probe);
        QFETCH(bool, painted);
        QScopedPointer<CTimePanel> panel(makePanel(1));
        CTimePanelItem *row = panel->row(0);
        panel->axle()->setDate(probe.date());
        panel->addTime(0, begin, end);
        QImage image(row->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int x = row->timeToX(probe);
        QVERIFY(x > 0 && x < image.width());
        QCOMPARE(QColor(image.pixel(x, row->height() / 2)) != QColor(Qt::white), painted);
    }
};

QTEST_MAIN(TestTimeLine)
#include "tst_timeline.moc"
