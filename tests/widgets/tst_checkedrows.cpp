// The ticked rows of a model, as the owner reads them: always the boxes as they are, whatever
// ticked them, within the owner's limit.
#include "checkedrows.h"
#include "modalseam.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QtTest>

namespace {

// The centre of a row's check box as the view draws it.
class BoxFinder : public QStyledItemDelegate
{
public:
    static QPoint boxAt(QAbstractItemView *view, const QModelIndex &index)
    {
        BoxFinder finder;
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        opt.rect = view->visualRect(index);
        finder.initStyleOption(&opt, index);
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view).center();
    }
};

struct Fixture
{
    QStandardItemModel model;
    QTreeView view;
    QTreeView other; // a second window showing the same model
    CheckedRows rows{&model, nullptr};

    Fixture()
    {
        for (const char *name : {"Front", "Door", "Rear", "Cabin", "Dept"}) {
            auto *item = new QStandardItem(QString::fromLatin1(name));
            item->setCheckable(true);
            model.appendRow(item);
        }
        // "Dept" stands for a row that is no channel: never listed.
        rows.setAccepts([](const QModelIndex &i) { return i.data().toString() != "Dept"; });
        for (QTreeView *v : {&view, &other}) {
            v->setModel(&model);
            v->setRootIsDecorated(false);
            v->resize(200, 200);
        }
    }
    QModelIndex at(const QString &name) const
    {
        const QList<QStandardItem *> found = model.findItems(name);
        return found.isEmpty() ? QModelIndex() : found.first()->index();
    }
    QStringList listed() const
    {
        QStringList out;
        for (const QModelIndex &i : rows.rows())
            out << i.data().toString();
        return out;
    }
    QStringList ticked() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.item(r)->checkState() == Qt::Checked)
                out << model.item(r)->text();
        return out;
    }
};

} // namespace

class TestCheckedRows : public QObject
{
    Q_OBJECT

private slots:
    void listIsTheTicks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse on the box") << "mouse";
        QTest::newRow("Space on the current row") << "space";
        QTest::newRow("another view of the model") << "other view";
        QTest::newRow("the program") << "setData";
    }
    // Door ticked then Front, then Door cleared: the list follows each way of ticking.
    void listIsTheTicks()
    {
        QFETCH(QString, how);
        Fixture f;
        QTreeView *view = how == "other view" ? &f.other : &f.view;
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view));
        auto toggle = [&](const QString &name) {
            const QModelIndex i = f.at(name);
            if (how == "mouse" || how == "other view") {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, BoxFinder::boxAt(view, i));
            } else if (how == "space") {
                view->setCurrentIndex(i);
                QTest::keyClick(view, Qt::Key_Space);
            } else {
                const bool on = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                f.model.setData(i, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            }
        };
        toggle("Door");
        toggle("Front");
        QCOMPARE(f.ticked(), (QStringList{"Front", "Door"}));
        QCOMPARE(f.listed(), (QStringList{"Door", "Front"}));
        toggle("Door");
        QCOMPARE(f.listed(), QStringList{"Front"});
        // a row that does not count is ticked but never listed
        toggle("Dept");
        QCOMPARE(f.listed(), QStringList{"Front"});
    }

    // Space on the current row ticks its box whichever cell of the row is current, once.
    void spaceTicksTheRowFromAnyCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("the box's cell") << 0;
        QTest::newRow("second cell") << 1;
        QTest::newRow("third cell") << 2;
    }
    void spaceTicksTheRowFromAnyCell()
    {
        QFETCH(int, column);
        Fixture f;
        for (int r = 0; r < f.model.rowCount(); ++r)
            f.model.setItem(r, 2, new QStandardItem(QStringLiteral("10.0.0.%1").arg(r)));
        f.model.setItem(4, 1, new QStandardItem(QStringLiteral("x")));
        f.rows.tickWithSpace(&f.view);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        f.view.setFocus();
        f.view.setCurrentIndex(f.model.index(1, column));
        QTest::keyClick(&f.view, Qt::Key_Space);
        QCOMPARE(f.ticked(), QStringList{"Door"});
        QCOMPARE(f.listed(), QStringList{"Door"});
        QTest::keyClick(&f.view, Qt::Key_Space);
        QVERIFY(f.ticked().isEmpty());
        // From another cell, Space with a modifier is not a tick.
        if (column != 0) {
            QTest::keyClick(&f.view, Qt::Key_Space, Qt::ControlModifier);
            QVERIFY(f.ticked().isEmpty());
        }
    }

    void limits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("one: the new tick takes the place") << 1 << QStringList{"Front", "Door"} << QStringList{"Door"}
                                                          << QStringList{};
        QTest::newRow("two: the third is cleared again") << 2 << QStringList{"Front", "Door", "Rear"}
                                                         << QStringList{"Front", "Door"} << QStringList{"Rear"};
        QTest::newRow("none") << 0 << QStringList{"Front", "Door", "Rear"} << QStringList{"Front", "Door", "Rear"}
                              << QStringList{};
    }
    void limits()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, refused);
        Fixture f;
        f.rows.setLimit([limit] { return limit; });
        QStringList refusedNames;
        connect(&f.rows, &CheckedRows::refused, [&](const QModelIndex &i) { refusedNames << i.data().toString(); });
        QStringList told;
        connect(&f.rows, &CheckedRows::toggled,
                [&](const QModelIndex &i, bool on) { told << (on ? "+" : "-") + i.data().toString(); });
        for (const QString &name : ticks)
            f.model.setData(f.at(name), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(f.listed(), listed);
        // what the boxes show is what is listed
        QStringList sorted = listed;
        std::sort(sorted.begin(), sorted.end(), [&f](const QString &a, const QString &b) { return f.at(a).row() < f.at(b).row(); });
        QCOMPARE(f.ticked(), sorted);
        QCOMPARE(refusedNames, refused);
        if (limit == 1)
            QCOMPARE(told, (QStringList{"+Front", "-Front", "+Door"}));
    }

    // A box its owner asks for a tick past the limit stands once the model's change is over, told
    // once: rows taken out while it stands were still read by the view inside the click.
    void refusalIsToldOnceTheChangeIsOver()
    {
        Fixture f;
        f.rows.setLimit([] { return 2; });
        QStringList refusedNames;
        connect(&f.rows, &CheckedRows::refused, [&](const QModelIndex &i) {
            refusedNames << i.data().toString();
            ModalSeam::messageBox(QMessageBox::Warning, "Prompt", "Two at most");
        });
        QStringList boxes;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            boxes << r.text;
            f.model.removeRows(0, f.model.rowCount());
            return int(QMessageBox::Ok);
        });
        const auto back = qScopeGuard([] {
            ModalSeam::setAnswerer({});
            ModalSeam::clearRequests();
        });
        f.view.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        for (const char *name : {"Front", "Door", "Rear"})
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, BoxFinder::boxAt(&f.view, f.at(name)));
        QCOMPARE(refusedNames, QStringList{"Rear"});
        QVERIFY(boxes.isEmpty());
        QTRY_COMPARE(boxes, QStringList{"Two at most"});
        QCOMPARE(f.model.rowCount(), 0);
        QVERIFY(f.listed().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), 1);
    }

    // Rows that go, come back ticked or are all replaced: the list keeps to the boxes.
    void rowsComeAndGo()
    {
        Fixture f;
        f.model.setData(f.at("Door"), Qt::Checked, Qt::CheckStateRole);
        f.model.setData(f.at("Rear"), Qt::Checked, Qt::CheckStateRole);
        f.model.removeRow(f.at("Door").row());
        QCOMPARE(f.listed(), QStringList{"Rear"});
        auto *ticked = new QStandardItem("Bus");
        ticked->setCheckable(true);
        ticked->setCheckState(Qt::Checked);
        f.model.insertRow(0, ticked);
        QCOMPARE(f.listed(), (QStringList{"Rear", "Bus"}));
        // a new model's rows: read as they are
        f.model.clear();
        auto *again = new QStandardItem("Front");
        again->setCheckable(true);
        again->setCheckState(Qt::Checked);
        f.model.appendRow(again);
        QCOMPARE(f.listed(), QStringList{"Front"});
        // and the ticks of a model met for the first time
        CheckedRows late(&f.model, nullptr);
        QCOMPARE(late.rows().size(), 1);
        f.rows.uncheckAll();
        QVERIFY(f.ticked().isEmpty());
        QVERIFY(late.rows().isEmpty());
    }
};

QTEST_MAIN(TestCheckedRows)
#include "tst_checkedrows.moc"
