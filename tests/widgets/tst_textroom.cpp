// Room for a control's text: the size its form gives it is the least it keeps, and it grows to
// what its text needs in its font, at its showing and at each later change of its font.
#include "textroom.h"

#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "helper_orgmodel.h"
#include "textfit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

// A cell's text needs this much of its column: what the view's delegate asks for it.
static int cellNeed(QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.rect = view->visualRect(index);
    return view->itemDelegate(index)->sizeHint(option, index).width();
}

class TestTextRoom : public QObject
{
    Q_OBJECT
private slots:
    void growsToItsText_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("grows");
        QTest::newRow("fixed, short text") << true << "Go" << 9 << false;
        QTest::newRow("fixed, long text") << true << "Add Matrix Device and more" << 9 << true;
        QTest::newRow("fixed, large font") << true << "Control room" << 20 << true;
        QTest::newRow("least, short text") << false << "Go" << 9 << false;
        QTest::newRow("least, long text") << false << "Add Matrix Device and more" << 9 << true;
    }
    void growsToItsText()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, text);
        QFETCH(int, pointSize);
        QFETCH(bool, grows);
        QWidget host;
        auto *button = new QPushButton(&host);
        QFont font = button->font();
        font.setPointSize(pointSize);
        button->setFont(font);
        if (fixed)
            button->setFixedSize(80, 20);
        else
            button->setMinimumSize(80, 20);
        keepTextRoom(button);
        button->setText(text); // after the call, as the screens set their translated texts
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The form's width where the text fits in it; else the text with the style's frame and
        // 3 px clear of each edge.
        QStyleOptionButton o;
        o.initFrom(button);
        const QSize big(2000, 500);
        const int frame = button->style()->sizeFromContents(QStyle::CT_PushButton, &o, big, button).width() - big.width();
        const int advance = button->fontMetrics().horizontalAdvance(text);
        QCOMPARE(button->width() > 80, grows);
        QVERIFY2(advance + qMax(frame, 6) <= button->width(), qPrintable(QString::number(button->width())));
        // Its letters within the frame, in the form's height or more.
        const int frameHeight = button->style()->sizeFromContents(QStyle::CT_PushButton, &o, big, button).height() - big.height();
        QVERIFY(button->height() >= 20);
        QVERIFY2(button->fontMetrics().tightBoundingRect(text).height() + frameHeight <= button->height(),
                 qPrintable(QString::number(button->height())));
        QCOMPARE(button->maximumWidth() == button->minimumWidth(), fixed);
    }

    void followsALaterFont()
    {
        QWidget host;
        auto *label = new QLabel(QStringLiteral("Stay (s)"), &host);
        label->setFixedWidth(30);
        keepTextRoom(label, Qt::Horizontal);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int before = label->width();
        QCOMPARE(before, qMax(30, label->sizeHint().width()));
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 3);
        label->setFont(font);
        QTRY_COMPARE(label->width(), label->sizeHint().width());
        QVERIFY(label->width() > before);
        // Only the width was asked for: the height is the label's own.
        QVERIFY(label->maximumHeight() > 1000);
    }

    void leastAboveAMaximum()
    {
        // A form's largest height below what the text needs gives way to the text.
        QWidget host;
        auto *button = new QPushButton(QStringLiteral("Scheduled tours"), &host);
        QFont font = button->font();
        font.setPointSize(24);
        button->setFont(font);
        button->setMaximumHeight(24);
        keepTextRoom(button, Qt::Vertical);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(button->minimumHeight() > 24);
        QVERIFY(button->maximumHeight() >= button->minimumHeight());
        QCOMPARE(button->height(), button->minimumHeight());
    }

    // Widths that forms give in pixels hold their texts at the screen's DPI as they do at 96
    // (this test runs again at 144 DPI): a time in the log's 150 px, a source number in 40 px,
    // a window name in a tree of 150 px.
    void widthsGrowWithTheFont_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("text");
        QTest::newRow("table column") << "table" << 150 << "2026-12-15 12:34:56";
        QTest::newRow("tree column") << "tree" << 40 << "31";
        QTest::newRow("fixed tree width") << "fixed" << 150 << "Window_16";
    }
    void widthsGrowWithTheFont()
    {
        QFETCH(QString, kind);
        QFETCH(int, px);
        QFETCH(QString, text);
        QWidget host;
        QFont skin = host.font();
        skin.setPointSize(9); // the skin's
        host.setFont(skin);
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem(text));
        QAbstractItemView *view = nullptr;
        if (kind == "table") {
            auto *table = new QTableView(&host);
            table->setModel(&model);
            keepScaledColumn(table, 0, px);
            view = table;
        } else {
            auto *tree = new QTreeView(&host);
            tree->setModel(&model);
            tree->setIndentation(0);
            if (kind == "tree") {
                keepScaledColumn(tree, 0, px);
            } else {
                tree->setHeaderHidden(true);
                tree->setColumnHidden(1, true);
                keepScaledWidth(tree, px);
            }
            view = tree;
        }
        host.resize(800, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QModelIndex cell = model.index(0, 0);
        const int given = kind == "fixed" ? view->width()
                          : kind == "table"  ? static_cast<QTableView *>(view)->columnWidth(0)
                                             : static_cast<QTreeView *>(view)->columnWidth(0);
        QVERIFY(given >= px);
        if (host.logicalDpiX() >= 144)
            QVERIFY(given >= px * 3 / 2);
        // The frame and a scroll bar's room come off a fixed view's width.
        const int room = view->visualRect(cell).width()
                         - (kind == "fixed" ? 2 * static_cast<QFrame *>(view)->frameWidth() : 0);
        QVERIFY2(cellNeed(view, cell) <= room, qPrintable(QStringLiteral("%1 needs %2 of %3")
                                                               .arg(text).arg(cellNeed(view, cell)).arg(room)));
        // A width the operator dragged stays through a new showing and a change of style.
        if (kind != "fixed") {
            QHeaderView *header = kind == "table" ? static_cast<QTableView *>(view)->horizontalHeader()
                                                  : static_cast<QTreeView *>(view)->header();
            header->resizeSection(0, header->sectionSize(0) + 30);
            const int dragged = header->sectionSize(0);
            view->hide();
            view->setStyleSheet(QStringLiteral("QAbstractItemView { padding: 1px; }"));
            view->show();
            QTest::qWait(20);
            QCOMPARE(header->sectionSize(0), dragged);
        }
    }

    // A window opens at its form's size grown with the letters, as the style grows what it holds:
    // four columns at the header's default width with the last stretched, which fill a 621 px
    // form without scrolling at 96 DPI, fill it at 144 DPI (150 px each there) too.
    void formSizeHoldsTheStyleSizes()
    {
        QWidget window;
        QFont skin = window.font();
        skin.setPointSize(9);
        window.setFont(skin);
        auto *layout = new QHBoxLayout(&window);
        auto *table = new QTableView(&window);
        layout->addWidget(table);
        QStandardItemModel model(0, 4);
        table->setModel(&model);
        table->horizontalHeader()->setStretchLastSection(true);
        window.resize(fontScaledSize(&window, QSize(621, 416)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QHeaderView *header = table->horizontalHeader();
        QVERIFY2(header->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("columns of %1 px in %2 px").arg(header->defaultSectionSize())
                                .arg(table->viewport()->width())));
        if (window.logicalDpiX() <= 100)
            QCOMPARE(window.size(), QSize(621, 416));
    }

    // The screen's free area bounds the growth; a screen smaller than the form bounds nothing.
    void formSizeWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("more"); // the form's size beyond the screen's free area
        QTest::newRow("as large as the screen") << QSize(0, 0);
        QTest::newRow("a little less") << QSize(-20, -20);
        QTest::newRow("larger than the screen") << QSize(10, 10);
    }
    void formSizeWithinTheScreen()
    {
        QFETCH(QSize, more);
        QWidget window;
        const QSize avail = window.screen()->availableGeometry().size();
        const QSize form = avail + more;
        const QSize size = fontScaledSize(&window, form);
        QVERIFY(size.width() >= form.width() && size.height() >= form.height());
        if (more.width() <= 0)
            QVERIFY(size.width() <= avail.width() && size.height() <= avail.height());
        if (window.logicalDpiX() <= 100)
            QCOMPARE(size, form);
        else if (more.width() <= 0)
            QCOMPARE(size, avail); // half as large again does not fit
    }

    // A combo box under a style sheet's padding shows its longest entry whole in its field, in
    // a window made smaller than it.
    void comboHoldsItsLongestEntry()
    {
        QWidget host;
        host.setStyleSheet(QStringLiteral("QComboBox { border: 1px solid gray; padding: 2px 4px; }"));
        auto *layout = new QHBoxLayout(&host);
        auto *combo = new QComboBox(&host);
        combo->addItems({QStringLiteral("English"), QString::fromUtf8("简体中文")});
        keepTextRoom(combo, Qt::Horizontal);
        layout->addWidget(combo);
        layout->addStretch();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.resize(30, host.height());
        QCoreApplication::processEvents();
        QStyleOptionComboBox o;
        o.initFrom(combo);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY2(combo->fontMetrics().horizontalAdvance(combo->itemText(i)) <= field.width(),
                     qPrintable(QStringLiteral("%1 in a field of %2").arg(combo->itemText(i)).arg(field.width())));
    }

    // A cell its column, or the view's edge, cuts shows its whole text as a tip; one that fits,
    // or one with a tip of its own, does not. A column wider than the view (reached by its scroll
    // bar) gave no tip: its cells fitted the column.
    void cutTextsShowWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ownTip");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("tip");
        const QString address = QStringLiteral("Bus 101:192.168.100.201 channel 12");
        QTest::newRow("cut") << address << QString() << 60 << address;
        QTest::newRow("cut by the view's edge") << address << QString() << 1000 << address;
        QTest::newRow("fits") << QStringLiteral("7") << QString() << 60 << QString();
        QTest::newRow("own tip") << address << QStringLiteral("Front door") << 60 << QStringLiteral("Front door");
    }
    void cutTextsShowWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, ownTip);
        QFETCH(int, column);
        QFETCH(QString, tip);
        QStandardItemModel model(1, 2);
        auto *item = new QStandardItem(text);
        item->setToolTip(ownTip);
        model.setItem(0, 0, item);
        QTableView table;
        table.setModel(&model);
        table.setColumnWidth(0, column);
        tipCutTexts(&table);
        table.resize(300, 120);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QRect cell = table.visualRect(model.index(0, 0)).intersected(table.viewport()->rect());
        const QPoint at = cell.center();
        QTRY_COMPARE(clienttest::tipAt(table.viewport(), at), tip);
    }

    // A line edit's text longer than its field shows whole as the field's tip, in a field the
    // operator cannot scroll (disabled) as well; one that fits, a password, or a field with a
    // tip of its own does not.
    void cutFieldShowsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("ownTip");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("tip");
        const QString path = QStringLiteral("/home/operator/Pictures/Northern depot maps/Northern depot yard, ground floor.png");
        QTest::newRow("cut") << path << true << QString() << false << path;
        QTest::newRow("cut, disabled") << path << false << QString() << false << path;
        QTest::newRow("fits") << QStringLiteral("plan.png") << false << QString() << false << QString();
        QTest::newRow("own tip") << path << false << QStringLiteral("Picture") << false << QStringLiteral("Picture");
        QTest::newRow("password") << path << true << QString() << true << QString();
    }
    void cutFieldShowsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, ownTip);
        QFETCH(bool, password);
        QFETCH(QString, tip);
        QWidget window;
        auto *edit = new QLineEdit(text, &window);
        edit->setGeometry(10, 10, 200, 24);
        edit->setEnabled(enabled);
        edit->setToolTip(ownTip);
        if (password)
            edit->setEchoMode(QLineEdit::Password);
        tipCutText(edit);
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(clienttest::tipAt(edit, edit->rect().center()), tip);
    }

    // A cut name from the server or a device shows in its tip as written, in a view's cell and
    // in a line edit: a tag in it is no markup, and an image in it is not read from the file it
    // names.
    void cutNamesShowAsWritten_data()
    {
        QTest::addColumn<bool>("cell");
        QTest::addColumn<QString>("name");
        const QString tag = QStringLiteral("<b>Gate</b> camera of the northern depot yard, ground floor");
        const QString angle = QStringLiteral("<Big hall> camera of the northern depot yard, ground floor");
        const QString image = QStringLiteral("<img src=\"%1\"> camera of the northern depot yard, ground floor")
                                  .arg(QFINDTESTDATA("tst_textroom.cpp"));
        QTest::newRow("cell, a tag") << true << tag;
        QTest::newRow("cell, a name in angle brackets") << true << angle;
        QTest::newRow("cell, an image") << true << image;
        QTest::newRow("field, a tag") << false << tag;
        QTest::newRow("field, an image") << false << image;
    }
    void cutNamesShowAsWritten()
    {
        QFETCH(bool, cell);
        QFETCH(QString, name);
        QWidget window;
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(name));
        auto *table = new QTableView(&window);
        auto *edit = new QLineEdit(name, &window);
        table->setModel(&model);
        table->setColumnWidth(0, 60);
        table->setGeometry(0, 0, 200, 100);
        edit->setGeometry(0, 110, 200, 24);
        tipCutTexts(table);
        tipCutText(edit);
        window.resize(220, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *target = cell ? table->viewport() : static_cast<QWidget *>(edit);
        const QPoint at = cell ? table->visualRect(model.index(0, 0)).center() : edit->rect().center();
        QTRY_COMPARE(clienttest::shownTipAt(target, at), name);
    }

    // A name longer than the tree is wide ends in an ellipsis at the tree's edge and shows whole
    // as its row's tip, at any depth and after the branches open and close, the rows fill up
    // to a vertical scroll bar or a name changes; nothing scrolls sideways. A name that fits
    // shows no tip.
    void longNamesEndAtTheEdge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("cut");
        const QString bus = QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service");
        const QString camera = QStringLiteral("Rear door camera looking into the cabin");
        QTest::newRow("device, opened") << bus << 1 << "open" << true;
        QTest::newRow("channel, opened") << camera << 2 << "open" << true;
        QTest::newRow("channel, closed and opened again") << camera << 2 << "fold" << true;
        QTest::newRow("channel, rows up to a scroll bar") << camera << 2 << "rows" << true;
        QTest::newRow("channel, renamed long") << camera << 2 << "rename" << true;
        QTest::newRow("short channel") << QStringLiteral("Door") << 2 << "open" << false;
    }
    void longNamesEndAtTheEdge()
    {
        QFETCH(QString, name);
        QFETCH(int, depth);
        QFETCH(QString, step);
        QFETCH(bool, cut);
        QStandardItemModel m;
        QStandardItem *dept = OrgFixture::add(m.invisibleRootItem(), "Fleet", 0, "f");
        QStandardItem *device = OrgFixture::add(dept, depth == 1 ? name : QStringLiteral("Bus 101"), 1, "D1");
        QStandardItem *channel = OrgFixture::add(device, step == "rename" ? QStringLiteral("Rear") : name, 4, "D1C1");
        OrgFixture::add(device, "Front", 4, "D1C2");
        for (int i = 0; step == "rows" && i < 40; ++i)
            OrgFixture::add(dept, QString("Bus %1").arg(200 + i), 1, QString("D%1").arg(200 + i));
        CMyFilterTreeView view;
        view.setModel(&m);
        view.resize(180, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.expandAll();
        const QModelIndex dev = view.filterProxy()->mapFromSource(device->index());
        if (step == "fold") {
            view.collapse(dev);
            view.setExpanded(dev, true);
        } else if (step == "rename") {
            channel->setText(name);
        }
        QCoreApplication::processEvents();
        QCOMPARE(view.verticalScrollBar()->isVisible(), step == "rows");
        const QModelIndex row = view.filterProxy()->mapFromSource(depth == 1 ? device->index() : channel->index());
        const QRect cell = view.visualRect(row);
        const QRect shown = view.viewport()->rect();
        QVERIFY2(!view.horizontalScrollBar()->isVisible() && cell.right() <= shown.right(),
                 qPrintable(QStringLiteral("the row ends at %1 in a tree of %2 (sideways bar %3)")
                                .arg(cell.right()).arg(shown.width()).arg(view.horizontalScrollBar()->isVisible())));
        QVERIFY(view.textElideMode() != Qt::ElideNone);
        const QPoint at = cell.center();
        QTRY_COMPARE(clienttest::tipAt(view.viewport(), at), cut ? name : QString());
    }
};

QTEST_MAIN(TestTextRoom)
#include "tst_textroom.moc"
