// One filter pass of the organisation tree view over about 100,000 nodes:
// 10 regions x 100 areas x 10 sites (departments), one device per site, 8 channels each.
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Each node stores its id and its type under these roles, and type-0 nodes also store their id
// under the coding role.
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kTypeRole = Qt::UserRole + 4;
constexpr int kCodingRole = Qt::UserRole + 8;

// Regions, areas and sites are type 0, devices type 1 and channels type 4, so only the three
// grouping levels carry a coding value.
QStandardItem *node(const QString &name, int type, const QString &id)
{
    auto *item = new QStandardItem(name);
    item->setData(id, kIdRole);
    item->setData(type, kTypeRole);
    if (type == 0)
        item->setData(id, kCodingRole);
    return item;
}

// Returns the number of items created: 10 regions + 1,000 areas + 10,000 sites + 10,000 devices +
// 80,000 channels = 101,010.
int buildOrganisation(QStandardItemModel *m)
{
    int count = 0;
    int device = 0;
    for (int r = 0; r < 10; ++r) {
        QStandardItem *region = node(QString("Region %1").arg(r), 0, QString("R%1").arg(r));
        ++count;
        for (int a = 0; a < 100; ++a) {
            QStandardItem *area = node(QString("Area %1-%2").arg(r).arg(a), 0,
                                       QString("A%1_%2").arg(r).arg(a));
            ++count;
            for (int s = 0; s < 10; ++s) {
                QStandardItem *site = node(QString("Site %1-%2-%3").arg(r).arg(a).arg(s), 0,
                                           QString("S%1_%2_%3").arg(r).arg(a).arg(s));
                ++count;
                // Device ids run from 100000 to 109999 and stay unique across the tree; channel
                // ids add "_0" to "_7", as in "100000_3".
                const QString id = QString::number(100000 + device);
                QStandardItem *dev = node(QString("NVR %1 (10.%2.%3.%4)")
                                              .arg(device).arg(r).arg(a).arg(s + 1),
                                          1, id);
                ++count;
                ++device;
                QList<QStandardItem *> channels;
                for (int c = 0; c < 8; ++c)
                    channels << node(QString("Camera %1").arg(c + 1), 4, id + "_" + QString::number(c));
                count += 8;
                // Children go into items that are not yet in the model, so the model hears of each
                // region's subtree only when that region is appended.
                dev->appendRows(channels);
                site->appendRow(dev);
                area->appendRow(site);
            }
            region->appendRow(area);
        }
        m->appendRow(region);
    }
    return count;
}

// Visits every row the view's model shows, as a fully expanded view would.
int walk(const QAbstractItemModel *m, const QModelIndex &parent = QModelIndex())
{
    // The invisible root is not counted, only the rows below it, recursively through column 0.
    int n = m->rowCount(parent);
    int total = n;
    for (int i = 0; i < n; ++i)
        total += walk(m, m->index(i, 0, parent));
    return total;
}
} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is made, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardItemModel org;
    const int nodes = buildOrganisation(&org);
    CMyFilterTreeView view;
    view.setModel(&org);
    std::printf("organisation: %d nodes\n", nodes);

    struct Case { const char *label; const char *pattern; };
    const Case cases[] = {
        {"no match (every subtree searched)", "no such name"},
        {"one address prefix", "10.3.4"},
        {"one channel name", "camera 5"},
        {"empty pattern (everything shown)", ""},
    };
    double worst = 0;
    for (const Case &c : cases) {
        std::vector<double> runs;
        int shown = 0;
        for (int i = 0; i < 5; ++i) {
            // Each timed pass changes the pattern, since "reset 0" to "reset 4" differ from every
            // case's pattern.
            view.searchActived(QStringLiteral("reset %1").arg(i)); // a different pattern first
            QElapsedTimer t;
            t.start();
            // The timing covers the filter pass and the full walk of what it leaves shown.
            view.searchActived(QString::fromLatin1(c.pattern));
            shown = walk(view.model());
            runs.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(runs.begin(), runs.end());
        // With five sorted runs this is runs[2], the third fastest.
        const double median = runs[runs.size() / 2];
        // The reported worst is the largest median over all cases.
        worst = std::max(worst, median);
        std::printf("filter pass, %-36s %8.1f ms  (%d rows shown)\n", c.label, median, shown);
    }
    std::printf("slowest filter pass over %d nodes: %.1f ms (goal under 200 ms)\n", nodes, worst);
    return 0;
}
