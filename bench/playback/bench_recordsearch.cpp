// Record search against the SDK stand-in: a channel with 5,000 recordings in one day, searched
// from the platform (pages of 500) and paged through to the end; prints the time per page.
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <cstdio>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

// Exits 1 when the demo login fails, 2 when the last of the five rounds did not count exactly
// 5,000 records, and 0 otherwise; the time goal is only printed.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::setScheduleEnabled(false);
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client))
        return 1;

    const QString channel = QStringLiteral("D1001C01");
    const QDate day(2026, 5, 4);
    QList<CorsettControl::RecordEntry> records;
    // Recordings start every 17 s from midnight and last 15 s, so none overlap; the last one
    // starts at 4999 × 17 = 84,983 s (23:36:23), inside the searched day, and sizes run from 900
    // to 1,199 KB.
    for (int i = 0; i < 5000; ++i) {
        CorsettControl::RecordEntry r;
        r.begin = QDateTime(day, QTime(0, 0)).addSecs(i * 17);
        r.end = r.begin.addSecs(15);
        r.sizeKb = 900 + i % 300;
        r.text = QByteArray("D1001C01#16#rec_") + QByteArray::number(i) + ".h264#0";
        records << r;
    }
    CorsettControl::setRecordCatalogue(channel, 0, records);

    QStandardItemModel channels;
    auto *item = new QStandardItem(channel);
    // The channel id is stored under Qt::UserRole + 2 beside the item's text.
    item->setData(channel, Qt::UserRole + 2);
    channels.appendRow(item);

    const int rounds = 5;
    double best = 1e9;
    int pages = 0;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        pages = 1;
        // The search returns the first page's figure; nextRecordPage is then called until it
        // returns 0 or less, and each positive return counts as one more page and adds its rows.
        rows = client->searchRecordFiles({item->index()}, QDateTime(day, QTime(0, 0)),
                                         QDateTime(day, QTime(23, 59, 59)), 0, 0) + 1;
        for (int n = client->nextRecordPage(); n > 0; n = client->nextRecordPage()) {
            ++pages;
            rows += n;
        }
        // All pages share the round's time: 10 pages in 50 ms give 5 ms per page. The best round,
        // not the mean, is reported.
        const double perPage = double(timer.nsecsElapsed()) / 1e6 / pages;
        best = qMin(best, perPage);
        std::printf("round %d: %d pages, %d records, %.2f ms per page\n", round + 1, pages, rows, perPage);
    }
    std::printf("record search, 5000 recordings in a day, pages of 500: best %.2f ms per page (goal < 20 ms)\n",
                best);
    CClient::release();
    return rows == 5000 ? 0 : 2;
}
