// The TV wall page against the demo server and a decoder stand-in: schemes created, placed,
// saved to the server and to "MatrixScheme.xml", selected back onto the decoder through the task
// worker and the busy indicator; the scheme buttons' rules and the device menus.
#include "bramlin.h"
#include "cclient.h"
#include "cdeccofingpanel.h"
#include "cdecoderdisplaybox.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cloadingwidget.h"
#include "cmatrixdevice.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixtourconfigpanel.h"
#include "cmyfiltertreeview.h"
#include "cnvddevicehandle.h"
#include "decodercall.h"
#include "cnode.h"
#include "cnvddevice.h"
#include "corsett_control.h"
#include "ctabletree.h"
#include "ctvwalltreeview.h"
#include "doubleclick.h"
#include "fancymessagebox.h"
#include "helper_loggedclient.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "loadbeforereports.h"
#include "modalruns.h"
#include "modalseam.h"
#include "qtvwallscene.h"
#include "xmldecoderdocuments.h"
#include "scenedrag.h"
#include "textfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsSceneDragDropEvent>
#include <QHelpEvent>
#include <QTextCodec>
#include <QToolTip>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>
#include <QAccessible>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tinyxml.h>

namespace {

// Schemes A, B and C without walls, A in use.
QByteArray threeSchemesAInUse()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
           "    <PROGRAM id=\"1\" name=\"A\" used=\"1\" />\n"
           "    <PROGRAM id=\"2\" name=\"B\" used=\"0\" />\n"
           "    <PROGRAM id=\"3\" name=\"C\" used=\"0\" />\n"
           "    <GLOBAL index=\"4\" />\n</PPRPROGRAM>\n";
}

const char *wallIp()
{
    static const QByteArray ip = ownAddress(106);
    return ip.constData();
}
const QString kWall = QStringLiteral("W1");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// At the end of the scope of a test that changes the login's server or user, puts back the one
// the client logged in to.
auto loginServerRestored()
{
    return qScopeGuard([] {
        LocalSettings &login = CClient::instance()->localSettings();
        login.ServerIP = QStringLiteral("127.0.0.1");
        login.ServerPort = QStringLiteral("9000");
        login.UserName = QStringLiteral("admin");
    });
}

// Drops a row of the node kind on the scene; true when the scene took it.
bool dropRow(QGraphicsScene *scene, const QString &id, int kind, QPointF at)
{
    QStandardItemModel model;
    auto *item = new QStandardItem(id);
    item->setData(id, NodeIdRole);
    item->setData(kind, NodeKindRole);
    model.appendRow(item);
    std::unique_ptr<QMimeData> mime(model.mimeData({item->index()}));
    return clienttest::sceneDrop(scene, mime.get(), at);
}

char *copyText(const char *text)
{
    char *out = static_cast<char *>(std::calloc(1, std::strlen(text) + 1));
    std::strcpy(out, text);
    return out;
}

// The wall: one row of two screens split as given; with extras a picture-in-picture window on
// the second screen (layer 2) and a tour of two steps on window 2, one of them timed.
bool writeDecoderLayout(const char *ip, const QList<int> &splits, bool extras = false)
{
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "", info, ip, &s) != 0)
        return false;
    HdCanvas *c = WallFixture::canvas(1, 2, WallFixture::evenScreens(1, 2, splits));
    HdPipWindow *pip = nullptr;
    if (extras) {
        pip = static_cast<HdPipWindow *>(std::calloc(1, sizeof(HdPipWindow)));
        pip->id = pip->num = 9;
        pip->x1 = 500.5;
        pip->y1 = 20;
        pip->x2 = 640.25;
        pip->y2 = 120;
        const int32_t layer = 2;
        std::memcpy(pip->reserved, &layer, sizeof layer);
        c->screens->next->pips = pip;
    }
    int written = NetworkHdWindowConfigFile(c, s);
    if (pip)
        c->screens->next->pips = nullptr;
    std::free(pip);
    WallFixture::freeCanvas(c);
    if (extras && written == 0) {
        auto *second = static_cast<HdInputTurningNode *>(std::calloc(1, sizeof(HdInputTurningNode)));
        *second = HdInputTurningNode{2, 30, copyText("08:00:00"), copyText("18:30:00"), 0, nullptr};
        auto *first = static_cast<HdInputTurningNode *>(std::calloc(1, sizeof(HdInputTurningNode)));
        *first = HdInputTurningNode{1, 20, nullptr, nullptr, 3, second};
        HdWinListNode window{2, nullptr, first};
        written = NetworkHdRelationConfigFile(&window, s);
        for (HdInputTurningNode *n = first; n;) {
            HdInputTurningNode *next = n->next;
            std::free(n->beginTime);
            std::free(n->endTime);
            std::free(n);
            n = next;
        }
    }
    NetworkHdLogout(s);
    return written == 0;
}

// A new scheme saved beside the first, then the first chosen again with a click on its button.
void secondSchemeSavedFirstChosen(CDecCofingPanel *panel)
{
    panel->m_btnNew->click();
    panel->m_btnSave->click();
    QTest::mouseClick(panel->schemeButtons().first(), Qt::LeftButton);
}

// The panel as the first page of a shown window, with an empty second page to switch to.
struct PanelPages
{
    QWidget host;
    QStackedWidget *pages = new QStackedWidget(&host);
    CDecCofingPanel *panel = new CDecCofingPanel;
    PanelPages()
    {
        pages->addWidget(panel);
        pages->addWidget(new QWidget);
        host.resize(1000, 760);
        pages->resize(host.size());
        host.show();
    }
};

QStringList requestTexts()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << (r.kind == ModalRequest::Dialog ? r.objectName : r.text);
    return out;
}

// What the operator does on the page, as a table's cell.
using PanelStep = std::function<void(CDecCofingPanel &)>;

} // namespace

Q_DECLARE_METATYPE(PanelStep)

class TestWallPanel : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_client;
    WallFixture m_wall;
    QByteArray m_demoPrograms;
    int m_promptAnswer = QMessageBox::Ok;
    // The answer to a scheme's Delete ("Really delete?").
    int m_deleteAnswer = QMessageBox::Yes;
    // The answer to a decoder's screen initialisation.
    int m_initAnswer = QMessageBox::Yes;
    // The answer to Apply or Discard for a scheme's edits (0: none expected).
    int m_schemeEditsAnswer = 0;
    // The answer to a TV wall device's Remove in the device list.
    int m_removeDeviceAnswer = QMessageBox::No;
    bool m_indicatorClosed = false;
    // The busy indicator runs for real, and meanwhile Escape is pressed, it is closed and another
    // user's hold of it ends.
    bool m_indicatorInterrupted = false;
    // Runs inside the window tour dialog, in place of the operator.
    std::function<void(CMatrixTourConfigPanel *)> m_inTourDialog;
    // Runs while the busy indicator of a scheme's apply stands.
    std::function<void()> m_whileApplying;
    // Runs while a message box stands.
    std::function<void(const ModalRequest &)> m_whileBoxStands;

    QString schemeFile() const { return CDecCofingPanel::schemeFilePath(); }

    // The first saved scheme's wall loses its windows in the file; false when it has no wall.
    bool removeSavedWindows() const
    {
        TiXmlDocument doc;
        if (!doc.LoadFile(QFile::encodeName(schemeFile()).constData()) || !doc.RootElement())
            return false;
        TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
        TiXmlElement *matrix = scheme ? scheme->FirstChildElement("Matrix") : nullptr;
        TiXmlElement *canvas = matrix ? matrix->FirstChildElement("Canvas") : nullptr;
        if (!canvas)
            return false;
        for (TiXmlElement *screen = canvas->FirstChildElement("Screen"); screen; screen = screen->NextSiblingElement("Screen"))
            while (TiXmlElement *window = screen->FirstChildElement("Window"))
                screen->RemoveChild(window);
        CDecCofingPanel::writeSchemeFile(doc, schemeFile());
        return true;
    }

    // The scheme file's entries, each as "id:decoder,decoder" of the walls it keeps.
    QStringList schemeFileEntries() const
    {
        QStringList found;
        TiXmlDocument doc;
        if (!doc.LoadFile(QFile::encodeName(schemeFile()).constData()) || !doc.RootElement())
            return found;
        for (const TiXmlElement *e = doc.RootElement()->FirstChildElement("Scheme"); e; e = e->NextSiblingElement("Scheme")) {
            QStringList walls;
            for (const TiXmlElement *m = e->FirstChildElement("Matrix"); m; m = m->NextSiblingElement("Matrix"))
                walls << QString::fromUtf8(m->Attribute("ID"));
            found << QString::fromUtf8(e->Attribute("ID")) + QLatin1Char(':') + walls.join(QLatin1Char(','));
        }
        return found;
    }

    // A scheme made with the New button, holding the wall decoder, saved with the Save button.
    DecoderPreProgram *savedSchemeWithWall(CDecCofingPanel &panel)
    {
        panel.m_btnNew->click();
        DecoderPreProgram *program = panel.currentProgram();
        if (!program || !dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)))
            return nullptr;
        panel.m_btnSave->click();
        return program;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        QVERIFY(m_wall.setUp(wallIp(), kWall, 1, 2, WallFixture::evenScreens(1, 2, {2, 1})));
        m_demoPrograms = CorsettControl::document(6);
        QVERIFY(m_demoPrograms.contains("Control room"));
        // The busy indicator runs as a modal loop would: until the worker closes it.
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            if (r.kind == ModalRequest::MessageBox && m_whileBoxStands)
                m_whileBoxStands(r);
            if (r.kind == ModalRequest::MessageBox && m_schemeEditsAnswer && r.buttons.testFlag(QMessageBox::Discard))
                return m_schemeEditsAnswer;
            if (r.kind == ModalRequest::MessageBox && r.text == QLatin1String("Tip.Really delete?"))
                return m_deleteAnswer;
            if (r.kind == ModalRequest::MessageBox && r.text.startsWith(QLatin1String("Tip.Remove the TV wall device")))
                return m_removeDeviceAnswer;
            if (r.kind == ModalRequest::MessageBox
                && r.text == CInitLanguage::text("Tip.Initialise the screens of %1?").arg(QStringLiteral("Wall")))
                return m_initAnswer;
            if (r.kind == ModalRequest::MessageBox)
                return r.buttons.testFlag(QMessageBox::Cancel) ? m_promptAnswer : int(QMessageBox::Ok);
            if (r.objectName == QStringLiteral("CMatrixTourConfigPanel") && m_inTourDialog)
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<CMatrixTourConfigPanel *>(w))
                        m_inTourDialog(d);
            if (r.objectName != CLoadingWidget::instance()->objectName())
                return int(QDialog::Accepted);
            if (m_indicatorInterrupted) {
                CLoadingWidget *w = CLoadingWidget::instance();
                QTimer::singleShot(0, w, [w] {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(w, &escape);
                    w->close();
                    w->release(w->hold());
                });
                w->exec();
                m_indicatorClosed = !w->isVisible();
                return 0;
            }
            CLoadingWidget::instance()->show();
            if (m_whileApplying)
                m_whileApplying();
            QDeadlineTimer deadline(15000);
            while (CLoadingWidget::instance()->isVisible() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_indicatorClosed = !CLoadingWidget::instance()->isVisible();
            return 0;
        });
    }

    void cleanupTestCase()
    {
        m_wall.tearDown();
        CMatrixSdkConnect::release();
        CNvdDeviceHandle::release();
        m_client.tearDown();
    }

    void init()
    {
        CClient *client = CClient::instance();
        client->preProgramManager()->Clear();
        QCOMPARE(P_Client_SetServerDocument(6, m_demoPrograms.constData(), m_demoPrograms.size()), 0);
        client->localSettings().MatrixMultiScheme = true;
        client->localSettings().ServerIP = QStringLiteral("127.0.0.1");
        client->localSettings().ServerPort = QStringLiteral("9000");
        client->localSettings().UserName = QStringLiteral("admin");
        QFile::remove(schemeFile());
        QVERIFY(writeDecoderLayout(wallIp(), {2, 1}, true));
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_promptAnswer = QMessageBox::Ok;
        m_deleteAnswer = QMessageBox::Yes;
        m_removeDeviceAnswer = QMessageBox::No;
        m_initAnswer = QMessageBox::Yes;
        m_indicatorClosed = false;
        m_indicatorInterrupted = false;
        m_inTourDialog = nullptr;
        m_whileApplying = nullptr;
        m_whileBoxStands = nullptr;
    }

    // Schemes as many as the page lets an operator make, or of long names: the page needs no more
    // width than with one, its own buttons stay in sight at that width, and a scheme chosen
    // shows its button in the row.
    void schemesLeaveThePageItsWidth_data()
    {
        QTest::addColumn<QStringList>("names");
        QStringList ten{QStringLiteral("Control room")};
        for (int i = 2; i <= 10; ++i)
            ten << QStringLiteral("Line %1 night").arg(i);
        QTest::newRow("ten schemes") << ten;
        QTest::newRow("long names") << QStringList{QStringLiteral("Northern depot dispatch hall, night shift of line 1"),
                                                   QString::fromUtf8("北部车场调度大厅 夜班 全部线路 监控方案"),
                                                   QStringLiteral("Southern depot yard and washing bay, weekends")};
    }
    void schemesLeaveThePageItsWidth()
    {
        QFETCH(QStringList, names);
        int oneScheme = 0;
        {
            // As small as it goes, shown.
            CDecCofingPanel panel;
            QCOMPARE(panel.schemeButtons().size(), 1);
            panel.resize(1, 600);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QCoreApplication::processEvents();
            oneScheme = panel.width();
        }
        QByteArray document = "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n<PPRPROGRAM>\n";
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        for (int i = 0; i < names.size(); ++i)
            document += "    <PROGRAM id=\"" + QByteArray::number(i + 1) + "\" name=\"" + gb->fromUnicode(names.at(i))
                        + "\" used=\"" + (i == 0 ? "1" : "0") + "\" />\n";
        document += "    <GLOBAL index=\"" + QByteArray::number(names.size() + 1) + "\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, document.constData(), document.size()), 0);
        CDecCofingPanel panel;
        QCOMPARE(panel.schemeButtons().size(), names.size());
        const QSize given(oneScheme, 600);
        panel.resize(given);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        QCOMPARE(panel.size(), given);
        for (QWidget *b : {static_cast<QWidget *>(panel.m_btnNew), static_cast<QWidget *>(panel.m_btnModify),
                           static_cast<QWidget *>(panel.m_btnDelete)})
            QVERIFY2(panel.rect().contains(QRect(b->mapTo(&panel, QPoint()), b->size())),
                     qPrintable(static_cast<QAbstractButton *>(b)->text()));
        // Every name whole on its button, or cut with an ellipsis and whole as its tip.
        for (CSchemeButton *b : panel.schemeButtons()) {
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), qPrintable(b->text()));
            QVERIFY(b->text() == b->name() || (b->text().endsWith(QChar(0x2026)) && b->toolTip() == b->name()));
            QCOMPARE(b->name(), names.at(panel.schemeButtons().indexOf(b)));
        }
        // The last scheme chosen: its button in the row's sight.
        CSchemeButton *last = panel.schemeButtons().last();
        last->click();
        QCOMPARE(panel.selectedButton(), last);
        QWidget *row = last->parentWidget()->parentWidget(); // the row's viewport
        QTRY_VERIFY2(row->rect().contains(QRect(last->mapTo(row, QPoint()), last->size())),
                     qPrintable(QStringLiteral("at %1 in %2 px").arg(last->mapTo(row, QPoint()).x()).arg(row->width())));
    }

    // Ten schemes on a bar narrower than their buttons: the chosen scheme's button is scrolled
    // into sight whenever the bar is built again or another scheme becomes the chosen one (a
    // Save that takes another workstation's choice, the schemes fetched again, a refused
    // Delete, a Delete of a scheme changed there kept at No).
    void chosenSchemeButtonInSight_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("save takes another workstation's choice") << "merge";
        QTest::newRow("schemes fetched again") << "fetch";
        QTest::newRow("delete refused") << "refused";
        QTest::newRow("delete of a scheme changed there, No") << "kept";
    }

    void chosenSchemeButtonInSight()
    {
        QFETCH(QString, step);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        const auto document = [](int inUse, const QByteArray &lastName) {
            QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n";
            for (int i = 1; i <= 10; ++i)
                text += "    <PROGRAM id=\"" + QByteArray::number(i) + "\" name=\""
                        + (i == 10 ? lastName : "Line " + QByteArray::number(i)) + "\" used=\"" + (i == inUse ? "1" : "0")
                        + "\" />\n";
            return text + "    <GLOBAL index=\"11\" />\n</PPRPROGRAM>\n";
        };
        const bool lastChosenHere = step == QLatin1String("refused") || step == QLatin1String("kept");
        const QByteArray read = document(step == QLatin1String("fetch") ? 10 : 1, "Line 10");
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        if (step == QLatin1String("fetch"))
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        CDecCofingPanel panel;
        panel.resize(900, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.schemeButtons().size(), 10);
        const auto inSight = [&panel] {
            CSchemeButton *chosen = panel.selectedButton();
            if (!chosen || !chosen->isVisible())
                return false;
            QWidget *row = chosen->parentWidget()->parentWidget(); // the row's viewport
            return row->rect().contains(QRect(chosen->mapTo(row, QPoint()), chosen->size()));
        };
        QWidget *row = panel.schemeButtons().first()->parentWidget()->parentWidget();
        QTRY_VERIFY2(row->width() < panel.schemeButtons().last()->x(), "the bar does not scroll");
        if (lastChosenHere) {
            QTest::mouseClick(panel.schemeButtons().last(), Qt::LeftButton);
            QTRY_VERIFY(inSight());
            // The page's leave stores the choice: the scheme deleted is the server's in use.
            panel.hide();
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QVERIFY(CorsettControl::document(6).contains("name=\"Line 10\" used=\"1\""));
        } else if (step == QLatin1String("merge")) {
            QTRY_VERIFY(inSight());
        }

        if (step == QLatin1String("merge")) {
            const QByteArray theirs = document(10, "Line 10");
            QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
            QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        } else if (step == QLatin1String("refused")) {
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), -601);
            // The bar is laid out without the button while the refusal's box stands.
            m_whileBoxStands = [](const ModalRequest &) { QCoreApplication::processEvents(); };
            QTest::mouseClick(panel.m_btnDelete, Qt::LeftButton);
        } else if (step == QLatin1String("kept")) {
            const QByteArray theirs = document(10, "Their line");
            QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
            m_promptAnswer = QMessageBox::No;
            QTest::mouseClick(panel.m_btnDelete, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(panel.selectedButton());
        QCOMPARE(panel.selectedButton(), panel.schemeButtons().last());
        QCOMPARE(panel.currentProgram()->id, 10);
        QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("at %1 in %2 px")
                                               .arg(panel.selectedButton()->mapTo(row, QPoint()).x())
                                               .arg(row->width())));
    }

    // The server's used program is selected at construction, shown on the scene, in view mode.
    void buildsFromServerDocument()
    {
        CDecCofingPanel panel;
        QCOMPARE(panel.schemeButtons().size(), 1);
        QCOMPARE(panel.selectedButton(), panel.schemeButtons().first());
        QVERIFY(panel.selectedButton()->isChecked());
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("Control room"));
        QVERIFY(panel.scene()->box(QStringLiteral("X9001")));
        QVERIFY(!panel.isEditMode());
        QVERIFY(panel.m_btnNew->isVisibleTo(&panel) && panel.m_btnModify->isVisibleTo(&panel));
        QVERIFY(!panel.m_btnSave->isVisibleTo(&panel));
        QCOMPARE(panel.m_drawer->count(), 2);
        QCOMPARE(panel.m_drawer->currentIndex(), 1);
        QVERIFY(panel.m_createLayoutPanel->isHidden() && panel.m_tourEdiorPanel->isHidden());
        // No scheme file yet: nothing is applied.
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
    }

    // New scheme, a device placed, Save: document 6 uploaded and the wall written to the file.
    void newSchemeSavedToServerAndFile()
    {
        CDecCofingPanel panel;
        panel.m_btnNew->click();
        QCOMPARE(panel.schemeButtons().size(), 2);
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(program);
        QCOMPARE(program->name, QStringLiteral("New Scheme"));
        QVERIFY(panel.isUnsaved() && panel.isEditMode() && panel.scene()->isEditable());
        QVERIFY(panel.m_btnSave->isVisibleTo(&panel) && !panel.m_btnNew->isVisibleTo(&panel));
        QVERIFY(!panel.schemeButtons().first()->isChecked() && panel.schemeButtons().last()->isChecked());

        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        QCOMPARE(program->windows.size(), 1);
        panel.m_btnSave->click();
        QVERIFY(!panel.isUnsaved() && !panel.isEditMode());

        const QByteArray uploaded = CorsettControl::document(6);
        QVERIFY(uploaded.contains("name=\"New Scheme\""));
        QVERIFY(uploaded.contains("devID=\"W1\""));
        QVERIFY(uploaded.contains("name=\"Control room\""));
        QVERIFY(requestTexts().contains(QStringLiteral("Tip.Upload successfully!")));
        QCOMPARE(QString::fromUtf8(readAll(schemeFile())),
                 QString::fromUtf8(readAll(clienttest::testData("/tvwall/MatrixScheme.xml"))));
    }

    // A failed upload is said with its code: after Save and after a removal in a box, after
    // leaving the page in a notice.
    // The server's refusal is told with its code at the Save, the Delete and the page's leave;
    // a refused argument (-103) is a refusal like any other, not a document read part way.
    void failedUploadIsReported_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("server exception") << -601;
        QTest::newRow("argument refused") << -103;
    }

    void failedUploadIsReported()
    {
        QFETCH(int, refusal);
        const QString failed = QStringLiteral("Tip.Upload Failed!error:%1").arg(refusal);
        CDecCofingPanel panel;
        panel.show();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), refusal);
        panel.m_btnModify->click();
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        panel.m_btnSave->click();
        QVERIFY2(requestTexts().contains(failed), qPrintable(requestTexts().join('|')));

        ModalSeam::clearRequests();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), refusal);
        panel.m_btnDelete->click();
        QCOMPARE(requestTexts(), (QStringList{"Tip.Really delete?", failed}));

        // A new scheme the server refused goes again as the page is left.
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), refusal);
        panel.m_btnNew->click();
        panel.m_btnSave->click();
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), refusal);
        panel.hide();
        QCOMPARE(FancyMessageBox::instance()->text(), failed);
    }

    // The schemes go back to the server only when its document was read whole: a nameless
    // program is read like any other, a document read part way or a failed fetch is never
    // uploaded over the server's (Save and leaving the page), and the operator is told.
    void schemesUploadedOnlyWhenReadWhole_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Scripted result of the fetch's first call, at construction and again when the page
        // opens; 0 none.
        QTest::addColumn<int>("fetch");
        QTest::addColumn<bool>("uploaded");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "    <PROGRAM id=\"1\" name=\"Control room\" used=\"1\" />\n";
        const QByteArray tail = "    <PROGRAM id=\"3\" name=\"Night shift\" used=\"0\" />\n"
                                "    <GLOBAL index=\"4\" />\n</PPRPROGRAM>\n";
        QTest::newRow("nameless program in the middle")
            << head + "    <PROGRAM id=\"2\" name=\"\" used=\"0\" />\n" + tail << 0 << true;
        QTest::newRow("read part way") << head + "    <PROGRAM id=\"2\" name=\"B\" />\n" + tail << 0 << false;
        QTest::newRow("fetch failed") << head + tail << -601 << false;
    }

    void schemesUploadedOnlyWhenReadWhole()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, fetch);
        QFETCH(bool, uploaded);
        QCOMPARE(P_Client_SetServerDocument(6, document.constData(), document.size()), 0);
        if (fetch) {
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), fetch);
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), fetch);
        }
        const QString refused = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Schemes not read whole"));
        {
            CDecCofingPanel panel;
            panel.show();
            panel.m_btnNew->click();
            panel.m_btnSave->click();
            const QByteArray stored = CorsettControl::document(6);
            if (uploaded) {
                QVERIFY(stored.contains("name=\"Night shift\""));
                QVERIFY(stored.contains("<PROGRAM id=\"2\" name=\"\""));
                QVERIFY(stored.contains("name=\"New Scheme\""));
                QVERIFY(!requestTexts().contains(refused));
            } else {
                QCOMPARE(stored, document);
                QCOMPARE(requestTexts(), (QStringList{QStringLiteral("CInputDialog"), refused}));
            }
            panel.hide();
        }
        if (!uploaded)
            QCOMPARE(CorsettControl::document(6), document);
        else
            QVERIFY(CorsettControl::document(6).contains("name=\"Night shift\""));
    }

    // A pre-program fetch that fails as the page opens is told then, with its code, not first at
    // a Save: the bar shows none of the server's schemes. A fetch made while the page is not
    // shown tells nothing.
    void failedFetchIsToldWhenThePageOpens()
    {
        CClient *client = CClient::instance();
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        FancyMessageBox::instance()->setText(QString());
        CDecCofingPanel panel;
        QVERIFY(!client->preProgramRead());
        QVERIFY(FancyMessageBox::instance()->text().isEmpty());
        panel.show();
        QVERIFY(!client->preProgramRead());
        QVERIFY(panel.schemeButtons().isEmpty());
        const QString told = FancyMessageBox::instance()->text();
        QVERIFY2(told.startsWith(CInitLanguage::text("TvWall.Schemes not fetched")) && told.contains("(-601)"),
                 qPrintable(told));
        panel.hide();
        panel.show(); // read now
        QVERIFY(client->preProgramRead());
    }

    // A pre-program fetch that failed is made again when the page opens or after a login again,
    // until one reads the server's document; the schemes it holds are then shown and can be saved.
    void failedFetchIsMadeAgain_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("page opened") << "open";
        QTest::newRow("logged in again") << "login";
    }
    void failedFetchIsMadeAgain()
    {
        QFETCH(QString, when);
        CClient *client = CClient::instance();
        auto fetches = [] {
            int n = 0;
            for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")))
                n += c.args.value(0) == QLatin1String("6") && c.args.value(1) == QLatin1String("0x0");
            return n;
        };
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        if (when == "login")
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        CDecCofingPanel panel;
        QVERIFY(panel.schemeButtons().isEmpty());
        QVERIFY(!client->preProgramRead());
        panel.show();
        if (when == "open") {
            QCOMPARE(fetches(), 2);
        } else {
            // The page's own fetch failed again; the login that follows fetches.
            QVERIFY(panel.schemeButtons().isEmpty());
            CorsettControl::pushMessage(0, 1, QByteArray(), 0, QByteArray());
            QTRY_VERIFY_WITH_TIMEOUT(client->preProgramRead(), 10000);
            QCOMPARE(fetches(), 3);
        }
        QVERIFY(client->preProgramRead());
        QCOMPARE(panel.schemeButtons().size(), 1);
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("Control room"));
        QVERIFY(panel.selectedButton() && panel.selectedButton()->isChecked());
        QVERIFY(panel.scene()->box(QStringLiteral("X9001")));

        // Read: opening the page again fetches nothing more.
        panel.hide();
        panel.show();
        QCOMPARE(fetches(), when == "open" ? 2 : 3);

        // The schemes go up with the one added.
        ModalSeam::clearRequests();
        panel.m_btnNew->click();
        panel.m_btnSave->click();
        const QByteArray stored = CorsettControl::document(6);
        QVERIFY2(stored.contains("name=\"Control room\"") && stored.contains("name=\"New Scheme\""), stored.constData());
        panel.hide();
    }

    // Saving again replaces the scheme's own element only.
    void savingAgainReplacesOnlyItsScheme()
    {
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        const QByteArray id = QByteArray::number(program->id);
        writeFile(schemeFile(), "<?xml version=\"1.0\" ?>\n<Other>\n    <Scheme ID=\"99\"><Matrix ID=\"Z\" /></Scheme>\n"
                                "    <Kept ID=\"" + id + "\"><Stale /></Kept>\n</Other>\n");
        panel.m_btnModify->click();
        panel.m_btnSave->click();
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        TiXmlElement *root = doc.RootElement();
        QCOMPARE(QByteArray(root->Value()), QByteArray("Other"));
        int ownEntries = 0;
        for (TiXmlElement *e = root->FirstChildElement(); e; e = e->NextSiblingElement())
            ownEntries += QByteArray(e->Attribute("ID")) == id;
        QCOMPARE(ownEntries, 1);
        TiXmlElement *own = root->FirstChildElement("Kept");
        // Another writer's element in the scheme stays; the wall is added beside it.
        QVERIFY(own && own->FirstChildElement("Stale"));
        QCOMPARE(QByteArray(own->FirstChildElement("Matrix")->Attribute("ID")), QByteArray("W1"));
        QVERIFY(root->FirstChildElement("Scheme")->FirstChildElement("Matrix"));
    }

    // Every save of a scheme (Modify then Save, the window tour dialog closed, a wall window
    // closed) writes the walls it read and keeps the rest of the scheme's element as it was:
    // another writer's elements and attributes, and the saved wall of a decoder placed in the
    // scheme but not registered now. Selecting the scheme applies the registered decoder's wall
    // only, with nothing to tell.
    void savingKeepsWhatItDidNotWrite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Modify, Save") << "save";
        QTest::newRow("window tour dialog closed") << "tour";
        QTest::newRow("wall window closed") << "window";
    }

    void savingKeepsWhatItDidNotWrite()
    {
        QFETCH(QString, path);
        const QString unregistered = QStringLiteral("X9001");
        QVERIFY(!CMatrixSdkConnect::instance()->HasDevice(unregistered));
        CDecCofingPanel panel;
        panel.m_btnNew->click();
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(program);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        QVERIFY(dropRow(panel.scene(), unregistered, KindDecoderDevice, QPointF(700, 200)));
        panel.m_btnSave->click();

        const QByteArray goneWall = "<Matrix ID=\"X9001\" Site=\"north\"><Canvas Height=\"1920\" Width=\"1080\" Row=\"1\" "
                                    "Col=\"1\" Mode=\"0\" Resolution=\"0\" /><Tour /><WinState /></Matrix>";
        {
            TiXmlDocument doc;
            QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
            TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
            QVERIFY(scheme);
            TiXmlElement *wall = scheme->FirstChildElement("Matrix");
            QCOMPARE(QByteArray(wall->Attribute("ID")), kWall.toUtf8());
            QVERIFY(!wall->NextSiblingElement());
            wall->SetAttribute("Site", "east");
            wall->LinkEndChild(new TiXmlElement("Remark"))->ToElement()->SetAttribute("text", "by hand");
            scheme->SetAttribute("Owner", "other");
            TiXmlElement note("Note");
            note.SetAttribute("by", "other");
            scheme->InsertBeforeChild(wall, note);
            TiXmlDocument gone;
            gone.Parse(goneWall.constData());
            scheme->LinkEndChild(gone.RootElement()->Clone());
            // The decoder taken off the scheme earlier: its wall goes.
            scheme->LinkEndChild(new TiXmlElement("Matrix"))->ToElement()->SetAttribute("ID", "Z77");
            CDecCofingPanel::writeSchemeFile(doc, schemeFile());
        }
        // The decoder's wall changes; the save writes it anew.
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));

        ModalSeam::clearRequests();
        if (path == QLatin1String("save")) {
            panel.m_btnModify->click();
            panel.m_btnSave->click();
        } else if (path == QLatin1String("tour")) {
            clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
            QVERIFY(requestTexts().contains(QStringLiteral("CMatrixTourConfigPanel")));
        } else {
            panel.onMatrixWndClosed();
        }

        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        const TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
        QVERIFY(scheme);
        QCOMPARE(QByteArray(scheme->Attribute("Owner")), QByteArray("other"));
        QStringList children;
        for (const TiXmlElement *e = scheme->FirstChildElement(); e; e = e->NextSiblingElement())
            children << QString::fromUtf8(e->Value()) + QLatin1Char(' ') + QString::fromUtf8(e->Attribute("ID") ? e->Attribute("ID") : e->Attribute("by"));
        QCOMPARE(children, (QStringList{"Note other", "Matrix W1", "Matrix X9001"}));
        const TiXmlElement *wall = scheme->FirstChildElement("Matrix");
        QCOMPARE(QByteArray(wall->Attribute("Site")), QByteArray("east"));
        QVERIFY(wall->FirstChildElement("Remark"));
        int windows = 0;
        for (const TiXmlElement *screen = wall->FirstChildElement("Canvas")->FirstChildElement("Screen"); screen;
             screen = screen->NextSiblingElement("Screen"))
            for (const TiXmlElement *w = screen->FirstChildElement("Window"); w; w = w->NextSiblingElement("Window"))
                ++windows;
        QCOMPARE(windows, 2);
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        wall->NextSiblingElement("Matrix")->Accept(&printer);
        QCOMPARE(QByteArray(printer.CStr()), goneWall);

        // Selected again: the registered decoder's wall is applied, the rest is not sent anywhere.
        QVERIFY(writeDecoderLayout(wallIp(), {2, 1}));
        panel.schemeButtons().first()->click();
        ModalSeam::clearRequests();
        panel.schemeButtons().last()->click();
        QCOMPARE(requestTexts(), QStringList{CLoadingWidget::instance()->objectName()});
        QVERIFY(m_indicatorClosed);
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
    }

    // A deleted scheme's walls leave the scheme file once the server has let the scheme go (ids
    // are not given again, so the file would only grow); while the server keeps it, so does the
    // file. The other schemes' entries stay.
    void deletedSchemeLeavesTheFile_data()
    {
        QTest::addColumn<int>("upload");
        QTest::addColumn<bool>("kept");
        QTest::newRow("deleted on the server") << 0 << false;
        QTest::newRow("upload refused") << -601 << true;
    }

    void deletedSchemeLeavesTheFile()
    {
        QFETCH(int, upload);
        QFETCH(bool, kept);
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        const int id = program->id;
        const int other = panel.schemeButtons().first()->data()->id;
        writeFile(schemeFile(), readAll(schemeFile()).replace("</Schemes>", "    <Scheme ID=\"" + QByteArray::number(other)
                                                                                 + "\"><Matrix ID=\"Z\" /></Scheme>\n</Schemes>"));
        auto ids = [this] {
            QList<int> out;
            TiXmlDocument doc;
            if (doc.LoadFile(QFile::encodeName(schemeFile()).constData()) && doc.RootElement())
                for (const TiXmlElement *e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
                    out << QByteArray(e->Attribute("ID")).toInt();
            return out;
        };
        QCOMPARE(ids(), (QList<int>{id, other}));
        if (upload != 0)
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), upload);
        panel.m_btnDelete->click();
        QCOMPARE(CClient::instance()->preProgramManager()->FindById(id) != nullptr, kept);
        QCOMPARE(ids(), kept ? (QList<int>{id, other}) : QList<int>{other});
    }

    // Each server numbers its schemes from 1, and keeps them for each user: a scheme's saved walls
    // belong to the user, the server and port they were saved on. Another server's scheme of the
    // same id, or another user's of the server (the next login on this workstation), applies none
    // of them, its Save writes an entry of its own and its Delete leaves the first login's entry;
    // the same server reached with its port written otherwise, or its name in capitals, is the
    // same.
    void schemeWallsBelongToTheirServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("same");
        QTest::newRow("another port of the address") << "127.0.0.1" << "9001" << "admin" << false;
        QTest::newRow("another address, the same port") << "10.1.1.1" << "9000" << "admin" << false;
        QTest::newRow("another user of the server") << "127.0.0.1" << "9000" << "operator" << false;
        QTest::newRow("another user, a name in Chinese") << "127.0.0.1" << "9000" << QString::fromUtf8("值班员") << false;
        QTest::newRow("the port with a leading zero") << "127.0.0.1" << "09000" << "admin" << true;
        QTest::newRow("the address as typed with spaces") << " 127.0.0.1 " << "9000" << "admin" << true;
    }

    void schemeWallsBelongToTheirServer()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(bool, same);
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = loginServerRestored();
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        const QByteArray first = readAll(schemeFile());
        QVERIFY2(first.contains("Server=\"127.0.0.1\" Port=\"9000\""), first.constData());
        CSchemeButton *own = panel.selectedButton();
        CSchemeButton *other = panel.schemeButtons().first();

        login.ServerIP = address;
        login.ServerPort = port;
        login.UserName = user;
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        other->click();
        ModalSeam::clearRequests();
        own->click();
        QCOMPARE(requestTexts().contains(CLoadingWidget::instance()->objectName()), same);
        QCOMPARE(WallFixture::decoderWindows(wallIp()), same ? (QList<int>{4, 1}) : (QList<int>{1, 1}));
        if (same)
            return;

        // Its Save: an entry of its own beside the first server's, which stays as it was.
        panel.m_btnModify->click();
        panel.m_btnSave->click();
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        QStringList entries;
        for (const TiXmlElement *e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            entries << QStringLiteral("%1 %2@%3:%4")
                           .arg(e->Attribute("ID"), QString::fromUtf8(e->Attribute("User")), e->Attribute("Server"), e->Attribute("Port"));
        const QString id = QString::number(program->id);
        QCOMPARE(entries, (QStringList{id + " admin@127.0.0.1:9000", id + " " + user + "@" + address + ":" + port}));
        QVERIFY(readAll(schemeFile()).startsWith(first.left(first.indexOf("</Scheme>"))));

        // Its Delete: its own entry goes, the first server's stays.
        panel.m_btnDelete->click();
        QCOMPARE(readAll(schemeFile()), first);
    }

    // The link comes back while a scheme is applied, with the schemes not read whole before: the
    // schemes are fetched again once the apply has ended, not under it, where the fetch freed the
    // scheme being applied (and its button) in the middle of the apply.
    void linkReturnDuringApplyFetchesAfterIt()
    {
        CClient *client = CClient::instance();
        const QByteArray whole = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                 "    <PROGRAM id=\"1\" name=\"Control room\" used=\"1\" />\n"
                                 "    <PROGRAM id=\"2\" name=\"Wall\" used=\"0\">\n"
                                 "        <WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n"
                                 "    </PROGRAM>\n";
        const QByteArray partWay = whole + "    <PROGRAM id=\"3\" name=\"B\" />\n</PPRPROGRAM>\n";
        const QByteArray readable = whole + "    <GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, partWay.constData(), partWay.size()), 0);
        writeFile(schemeFile(), readAll(clienttest::testData("/tvwall/MatrixScheme.xml")));
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        CDecCofingPanel panel;
        QVERIFY(!client->preProgramRead());
        QCOMPARE(panel.schemeButtons().size(), 2);
        CSchemeButton *wall = panel.schemeButtons().last();
        DecoderPreProgram *program = wall->data();
        QCOMPARE(program->id, 2);

        QCOMPARE(P_Client_SetServerDocument(6, readable.constData(), readable.size()), 0);
        bool heldThroughout = false;
        m_whileApplying = [&] {
            QSignalSpy status(client, &CClient::cmsServerStatus);
            CorsettControl::pushMessage(0, 1, QByteArray(), 0, QByteArray());
            QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0, 10000);
            QCoreApplication::processEvents();
            heldThroughout = client->preProgramManager()->Programs().contains(program) && panel.currentProgram() == program
                && panel.schemeButtons().contains(wall);
        };
        ModalSeam::clearRequests();
        wall->click();
        m_whileApplying = nullptr;
        QVERIFY(heldThroughout);
        QVERIFY(m_indicatorClosed);
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{4, 1}));
        QTRY_VERIFY_WITH_TIMEOUT(client->preProgramRead(), 10000);
        QCOMPARE(panel.schemeButtons().size(), 2);
        QCOMPARE(panel.currentProgram() ? panel.currentProgram()->name : QString(), QStringLiteral("Wall"));
    }

    // A box's own mouse handling can free it: its menu's Delete removes it, and a scheme read
    // again while a box of its double-click stands (the link back after a read that failed part
    // way) clears the scene. The view's mouse events end on what is left, and the page goes on
    // (under the address sanitizer, a touch of the box after its signal is reported).
    void boxFreedInsideItsOwnMouseEvent_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("right click, Delete") << false;
        QTest::newRow("double click, a read under the box") << true;
    }
    void boxFreedInsideItsOwnMouseEvent()
    {
        QFETCH(bool, doubleClick);
        CClient *client = CClient::instance();
        const QByteArray whole = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                 "    <PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n"
                                 "        <WND devID=\"X9001\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n"
                                 "    </PROGRAM>\n";
        const QByteArray partWay = whole + "    <PROGRAM id=\"3\" name=\"B\" />\n</PPRPROGRAM>\n";
        const QByteArray readable = whole + "    <GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";
        const QByteArray first = doubleClick ? partWay : readable;
        QCOMPARE(P_Client_SetServerDocument(6, first.constData(), first.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(client->preProgramRead(), !doubleClick);
        CDecoderItem *box = panel.scene()->box(QStringLiteral("X9001"));
        QVERIFY(box);
        QWidget *viewport = panel.view->viewport();
        const QPoint at = panel.view->mapFromScene(box->sceneBoundingRect().center());
        QVERIFY(viewport->rect().contains(at));
        QPointer<CDecoderItem> held(box);

        if (doubleClick) {
            // The display box is open on the decoder, with its split sent to the decoder.
            clienttest::doubleClickAt(viewport, at);
            QVERIFY(panel.displayBox());
            panel.displayBox()->syncCheckBox()->setChecked(true);
            panel.displayBox()->hide();
            // The decoder refuses the split of the next opening: a box stands.
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -1);
            QCOMPARE(P_Client_SetServerDocument(6, readable.constData(), readable.size()), 0);
            bool readUnder = false;
            m_whileBoxStands = [&](const ModalRequest &r) {
                if (readUnder || !r.text.contains(QLatin1String("split")))
                    return;
                QSignalSpy status(client, &CClient::cmsServerStatus);
                CorsettControl::pushMessage(0, 1, QByteArray(), 0, QByteArray());
                QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0, 10000);
                QCoreApplication::processEvents();
                readUnder = client->preProgramRead() && held.isNull();
            };
            clienttest::doubleClickAt(viewport, at);
            m_whileBoxStands = nullptr;
            QVERIFY(readUnder);
        } else {
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
            const auto entries = clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] {
                QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
                QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
            });
            QVERIFY(!entries.isEmpty());
            QVERIFY(held.isNull());
            QVERIFY(!panel.scene()->box(QStringLiteral("X9001")));
            QVERIFY(panel.currentProgram() && panel.currentProgram()->windows.isEmpty());
        }
        // The view takes the mouse on as before.
        QTest::mouseMove(viewport, at + QPoint(5, 5));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        if (doubleClick)
            QTRY_VERIFY(panel.scene()->box(QStringLiteral("X9001")));
    }

    // A file written before entries named their server, or their user: its entry is applied to
    // the scheme of its id, taken over by the login (user, server and port) in effect, and no
    // longer applied to another server's or another user's scheme of the id. What another writer
    // put in the entry stays.
    void schemeEntryWrittenBeforeIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::newRow("no server, then another port") << QByteArray() << "9001" << "admin";
        QTest::newRow("no server, then another user") << QByteArray() << "9000" << "operator";
        QTest::newRow("no user, then another user") << QByteArray(" Server=\"127.0.0.1\" Port=\"9000\"") << "9000"
                                                     << "operator";
        QTest::newRow("no user, then another port") << QByteArray(" Server=\"127.0.0.1\" Port=\"9000\"") << "9001"
                                                    << "admin";
    }
    void schemeEntryWrittenBeforeIsTakenOver()
    {
        QFETCH(QByteArray, owner);
        QFETCH(QString, port);
        QFETCH(QString, user);
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = loginServerRestored();
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        CSchemeButton *own = panel.selectedButton();
        CSchemeButton *other = panel.schemeButtons().first();
        const QByteArray named = " Server=\"127.0.0.1\" Port=\"9000\" User=\"admin\"";
        QByteArray older = readAll(schemeFile());
        QVERIFY2(older.contains(named), older.constData());
        older.replace(named, " Owner=\"ops\"" + owner);
        QVERIFY(!older.contains("User="));
        writeFile(schemeFile(), older);

        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        other->click();
        ModalSeam::clearRequests();
        own->click();
        QCOMPARE(requestTexts(), QStringList{CLoadingWidget::instance()->objectName()});
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{4, 1}));
        QByteArray taken = older;
        taken.replace(" Owner=\"ops\"" + owner, " Owner=\"ops\"" + named);
        QCOMPARE(readAll(schemeFile()), taken);

        login.ServerPort = port;
        login.UserName = user;
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        other->click();
        ModalSeam::clearRequests();
        own->click();
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
        QCOMPARE(readAll(schemeFile()), taken);
    }

    // A scheme file that cannot be read (nested beyond the guard, without root, cut short) is
    // refused with a message when a scheme is selected, and set aside when a scheme is saved,
    // beside a copy set aside earlier: the new file holds the saved wall, which selecting the
    // scheme then applies.
    void unreadableSchemeFile_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("nested 50,000 levels") << QByteArray("<a>").repeated(50000);
        QTest::newRow("no root element") << QByteArray("<!-- nothing -->\n");
        QTest::newRow("cut short") << QByteArray("<Schemes><Scheme ID=\"1\"><Matrix ID=");
    }

    void unreadableSchemeFile()
    {
        QFETCH(QByteArray, damaged);
        QFile::remove(CDecCofingPanel::damagedSchemeFilePath());
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        CSchemeButton *own = panel.selectedButton();
        CSchemeButton *other = panel.schemeButtons().first();
        writeFile(schemeFile(), damaged);
        auto tr = [](const char *key) { return CInitLanguage::instance()->translate(QString::fromLatin1(key)); };

        other->click();
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
        own->click();
        QCOMPARE(FancyMessageBox::instance()->text(), tr("TvWall.Scheme file unreadable"));
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(readAll(schemeFile()), damaged);

        // Its box first, then the upload's: one after the other, each closed by the operator.
        const QString older = CDecCofingPanel::damagedSchemeFilePath();
        writeFile(older, "set aside before");
        const auto removeSecond = qScopeGuard([older] { QFile::remove(older + ".2"); });
        ModalSeam::clearRequests();
        panel.m_btnModify->click();
        // The wall placed again lower: an edit the save sends.
        clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] { panel.onBoxRightClicked(panel.scene()->box(kWall)); });
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 400)));
        ModalSeam::clearRequests();
        panel.m_btnSave->click();
        QCOMPARE(requestTexts(), (QStringList{tr("TvWall.Scheme file set aside").arg("MatrixScheme.xml.damaged.2"),
                                              tr("Tip.Upload successfully!")}));
        QCOMPARE(readAll(older), QByteArray("set aside before"));
        QCOMPARE(readAll(older + ".2"), damaged);
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        const TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
        QVERIFY(scheme);
        QCOMPARE(QByteArray(scheme->Attribute("ID")), QByteArray::number(program->id));
        QCOMPARE(QByteArray(scheme->FirstChildElement("Matrix")->Attribute("ID")), kWall.toUtf8());

        other->click();
        ModalSeam::clearRequests();
        own->click();
        QCOMPARE(requestTexts(), QStringList{CLoadingWidget::instance()->objectName()});
        QFile::remove(CDecCofingPanel::damagedSchemeFilePath());
    }

    // Selecting a saved scheme puts its layout back on the decoder through the worker (tasks 5
    // and 6) while the busy indicator runs, and the worker closes the indicator.
    void selectingSchemeRestoresDecoderWall()
    {
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        CSchemeButton *own = panel.selectedButton();
        CSchemeButton *other = panel.schemeButtons().first();
        QVERIFY(own != other);
        other->click();
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("Control room"));
        QVERIFY(!program->used);

        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
        m_wall.decoder()->removeFile(7);
        ModalSeam::clearRequests();
        own->click();
        QCOMPARE(requestTexts(), QStringList{CLoadingWidget::instance()->objectName()});
        QVERIFY(m_indicatorClosed);
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{4, 1}));
        // The scheme's tour is back on window 2, its timed step with its times.
        const HdTourListCopy tours = CMatrixSdkConnect::instance()->CreateTourConfigCopy(kWall);
        QStringList steps;
        for (const HdWinListNode *w = tours.get(); w; w = w->next)
            for (const HdInputTurningNode *n = w->turningList; n; n = n->next)
                steps << QString("%1:%2/%3 %4-%5").arg(w->outputId).arg(n->inputId).arg(n->longTime)
                             .arg(QString::fromLatin1(n->beginTime), QString::fromLatin1(n->endTime));
        QCOMPARE(steps, (QStringList{"2:1/20 -", "2:2/30 08:00:00-18:30:00"}));
        QVERIFY(program->used);

        // The selected button again: nothing is applied.
        ModalSeam::clearRequests();
        own->click();
        QVERIFY(own->isChecked());
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    // The window tour dialog closed right after a step was added: the scheme file is written
    // once the worker has written the step to the decoder, and holds it.
    void tourDialogClosedAtOnceKeepsItsStep()
    {
        m_wall.decoder()->setFile(
            3, std::string("@300/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\","
                           "\"location\":\"10.0.0.1\",\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\","
                           "\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,\"fond\":\"\",\"fondColor\":\"\","
                           "\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]"));
        static_cast<CNvdDevice *>(CMatrixSdkConnect::instance()->GetDevice(kWall))->GetInputList();
        CDecCofingPanel panel;
        QVERIFY(savedSchemeWithWall(panel));
        bool added = false;
        m_inTourDialog = [&added](CMatrixTourConfigPanel *d) {
            QStandardItemModel *windows = d->windowModel();
            d->onWindowClick(windows->index(0, 0, windows->index(1, 0)));
            QAbstractItemModel *tree = d->deviceTree()->model();
            const QModelIndexList channel = tree->match(tree->index(0, 0), NodeIdRole, QStringLiteral("D1001C01"), 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
            if (channel.isEmpty())
                return;
            d->stayTimeEdit()->setText(QStringLiteral("25"));
            emit d->deviceTree()->doubleClicked(channel.first());
            added = d->hasQueuedSteps();
        };
        clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
        QVERIFY(added);
        const QByteArray file = readAll(schemeFile());
        QVERIFY2(file.contains("<TourNode InputID=\"1\" StayTime=\"25\" Channel=\"1\" />"), file.constData());
    }

    // Which scheme is in use is one value of the document: a scheme chosen here and another
    // chosen at another workstation are asked about (Yes this one, No the other's, Cancel
    // nothing sent); one side's choice goes without a question. The server never holds two in
    // use, and the bar shows the one it holds.
    void schemeInUseIsOneValue_data()
    {
        QTest::addColumn<bool>("here");   // B chosen here
        QTest::addColumn<bool>("there");  // C chosen there (else A renamed there)
        QTest::addColumn<int>("answer");  // 0: nothing asked
        QTest::addColumn<QString>("inUse");
        QTest::newRow("both chose, Yes") << true << true << int(QMessageBox::Yes) << "B";
        QTest::newRow("both chose, No") << true << true << int(QMessageBox::No) << "C";
        QTest::newRow("both chose, Cancel") << true << true << int(QMessageBox::Cancel) << "C";
        QTest::newRow("chosen here, renamed there") << true << false << 0 << "B";
        QTest::newRow("chosen there only") << false << true << 0 << "C";
    }

    void schemeInUseIsOneValue()
    {
        QFETCH(bool, here);
        QFETCH(bool, there);
        QFETCH(int, answer);
        QFETCH(QString, inUse);
        const QByteArray read = threeSchemesAInUse();
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto button = [&panel](const QString &name) -> CSchemeButton * {
            for (CSchemeButton *b : panel.schemeButtons())
                if (b->data() && b->data()->name == name)
                    return b;
            return nullptr;
        };
        QVERIFY(button("A") && button("A")->isChecked());
        if (here)
            QTest::mouseClick(button("B"), Qt::LeftButton);
        QByteArray theirs = read;
        if (there)
            theirs.replace("name=\"A\" used=\"1\"", "name=\"A\" used=\"0\"").replace("name=\"C\" used=\"0\"", "name=\"C\" used=\"1\"");
        else
            theirs.replace("name=\"A\"", "name=\"A2\"");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = answer ? answer : int(QMessageBox::Ok);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);

        const QByteArray server = CorsettControl::document(6);
        QCOMPARE(server.count("used=\"1\""), 1);
        QVERIFY2(server.contains("name=\"" + inUse.toUtf8() + "\" used=\"1\""), server.constData());
        const QList<ModalRequest> asked = ModalSeam::requests();
        if (answer == 0 && !here) {
            // Nothing chosen here: the server holds what would go, and nothing is sent or told.
            QCOMPARE(server, theirs);
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
            QCOMPARE(requestTexts(), QStringList());
        } else if (answer == 0) {
            QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});
        } else {
            QCOMPARE(asked.first().icon, QMessageBox::Question);
            const QString named = CInitLanguage::text("Document.The scheme in use (%1 here, %2 there)").arg("B", "C");
            QVERIFY2(asked.first().text.contains(named), qPrintable(asked.first().text));
        }
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(server, theirs);
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
            return;
        }
        if (answer == QMessageBox::No) {
            // The other's choice kept, and nothing else edited here: nothing left to send or tell.
            QCOMPARE(server, theirs);
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
            QCOMPARE(asked.size(), 1);
        }
        // The bar shows the one the server holds in use, and only it.
        QStringList checked;
        for (CSchemeButton *b : panel.schemeButtons())
            if (b->isChecked())
                checked << b->data()->name;
        QCOMPARE(checked, QStringList{inUse});
        QCOMPARE(panel.currentProgram()->name, inUse);
    }

    // This page saves a scheme while another workstation stores the document with another
    // scheme in use: the bar shows the one the server holds in use after the merge, and the
    // scheme file gets the walls of the scheme the operator saved (under the id it went up
    // under), not of the one the bar shows now.
    void savedSchemeFileAcrossAnotherSchemeInUse_data()
    {
        QTest::addColumn<bool>("added");  // a new scheme saved (else scheme A edited)
        QTest::addColumn<int>("answer");  // to the question about the scheme in use (0: none)
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("A edited here, B chosen there") << false << 0 << "B" << QStringList{"1:" + kWall};
        QTest::newRow("new scheme moved to a free id, B chosen there, No")
            << true << int(QMessageBox::No) << "B" << QStringList{"4:" + kWall};
        QTest::newRow("new scheme moved to a free id, B chosen there, Yes")
            << true << int(QMessageBox::Yes) << "Mine" << QStringList{"4:" + kWall};
    }

    void savedSchemeFileAcrossAnotherSchemeInUse()
    {
        QFETCH(bool, added);
        QFETCH(int, answer);
        QFETCH(QString, inUse);
        QFETCH(QStringList, entries);
        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "    <PROGRAM id=\"1\" name=\"A\" used=\"1\">\n"
                                "        <WND devID=\"W1\" left=\"10\" top=\"10\" right=\"110\" bottom=\"90\" />\n"
                                "    </PROGRAM>\n"
                                "    <PROGRAM id=\"2\" name=\"B\" used=\"0\" />\n"
                                "    <GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.currentProgram() && panel.currentProgram()->name == QLatin1String("A"));
        if (added) {
            panel.m_btnNew->click();
            QVERIFY(panel.currentProgram() && panel.currentProgram()->id == 3);
            panel.currentProgram()->name = QStringLiteral("Mine");
            QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        } else {
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
            panel.currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does
        }
        QFile::remove(schemeFile());

        QByteArray theirs = read;
        theirs.replace("name=\"A\" used=\"1\"", "name=\"A\" used=\"0\"").replace("name=\"B\" used=\"0\"", "name=\"B\" used=\"1\"");
        if (added)
            theirs.replace("<GLOBAL index=\"3\"", "<PROGRAM id=\"3\" name=\"Theirs\" used=\"0\" />\n<GLOBAL index=\"4\"");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = answer ? answer : int(QMessageBox::Ok);
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY2(requestTexts().contains(QStringLiteral("Tip.Upload successfully!")), qPrintable(requestTexts().join('|')));
        const QByteArray server = CorsettControl::document(6);
        QCOMPARE(server.count("used=\"1\""), 1);
        QVERIFY2(server.contains("name=\"" + inUse.toUtf8() + "\" used=\"1\""), server.constData());
        // The bar follows the server.
        QStringList checked;
        for (CSchemeButton *b : panel.schemeButtons())
            if (b->isChecked())
                checked << b->data()->name;
        QCOMPARE(checked, QStringList{inUse});
        QVERIFY(panel.currentProgram());
        QCOMPARE(panel.currentProgram()->name, inUse);
        // The file holds the scheme saved.
        QCOMPARE(schemeFileEntries(), entries);
    }

    // A document another writer stored with two schemes in use: the page takes the first, and
    // only it goes to the wall when the page is built.
    void twoSchemesInUseApplyOne()
    {
        {
            CDecCofingPanel panel;
            QVERIFY(savedSchemeWithWall(panel));
            QVERIFY(savedSchemeWithWall(panel));
        }
        QByteArray twice = CorsettControl::document(6);
        twice.replace("used=\"0\"", "used=\"1\"");
        QVERIFY2(twice.count("used=\"1\"") == 3, twice.constData());
        QCOMPARE(P_Client_SetServerDocument(6, twice.constData(), twice.size()), 0);
        ModalSeam::clearRequests();
        CDecCofingPanel panel;
        QStringList checked;
        for (CSchemeButton *b : panel.schemeButtons())
            if (b->isChecked())
                checked << b->data()->name;
        QCOMPARE(checked.size(), 1);
        QCOMPARE(panel.currentProgram(), panel.schemeButtons().first()->data());
        QVERIFY(requestTexts().count(CLoadingWidget::instance()->objectName()) <= 1);
        int inUse = 0;
        for (const DecoderPreProgram *p : CClient::instance()->preProgramManager()->Programs())
            inUse += p->used ? 1 : 0;
        QCOMPARE(inUse, 1);
    }

    // Delete asks first: a scheme is every workstation's, and nothing brings it back once the
    // server has let it go. No leaves it on the server, on the bar and in the scheme file.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No);
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        const int id = program->id;
        const QByteArray entry = "<Scheme ID=\"" + QByteArray::number(id) + '"';
        const QByteArray held = CorsettControl::document(6);
        const int buttons = panel.schemeButtons().size();
        m_deleteAnswer = answer;
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        panel.m_btnDelete->click();
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Question);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Really delete?"));
        const bool deleted = answer == QMessageBox::Yes;
        QCOMPARE(requestTexts().size(), 1); // a removal that went up is silent
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty(), !deleted);
        QCOMPARE(CorsettControl::document(6).contains("<PROGRAM id=\"" + QByteArray::number(id) + '"'), !deleted);
        if (!deleted)
            QCOMPARE(CorsettControl::document(6), held);
        QCOMPARE(panel.schemeButtons().size(), deleted ? buttons - 1 : buttons);
        QCOMPARE(readAll(schemeFile()).contains(entry), !deleted);
        if (!deleted) {
            QCOMPARE(panel.currentProgram(), program);
            QCOMPARE(panel.selectedButton()->data(), program);
        }
    }

    // A double-click on the scheme bar's Delete removes the selected scheme only, not the one
    // selected after it.
    void doubleClickDeletesOneScheme()
    {
        CDecCofingPanel panel;
        QVERIFY(savedSchemeWithWall(panel));
        QVERIFY(savedSchemeWithWall(panel));
        QCOMPARE(panel.schemeButtons().size(), 3);
        panel.schemeButtons().first()->click();
        const int removed = panel.currentProgram()->id;
        panel.resize(1200, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.m_btnDelete->isVisible());
        CorsettControl::clearCalls();
        clienttest::doubleClickAt(panel.m_btnDelete, panel.m_btnDelete->rect().center());
        QCOMPARE(panel.schemeButtons().size(), 2);
        QVERIFY(!CClient::instance()->preProgramManager()->FindById(removed));
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), 1);
    }

    // Delete clicked on the page: a scheme the server does not let go stays on the page with
    // its walls, selected in its place, and a second Delete removes it once the server takes it.
    void refusedRemovalKeepsTheScheme_data()
    {
        QTest::addColumn<int>("position"); // of the deleted scheme among the three
        QTest::addColumn<bool>("firstRemovedThere"); // by another workstation, before the delete
        QTest::newRow("first") << 0 << false;
        QTest::newRow("middle") << 1 << false;
        QTest::newRow("last") << 2 << false;
        QTest::newRow("middle, the first removed there") << 1 << true;
    }

    void refusedRemovalKeepsTheScheme()
    {
        QFETCH(int, position);
        QFETCH(bool, firstRemovedThere);
        CDecCofingPanel panel;
        QVERIFY(savedSchemeWithWall(panel));
        QVERIFY(savedSchemeWithWall(panel));
        QCOMPARE(panel.schemeButtons().size(), 3);
        panel.schemeButtons().at(position)->click();
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(program);
        const int id = program->id;
        const QString name = program->name;
        QStringList boxes;
        for (const PreProgramWnd *w : program->windows)
            boxes << w->devID;
        QVERIFY(!boxes.isEmpty());
        QList<int> order;
        for (CSchemeButton *b : panel.schemeButtons())
            order << b->data()->id;
        QByteArray held = CorsettControl::document(6);
        if (firstRemovedThere) {
            // the merge during the refused delete shows the bar again without it
            const int at = held.indexOf("<PROGRAM id=\"" + QByteArray::number(order.first()) + '"');
            const int end = held.indexOf("</PROGRAM>", at);
            QVERIFY(at > 0 && end > at);
            held.remove(at, end + 10 - at);
            QCOMPARE(P_Client_SetServerDocument(6, held.constData(), held.size()), 0);
            order.removeFirst();
            --position;
        }
        panel.resize(1200, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto clickDelete = [&panel] {
            QVERIFY(panel.m_btnDelete->isVisible());
            QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              panel.m_btnDelete->mapTo(&panel, panel.m_btnDelete->rect().center()));
        };

        ModalSeam::clearRequests();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), -601);
        clickDelete();
        QVERIFY(requestTexts().contains(QStringLiteral("Tip.Upload Failed!error:-601")));
        QCOMPARE(CorsettControl::document(6), held);
        // As the server holds it: the scheme, its button in its place, selected and shown.
        DecoderPreProgram *kept = CClient::instance()->preProgramManager()->FindById(id);
        QVERIFY(kept);
        QCOMPARE(kept->name, name);
        QCOMPARE(kept->windows.size(), boxes.size());
        QList<int> shown;
        for (CSchemeButton *b : panel.schemeButtons())
            shown << b->data()->id;
        QCOMPARE(shown, order);
        // and laid out in that order on the scheme bar
        const auto leftToRight = [&panel] {
            const QList<CSchemeButton *> buttons = panel.schemeButtons();
            for (int i = 1; i < buttons.size(); ++i)
                if (buttons.at(i - 1)->x() >= buttons.at(i)->x())
                    return false;
            return true;
        };
        QTRY_VERIFY(leftToRight());
        QCOMPARE(panel.currentProgram(), kept);
        QCOMPARE(panel.selectedButton(), panel.schemeButtons().at(position));
        QVERIFY(panel.selectedButton()->isChecked());
        QCOMPARE(panel.selectedButton()->name(), name);
        for (const QString &box : qAsConst(boxes))
            QVERIFY(panel.scene()->box(box));
        QVERIFY(!panel.isEditMode());

        clickDelete();
        QVERIFY(!CClient::instance()->preProgramManager()->FindById(id));
        QCOMPARE(panel.schemeButtons().size(), order.size() - 1);
        QVERIFY(!CorsettControl::document(6).contains("id=\"" + QByteArray::number(id) + "\""));
    }

    // The scheme in use deleted here that another workstation renamed, or whose decoder it
    // moved, since it was read: Yes takes it off the server, the bar and the scheme file; No
    // keeps the other's, and with it the scheme in use on the server, chosen on the bar, and its
    // walls in the scheme file, which a later pick applies; leaving the page then sends nothing.
    // After No, an upload that ends without a store (the server's copy not read again) leaves
    // the page on that scheme too, and sends no other scheme to the wall.
    void removalOfASchemeChangedThere_data()
    {
        QTest::addColumn<QString>("there"); // rename, or move its decoder
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("readAgainFails");
        QTest::newRow("renamed there, keep the removal") << "rename" << int(QMessageBox::Yes) << false;
        QTest::newRow("renamed there, keep theirs") << "rename" << int(QMessageBox::No) << false;
        QTest::newRow("renamed there, keep theirs, not read again") << "rename" << int(QMessageBox::No) << true;
        QTest::newRow("decoder moved there, keep the removal") << "move" << int(QMessageBox::Yes) << false;
        QTest::newRow("decoder moved there, keep theirs") << "move" << int(QMessageBox::No) << false;
    }

    void removalOfASchemeChangedThere()
    {
        QFETCH(QString, there);
        QFETCH(int, answer);
        QFETCH(bool, readAgainFails);
        const bool kept = answer == QMessageBox::No;
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        const int id = program->id;
        const QList<int> walls = WallFixture::decoderWindows(wallIp());
        QVERIFY(walls != (QList<int>{1, 1}));
        const QByteArray entry = "<Scheme ID=\"" + QByteArray::number(id) + '"';
        QVERIFY(readAll(schemeFile()).contains(entry));
        QByteArray theirs = CorsettControl::document(6);
        const QByteArray head = "<PROGRAM id=\"" + QByteArray::number(id) + "\" name=\"" + program->name.toUtf8() + '"';
        QVERIFY2(theirs.contains(head + " used=\"1\""), theirs.constData());
        if (there == QLatin1String("rename")) {
            theirs.replace(head, "<PROGRAM id=\"" + QByteArray::number(id) + "\" name=\"Their scheme\"");
        } else {
            const QByteArray placed = "devID=\"" + kWall.toUtf8() + "\" left=\"300\" top=\"200\"";
            QVERIFY2(theirs.count(placed) == 1, theirs.constData());
            theirs.replace(placed, "devID=\"" + kWall.toUtf8() + "\" left=\"500\" top=\"400\"");
        }
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        if (readAgainFails) {
            // The first scheme has walls of its own in the scheme file: picked, they go to the wall.
            TiXmlDocument doc;
            QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()) && doc.RootElement());
            TiXmlElement *saved = doc.RootElement()->FirstChildElement("Scheme");
            QVERIFY(saved);
            TiXmlElement first(*saved);
            first.SetAttribute("ID", panel.schemeButtons().first()->data()->id);
            doc.RootElement()->InsertEndChild(first);
            CDecCofingPanel::writeSchemeFile(doc, schemeFile());
        }
        m_promptAnswer = answer;
        if (readAgainFails)
            m_whileBoxStands = [](const ModalRequest &r) {
                if (r.buttons.testFlag(QMessageBox::Cancel))
                    CorsettControl::scriptDocumentCopy(6, -601);
            };
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          panel.m_btnDelete->mapTo(&panel, panel.m_btnDelete->rect().center()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Question);
        m_whileBoxStands = nullptr;
        if (kept) {
            // Nothing was applied to the wall: it shows the scheme it showed.
            QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
            QCOMPARE(WallFixture::decoderWindows(wallIp()), walls);
        }
        const QByteArray server = CorsettControl::document(6);
        QCOMPARE(server.contains("<PROGRAM id=\"" + QByteArray::number(id) + '"'), kept);
        QCOMPARE(readAll(schemeFile()).contains(entry), kept);
        QStringList bar;
        for (CSchemeButton *b : panel.schemeButtons())
            bar << b->data()->name;
        QCOMPARE(bar.contains(QStringLiteral("Their scheme")), kept && there == QLatin1String("rename"));
        QVERIFY(panel.currentProgram());
        QVERIFY(panel.schemeButtons().contains(panel.selectedButton()));
        QCOMPARE(panel.selectedButton()->data(), panel.currentProgram());
        if (!kept)
            return;
        QCOMPARE(panel.currentProgram()->id, id);
        QVERIFY(panel.scene()->box(kWall));
        // In use as the server holds it, here and there: the page's leave has nothing to send.
        QVERIFY2(server.count("used=\"1\"") == 1 && server.contains("<PROGRAM id=\"" + QByteArray::number(id) + "\" name=\"" + panel.currentProgram()->name.toUtf8() + "\" used=\"1\""),
                 server.constData());
        QVERIFY(panel.currentProgram()->used);
        CorsettControl::clearCalls();
        panel.hide();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Picked again after another scheme, its wall goes back onto the decoder.
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        QTest::mouseClick(panel.schemeButtons().first(), Qt::LeftButton);
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.schemeButtons().last(), Qt::LeftButton);
        QCOMPARE(panel.currentProgram()->id, id);
        QVERIFY(requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), walls);
    }

    // The scheme in use deleted here (Yes): the page shows the scheme the server holds in use
    // after the removal, or the first one, without choosing it: nothing goes to the wall, and
    // the page's leave sends nothing over another workstation's choice, made before the delete
    // or after it. A click on the scheme shown then chooses it.
    void deletedSchemeInUseChoosesNoOther_data()
    {
        QTest::addColumn<QString>("there"); // C chosen at another workstation: "", "before", "after"
        QTest::addColumn<QString>("shown"); // the scheme the page shows after the delete
        QTest::addColumn<QString>("inUse"); // on the server after the page's leave ("" none)
        QTest::newRow("nothing chosen there") << "" << "B" << "";
        QTest::newRow("another chosen there before the delete") << "before" << "C" << "C";
        QTest::newRow("another chosen there after the delete") << "after" << "B" << "C";
    }

    void deletedSchemeInUseChoosesNoOther()
    {
        QFETCH(QString, there);
        QFETCH(QString, shown);
        QFETCH(QString, inUse);
        const QByteArray read = threeSchemesAInUse();
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        const auto button = [](CDecCofingPanel *panel, const QString &name) -> CSchemeButton * {
            for (CSchemeButton *b : panel->schemeButtons())
                if (b->data() && b->data()->name == name)
                    return b;
            return nullptr;
        };
        {
            // B holds the wall decoder, its wall kept in the scheme file: chosen, it goes to the wall.
            CDecCofingPanel first;
            QTest::mouseClick(button(&first, "B"), Qt::LeftButton);
            first.m_btnModify->click();
            QVERIFY(dropRow(first.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
            first.m_btnSave->click();
        }
        QVERIFY(readAll(schemeFile()).contains("<Scheme ID=\"2\""));
        QByteArray held = CorsettControl::document(6);
        held.replace("name=\"A\" used=\"0\"", "name=\"A\" used=\"1\"").replace("name=\"B\" used=\"1\"", "name=\"B\" used=\"0\"");
        QCOMPARE(held.count("used=\"1\""), 1);
        QCOMPARE(P_Client_SetServerDocument(6, held.constData(), held.size()), 0);
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        const QList<int> walls = WallFixture::decoderWindows(wallIp());
        PanelPages window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.host));
        CDecCofingPanel *panel = window.panel;
        QVERIFY(button(panel, "A") && button(panel, "A")->isChecked());
        const auto chooseC = [] {
            QByteArray theirs = CorsettControl::document(6);
            theirs.replace("used=\"1\"", "used=\"0\"").replace("name=\"C\" used=\"0\"", "name=\"C\" used=\"1\"");
            QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        };
        if (there == QLatin1String("before"))
            chooseC();
        ModalSeam::clearRequests();
        QTest::mouseClick(window.host.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          panel->m_btnDelete->mapTo(&window.host, panel->m_btnDelete->rect().center()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!CorsettControl::document(6).contains("name=\"A\""));
        // Shown, not applied: the wall keeps what it shows.
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), walls);
        QVERIFY(panel->currentProgram());
        QCOMPARE(panel->currentProgram()->name, shown);
        QCOMPARE(panel->selectedButton(), button(panel, shown));
        QVERIFY(panel->selectedButton()->isChecked());
        if (there == QLatin1String("after"))
            chooseC();
        const QByteArray before = CorsettControl::document(6);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        window.pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        QCOMPARE(requestTexts(), QStringList());
        const QByteArray server = CorsettControl::document(6);
        QCOMPARE(server, before);
        QCOMPARE(server.count("used=\"1\""), inUse.isEmpty() ? 0 : 1);
        if (!inUse.isEmpty())
            QVERIFY2(server.contains("name=\"" + inUse.toUtf8() + "\" used=\"1\""), server.constData());
        if (!there.isEmpty())
            return;
        // The operator's click on the scheme shown chooses it, outside edit mode: its wall goes
        // to the decoder, and the page's leave stores it in use.
        window.pages->setCurrentIndex(0);
        QTest::mouseClick(panel->m_btnModify, Qt::LeftButton);
        QTest::mouseClick(button(panel, "B"), Qt::LeftButton);
        QVERIFY(panel->isEditMode());
        QVERIFY(!panel->currentProgram()->used);
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        // (the save keeps the wall the decoder shows now as B's)
        QTest::mouseClick(panel->m_btnSave, Qt::LeftButton);
        QVERIFY(!panel->isEditMode());
        ModalSeam::clearRequests();
        QTest::mouseClick(button(panel, "B"), Qt::LeftButton);
        QVERIFY(panel->currentProgram()->used);
        QVERIFY(requestTexts().contains(CLoadingWidget::instance()->objectName()));
        window.pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY2(CorsettControl::document(6).contains("name=\"B\" used=\"1\""), CorsettControl::document(6).constData());
    }

    // A double-click on a step's close mark in the window tour dialog removes that step only.
    void doubleClickRemovesOneTourStep()
    {
        m_wall.decoder()->setFile(
            3, std::string("@300/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\","
                           "\"location\":\"10.0.0.1\",\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\","
                           "\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,\"fond\":\"\",\"fondColor\":\"\","
                           "\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]"));
        static_cast<CNvdDevice *>(CMatrixSdkConnect::instance()->GetDevice(kWall))->GetInputList();
        CDecCofingPanel panel;
        QVERIFY(savedSchemeWithWall(panel));
        QStringList left;
        m_inTourDialog = [&](CMatrixTourConfigPanel *d) {
            QStandardItemModel *windows = d->windowModel();
            d->onWindowClick(windows->index(0, 0, windows->index(1, 0)));
            QAbstractItemModel *tree = d->deviceTree()->model();
            d->stayTimeEdit()->setText(QStringLiteral("25"));
            for (const QString &id : {QStringLiteral("D1001C01"), QStringLiteral("D1001C02")}) {
                const QModelIndexList channel =
                    tree->match(tree->index(0, 0), NodeIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
                if (channel.isEmpty())
                    return;
                emit d->deviceTree()->doubleClicked(channel.first());
            }
            CTableTree *table = d->tourTable();
            if (table->itemCount() != 2)
                return;
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return;
            const QRect mark = table->visualRect(table->model()->index(0, CTableTree::CloseColumn));
            if (!table->viewport()->rect().contains(mark.center()))
                return;
            clienttest::doubleClickAt(table->viewport(), mark.center());
            for (int i = 0; i < table->itemCount(); ++i)
                left << table->topLevelItem(i)->text(2);
        };
        clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
        QCOMPARE(left.size(), 1);
        // The decoder holds the other step (the second window's tour is the decoder's own), as
        // the scheme file written after it says.
        const QByteArray file = readAll(schemeFile());
        QVERIFY2(file.contains("<Window ID=\"1\">\n                    <TourNode InputID=\"1\" StayTime=\"25\" Channel=\"2\" />\n"
                               "                </Window>"),
                 file.constData());
    }

    // A worker that no longer runs its tasks (stopped as the program ends) never answers: the
    // busy indicator ends at once, and the operator is told the scheme was not applied.
    void schemeNotAppliedByAStoppedWorker()
    {
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        CSchemeButton *own = panel.selectedButton();
        panel.schemeButtons().first()->click();
        CNvdDeviceHandle::instance()->stop();
        const auto freshWorker = qScopeGuard([] { CNvdDeviceHandle::release(); });
        // The message in its words.
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            leaveShippedEnglish(m_client.dir());
        });
        ModalSeam::clearRequests();
        own->click();
        QVERIFY(!CLoadingWidget::instance()->isVisible());
        const QString title = CMatrixSdkConnect::instance()->GetDevice(kWall)->GetTitle();
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Scheme not run")).arg(title);
        QVERIFY(told.contains(title));
        QCOMPARE(requestTexts(), QStringList{told});
    }

    // A saved wall whose layout the decoder refuses (no screen keeps a window): the scheme
    // stops there, the decoder keeps its tours and window videos, and the operator is told.
    void refusedLayoutStopsTheScheme_data()
    {
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("waited for") << false;
        // Nothing but the decoder's answer ends the wait, so its refusal is still told.
        QTest::newRow("Escape and another user's end meanwhile") << true;
    }

    void refusedLayoutStopsTheScheme()
    {
        QFETCH(bool, interrupted);
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        CSchemeButton *own = panel.selectedButton();
        QVERIFY(removeSavedWindows());

        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}, true));
        const std::string tours = m_wall.decoder()->fileText(7);
        QVERIFY(!tours.empty());
        panel.schemeButtons().first()->click();
        m_wall.decoder()->clearRequests();
        // The message in its words, with a decoder title that looks like a placeholder.
        QVERIFY(useShippedEnglish(m_client.dir()));
        ModalSeam::clearRequests();
        m_indicatorInterrupted = interrupted;
        CMatrixDevice *decoder = CMatrixSdkConnect::instance()->GetDevice(kWall);
        const QString title = decoder->GetTitle();
        decoder->SetTitle(QStringLiteral("Hall %2"));
        const auto restore = qScopeGuard([&] {
            decoder->SetTitle(title);
            leaveShippedEnglish(m_client.dir());
        });
        own->click();
        QVERIFY(m_indicatorClosed);
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Scheme not applied")).arg(QStringLiteral("Hall %2"), QStringLiteral("-2"));
        QVERIFY(told.contains(QStringLiteral("Hall %2")) && told.contains(QStringLiteral("-2")));
        QCOMPARE(requestTexts().join(QLatin1Char('|')), (QStringList{CLoadingWidget::instance()->objectName(), told}).join(QLatin1Char('|')));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
        QCOMPARE(m_wall.decoder()->fileText(7), tours);
        // The decoder was only read (the scene's box): no file written or deleted (operation 1),
        // no window cleared or given a video (control group 2, code 0).
        for (const auto &r : m_wall.decoder()->requests()) {
            QVERIFY(r.size() > 10);
            QVERIFY2(r[7] != 1, "a file was written or deleted");
            QVERIFY2(!(r[7] == 0 && r[8] == 0 && r[9] == 2 && r[10] == 0), "a window's video was changed");
        }
    }

    // A web matrix in a scheme has no wall to read: saving the scheme, and closing the window
    // tour dialog, which saves it too, say nothing of it, and the file holds the decoder's wall.
    void webMatrixInSchemeHasNoWall()
    {
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice(QStringLiteral("WM"), QStringLiteral("Web hall"), "127.0.0.1",
                                                         "admin", "pw", 1, 1, 1, 8088));
        const auto removeMatrix = qScopeGuard([] { CMatrixSdkConnect::instance()->RemoveDevice(QStringLiteral("WM")); });
        CDecCofingPanel panel;
        panel.m_btnNew->click();
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(program);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        QVERIFY(dropRow(panel.scene(), QStringLiteral("WM"), KindDecoderDevice, QPointF(700, 200)));
        QCOMPARE(program->windows.size(), 2);
        ModalSeam::clearRequests();
        panel.m_btnSave->click();
        clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
        const QString unread = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Scheme wall not read"));
        for (const QString &text : requestTexts())
            QVERIFY2(!text.startsWith(unread.left(unread.indexOf(QLatin1Char('%')))), qPrintable(text));
        QVERIFY(requestTexts().contains(QStringLiteral("CMatrixTourConfigPanel")));
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        QStringList walls;
        for (const TiXmlElement *m = doc.RootElement()->FirstChildElement("Scheme")->FirstChildElement(); m;
             m = m->NextSiblingElement())
            walls << QString::fromUtf8(m->Attribute("ID"));
        QCOMPARE(walls, QStringList{kWall});
    }

    // With several schemes switched off no file is read or written.
    void noSchemeFileWithoutMultiScheme()
    {
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        QVERIFY(!QFile::exists(schemeFile()));
        QVERIFY(!panel.applyScheme(program));
        writeFile(schemeFile(), "<Schemes><Scheme ID=\"" + QByteArray::number(program->id) + "\"><Matrix ID=\"W1\" /></Scheme></Schemes>");
        panel.schemeButtons().first()->click();
        ModalSeam::clearRequests();
        panel.schemeButtons().last()->click();
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(panel.scene()->boxes().size(), 1);
        QCOMPARE(panel.scene()->boxes().first()->window()->devID, kWall);
    }

    void schemeButtonRules()
    {
        CDecCofingPanel panel;
        // A second scheme of the same name gets a suffix (the first saved as the second is
        // made); the eleventh is refused with a notice.
        m_promptAnswer = QMessageBox::Apply;
        panel.m_btnNew->click();
        panel.m_btnNew->click();
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("New Scheme 1"));
        while (panel.schemeButtons().size() < 10)
            panel.m_btnNew->click();
        ModalSeam::clearRequests();
        panel.m_btnNew->click();
        QCOMPARE(panel.schemeButtons().size(), 10);
        QVERIFY(ModalSeam::requests().isEmpty());
        QCOMPARE(FancyMessageBox::instance()->text(), QStringLiteral("Scheme can not more than 10"));

        // Deleting uploads silently and selects the first; deleting the last leaves only New.
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        panel.m_btnDelete->click();
        QCOMPARE(panel.schemeButtons().size(), 9);
        QCOMPARE(panel.selectedButton(), panel.schemeButtons().first());
        QVERIFY(!CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        QCOMPARE(requestTexts(), QStringList{"Tip.Really delete?"});
        while (!panel.schemeButtons().isEmpty())
            panel.m_btnDelete->click();
        QVERIFY(!panel.currentProgram());
        QVERIFY(panel.scene()->boxes().isEmpty());
        QVERIFY(panel.m_btnNew->isVisibleTo(&panel));
        QVERIFY(!panel.m_btnModify->isVisibleTo(&panel) && !panel.m_btnDelete->isVisibleTo(&panel)
                && !panel.m_btnSave->isVisibleTo(&panel));
        QVERIFY(!CorsettControl::document(6).contains("<PROGRAM"));
    }

    // A scheme's name is another workstation's text: an "&" in it is shown as written and makes
    // no keyboard shortcut of its button. Before, "Day&Night" showed as "DayNight" and Alt+N on
    // the page chose that scheme, which applies it to the wall's decoders.
    void schemeNameMakesNoShortcut()
    {
        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "    <PROGRAM id=\"1\" name=\"A\" used=\"1\" />\n"
                                "    <PROGRAM id=\"2\" name=\"Day&amp;Night\" used=\"0\" />\n"
                                "    <GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("A"));
        CSchemeButton *night = nullptr;
        for (CSchemeButton *b : panel.schemeButtons())
            if (b->name() == QStringLiteral("Day&Night"))
                night = b;
        QVERIFY(night);
        CorsettControl::clearCalls();
        QTest::keyClick(&panel, Qt::Key_N, Qt::AltModifier);
        // A shortcut's click comes once the button has shown itself pressed for a moment.
        QTRY_VERIFY(!night->isDown());
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("A"));
        QVERIFY(!night->isChecked());
        // The button says the name as the document holds it.
        QCOMPARE(QAccessible::queryAccessibleInterface(night)->text(QAccessible::Name), QStringLiteral("Day&Night"));
    }

    // Another scheme chosen while the scheme on view has edits not saved (a new scheme with a
    // decoder placed, or a box moved): Apply, Discard or Cancel, as the quit asks. Cancel, or
    // an upload the server refuses, keeps the page on the edited scheme, in edit mode with its
    // edits, still asked for at the page's switch and the quit; Discard lets a new scheme go.
    void switchingSchemesAsksForEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<int>("schemes"); // on the bar afterwards
        QTest::newRow("new scheme, Cancel") << "new" << int(QMessageBox::Cancel) << false << false << 3;
        QTest::newRow("new scheme, Discard") << "new" << int(QMessageBox::Discard) << false << true << 2;
        QTest::newRow("new scheme, Apply") << "new" << int(QMessageBox::Apply) << false << true << 3;
        QTest::newRow("new scheme, Apply refused") << "new" << int(QMessageBox::Apply) << true << false << 3;
        QTest::newRow("moved, Cancel") << "move" << int(QMessageBox::Cancel) << false << false << 2;
        QTest::newRow("moved, Apply refused") << "move" << int(QMessageBox::Apply) << true << false << 2;
        QTest::newRow("moved, Discard") << "move" << int(QMessageBox::Discard) << false << true << 2;
    }

    void switchingSchemesAsksForEdits()
    {
        QFETCH(QString, edit);
        QFETCH(int, answer);
        QFETCH(bool, refused);
        QFETCH(bool, switched);
        QFETCH(int, schemes);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A second scheme, saved, to choose while the first is edited.
        secondSchemeSavedFirstChosen(&panel);
        CSchemeButton *other = panel.schemeButtons().at(1);
        if (edit == QLatin1String("new")) {
            QTest::mouseClick(panel.m_btnNew, Qt::LeftButton);
            QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        } else {
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
            panel.currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does
        }
        CSchemeButton *edited = panel.selectedButton();
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(panel.hasUnsavedScheme());
        m_schemeEditsAnswer = answer;
        const auto unanswered = qScopeGuard([this] { m_schemeEditsAnswer = 0; });
        if (refused)
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), -601);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        QTest::mouseClick(other, Qt::LeftButton);
        const QString asked = QStringLiteral("Tip.Current Scheme has not been saved, do you want to save it or not?");
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().first().text, asked);
        QCOMPARE(ModalSeam::requests().first().buttons, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(requestTexts().count(asked), 1);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(),
                 answer == QMessageBox::Apply ? 1 : 0);
        QCOMPARE(panel.schemeButtons().size(), schemes);
        if (switched) {
            QCOMPARE(panel.selectedButton(), other);
            QVERIFY(other->isChecked());
            QVERIFY(!panel.isEditMode());
            QVERIFY(!panel.hasUnsavedScheme());
            return;
        }
        // The page stays on the edited scheme, its edits pending.
        QCOMPARE(panel.selectedButton(), edited);
        QCOMPARE(panel.currentProgram(), program);
        QVERIFY(edited->isChecked() && !other->isChecked());
        QVERIFY(panel.isEditMode() && panel.scene()->isEditable());
        QVERIFY(panel.hasUnsavedScheme());
        QVERIFY(panel.hasUnsavedWork());
        if (edit == QLatin1String("new"))
            QVERIFY(panel.scene()->box(kWall));
        // The quit asks again, and Discard lets the edits go.
        m_schemeEditsAnswer = QMessageBox::Discard;
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        QVERIFY(panel.settleEditsBeforeQuit());
        QCOMPARE(requestTexts(), QStringList{asked});
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        QVERIFY(!panel.hasUnsavedScheme());
    }

    // Two writers of the schemes: this page (here) and another workstation or another program
    // of this folder (there). Each cell's outcome and the test that holds it.
    //
    // The server's schemes document:
    // | here                        | there                         | outcome                                   | test                                    |
    // |-----------------------------|-------------------------------|-------------------------------------------|-----------------------------------------|
    // | nothing                     | any store                     | the leave sends nothing over it           | pageSwitchKeepsOtherClientsSchemes      |
    // | a scheme chosen             | any store                     | the choice goes onto it at the leave      | pageSwitchKeepsOtherClientsSchemes      |
    // | a decoder placed and moved  | a scheme added, a rename      | both kept, nothing asked                  | saveKeepsAnotherWorkstationsSchemes     |
    // | a decoder moved             | the same decoder moved        | asked, naming decoder and scheme          | saveKeepsAnotherWorkstationsSchemes     |
    // | one decoder out, one placed | a third decoder moved         | each kept, nothing asked                  | placedDecodersMergedById                |
    // | a scheme added              | another added under its id    | both kept; this one moves to a free id    | saveKeepsSchemeAddedThereUnderTheSameId |
    // | a scheme chosen             | another chosen                | asked, naming both                        | schemeInUseIsOneValue                   |
    // | a scheme chosen             | that scheme renamed           | both kept                                 | schemeInUseIsOneValue                   |
    // | edits saved at a switch     | the scheme clicked renamed    | the switch goes on with it, found by id   | schemeSwitchAcrossAMerge                |
    // | edits saved at a switch     | the scheme clicked deleted    | the page stays on what the bar shows      | schemeSwitchAcrossAMerge                |
    // | the scheme in use deleted   | it renamed, a decoder moved   | asked; No keeps it, in use as there       | removalOfASchemeChangedThere            |
    // | a scheme deleted, refused   | another scheme deleted        | kept in its place by id                   | refusedRemovalKeepsTheScheme            |
    //
    // MatrixScheme.xml, two programs on one folder:
    // | here                        | there                         | outcome                                   | test                                       |
    // |-----------------------------|-------------------------------|-------------------------------------------|--------------------------------------------|
    // | a scheme's walls saved      | another scheme's saved        | both entries kept                          | schemeFileKeepsWhatAnotherProgramWroteMeanwhile |
    // | a new scheme's id moved     | its entry of the old id       | only this program's entry moves; the      | renumberedSchemeTakesItsWallsAlong         |
    // |   at the save               |   written (also over ours)    |   other's stays as written                |                                            |
    // | a scheme deleted            | another server's of the id    | that entry stays                          | schemeWallsBelongToTheirServer             |
    // | a scheme selected, saved or | another user's of the id (a   | that entry is neither applied nor written | schemeWallsBelongToTheirServer             |
    // |   deleted                   |   login before this one)      |   over; each login keeps its own          |                                            |

    // Another workstation stores the schemes after this page read them; this page's Save puts
    // its edits (the wall decoder placed in "Control room", the decoder there moved) onto what
    // the server holds now. A placed decoder both changed is asked about, by the names of the
    // decoder and the scheme: Yes keeps this page's, No the other's (this page's other edits
    // still go up), Cancel sends nothing and the edits stay.
    void saveKeepsAnotherWorkstationsSchemes_data()
    {
        QTest::addColumn<QByteArray>("from"); // the other workstation's change, in the server's text
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("answer");      // to the question; 0: none asked
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QByteArrayList>("gone");
        QTest::addColumn<QString>("shown");   // the scheme the bar shows afterwards
        const QByteArray room = "<PROGRAM id=\"1\" name=\"Control room\"";
        const QByteArray placed = "devID=\"X9001\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\"";
        const QByteArray movedThere = "devID=\"X9001\" left=\"400\" top=\"300\" right=\"599\" bottom=\"419\"";
        const QByteArray movedHere = "devID=\"X9001\" left=\"90\" top=\"50\" right=\"289\" bottom=\"169\"";
        const QByteArray mine = "devID=\"W1\"";
        QTest::newRow("another scheme added there")
            << QByteArray("<GLOBAL index=\"2\"") << QByteArray("<PROGRAM id=\"2\" name=\"Theirs\" used=\"0\" />\n<GLOBAL index=\"3\"")
            << 0 << QByteArrayList{"<PROGRAM id=\"2\" name=\"Theirs\"", "<GLOBAL index=\"3\"", room, mine, movedHere}
            << QByteArrayList{} << "Control room";
        QTest::newRow("the same scheme renamed there")
            << room << QByteArray("<PROGRAM id=\"1\" name=\"Dispatch hall\"") << 0
            << QByteArrayList{"<PROGRAM id=\"1\" name=\"Dispatch hall\"", mine, movedHere} << QByteArrayList{room}
            << "Dispatch hall";
        QTest::newRow("the same decoder moved there, keep mine")
            << placed << movedThere << int(QMessageBox::Yes) << QByteArrayList{room, mine, movedHere}
            << QByteArrayList{movedThere} << "Control room";
        QTest::newRow("the same decoder moved there, keep theirs")
            << placed << movedThere << int(QMessageBox::No) << QByteArrayList{room, mine, movedThere}
            << QByteArrayList{movedHere} << "Control room";
        QTest::newRow("the same decoder moved there, cancel")
            << placed << movedThere << int(QMessageBox::Cancel) << QByteArrayList{room, movedThere}
            << QByteArrayList{mine, movedHere} << "Control room";
    }

    void saveKeepsAnotherWorkstationsSchemes()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, answer);
        QFETCH(QByteArrayList, stored);
        QFETCH(QByteArrayList, gone);
        QFETCH(QString, shown);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.currentProgram()->name, QStringLiteral("Control room"));
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        panel.currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does

        // The other workstation's store, after this page read the schemes.
        QByteArray theirs = CorsettControl::document(6);
        QVERIFY2(theirs.contains(from), theirs.constData());
        theirs.replace(from, to);
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = answer ? answer : int(QMessageBox::Ok);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);

        const QByteArray server = CorsettControl::document(6);
        for (const QByteArray &part : stored)
            QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
        for (const QByteArray &part : gone)
            QVERIFY2(!server.contains(part), (part + "\nin\n" + server).constData());
        const QList<ModalRequest> asked = ModalSeam::requests();
        QVERIFY(!asked.isEmpty());
        if (answer == 0) {
            QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});
        } else {
            QCOMPARE(asked.first().icon, QMessageBox::Question);
            const QString named = CInitLanguage::text("Document.Decoder %1 in scheme %2")
                                      .arg(CClient::instance()->getDeviceName(QStringLiteral("X9001")), QStringLiteral("Control room"));
            QVERIFY2(asked.first().text.contains(named), qPrintable(asked.first().text));
            QVERIFY2(!asked.first().text.contains("PROGRAM"), qPrintable(asked.first().text));
        }
        if (answer == QMessageBox::Cancel) {
            // Nothing sent, nothing saved, and nothing told but the question; the edit stays, to
            // be saved or let go.
            QCOMPARE(server, theirs);
            QCOMPARE(asked.size(), 1);
            QVERIFY(!QFile::exists(schemeFile()));
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
            QVERIFY(panel.isEditMode());
            QVERIFY(panel.hasUnsavedScheme());
            QVERIFY(panel.scene()->box(kWall));
        } else {
            QVERIFY(!panel.isEditMode());
            // The bar and the scene show what went up.
            QCOMPARE(panel.currentProgram()->name, shown);
            QCOMPARE(panel.selectedButton()->data(), panel.currentProgram());
            QCOMPARE(bool(panel.scene()->box(kWall)), server.contains("devID=\"W1\""));
            QCOMPARE(panel.schemeButtons().size(), server.count("<PROGRAM "));
        }
    }

    // The two-writer table of the schemes' placed decoders, records that name a decoder: each is
    // its scheme's record by its id, with the decoder's address beside an id of a workstation's
    // own device list. This page acts (here) while another workstation stores the document
    // (there); then a decoder is placed in the scheme on show and saved. Each cell's outcome:
    // | here \ there                                   | outcome                                   |
    // | a box deleted; a third moved there             | both kept, nothing asked                  |
    // | nothing; the scheme renamed, a decoder twice   | both kept, both places of it              |
    // | decoder removed from this workstation's list;  | its box stays in the shared scheme, says  |
    // |   a third moved there / another scheme saved   | it is not in this list, goes up as it was |
    // |   / nothing                                    |                                           |
    // | decoder removed from the list, its box deleted | gone: the operator took it out            |
    // | decoder removed from the list; its box deleted | gone, nothing asked                       |
    // |   there                                        |                                           |
    // | nothing; a box placed there of a decoder this  | found here by its address: named and      |
    // |   list holds under another id (renumbered)     |   acted on as that decoder, kept as is    |
    // | nothing; a box whose id names another device   | not acted on, says it is not in this      |
    // |   here (the same id given twice)               |   list, kept as is                        |
    // | that device of the id placed here beside it    | both kept, a box each                     |
    // | nothing; the decoder renamed or removed in     | nothing in the document: each list names  |
    // |   the other's list                             |   its own (the rows above, seen from here)|
    void placedDecodersMergedById_data()
    {
        QTest::addColumn<QByteArray>("wnds");  // the schemes' placed decoders on the server
        QTest::addColumn<PanelStep>("here");   // this page, before the wall decoder is placed
        QTest::addColumn<QByteArray>("from");  // the other workstation's change
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QStringList>("boxes");  // id=title of boxes on the scene after "here"
        QTest::addColumn<QStringList>("stored"); // devID[@address]:left,top of "Control room"'s decoders after the Save
        QTest::addColumn<QString>("name");
        const QByteArray three = "<WND devID=\"X9001\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n"
                                 "<WND devID=\"D2004\" left=\"300\" top=\"30\" right=\"499\" bottom=\"149\" />\n"
                                 "<WND devID=\"D1001\" left=\"600\" top=\"30\" right=\"799\" bottom=\"149\" />\n";
        const QByteArray moveThird = "devID=\"D2004\" left=\"300\" top=\"30\" right=\"499\"";
        const QByteArray movedThird = "devID=\"D2004\" left=\"300\" top=\"400\" right=\"499\"";
        const QString wall = "W1@" + QString::fromLatin1(wallIp()) + ':';
        const PanelStep nothing = [](CDecCofingPanel &) {};
        // Deleted in edit mode with the box's menu.
        const auto deleteBox = [](const QString &id) {
            return PanelStep([id](CDecCofingPanel &panel) {
                if (!panel.isEditMode())
                    QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
                CDecoderItem *box = panel.scene()->box(id);
                QVERIFY(box);
                clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] { panel.onBoxRightClicked(box); });
            });
        };
        // Removed from this workstation's TV wall device list: Remove, then Yes.
        const auto unlist = [](const QString &id) {
            return PanelStep([id](CDecCofingPanel &panel) {
                QStandardItemModel *list = panel.deviceList()->model();
                const QModelIndexList rows = list->match(list->index(0, 0), CTVWallTreeView::IdRole, id, 1, Qt::MatchExactly);
                QVERIFY(!rows.isEmpty());
                clienttest::runMenuEntry(1, [&] { panel.deviceList()->onDeviceTreeRightClicked(rows.first()); });
                QVERIFY(!CMatrixSdkConnect::instance()->HasDevice(id));
            });
        };
        const auto both = [](const PanelStep &first, const PanelStep &second) {
            return PanelStep([first, second](CDecCofingPanel &panel) {
                first(panel);
                second(panel);
            });
        };
        const PanelStep otherScheme = [](CDecCofingPanel &panel) {
            QVERIFY(panel.schemeButtons().size() == 2);
            QTest::mouseClick(panel.schemeButtons().last(), Qt::LeftButton);
            QCOMPARE(panel.currentProgram()->name, QStringLiteral("Lobby"));
        };
        const QByteArray matrix = "<WND devID=\"7\" left=\"900\" top=\"30\" right=\"999\" bottom=\"109\" devIP=\"10.0.0.7\" />\n";
        // The demo server gives a department's devices as it is expanded.
        const QString notListed = CInitLanguage::text("TvWall.Device not loaded");

        QTest::newRow("one removed and one placed here, a third moved there")
            << three << deleteBox("X9001") << moveThird << movedThird << QStringList{}
            << QStringList{"D2004:300,400", "D1001:600,30", wall} << "Control room";
        const QByteArray twice = "<WND devID=\"X9001\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n"
                                 "<WND devID=\"D2004\" left=\"300\" top=\"30\" right=\"499\" bottom=\"149\" />\n"
                                 "<WND devID=\"X9001\" left=\"600\" top=\"30\" right=\"799\" bottom=\"149\" />\n";
        QTest::newRow("a decoder listed twice, the scheme renamed there")
            << twice << nothing << QByteArray("name=\"Control room\"") << QByteArray("name=\"Dispatch hall\"") << QStringList{}
            << QStringList{"X9001:40,30", "D2004:300,30", "X9001:600,30", wall} << "Dispatch hall";
        const QStringList withMatrix{"X9001:40,30", "D2004:300,400", "D1001:600,30", "7@10.0.0.7:900,30", wall};
        QTest::newRow("a decoder removed from this workstation's list, a third moved there")
            << three + matrix << unlist("7") << moveThird << movedThird
            << QStringList{"7=" + QString(notListed).replace("%1", "7 (10.0.0.7)")} << withMatrix << "Control room";
        QTest::newRow("a decoder removed from this workstation's list, nothing there")
            << three + matrix << unlist("7") << moveThird << moveThird << QStringList{}
            << QStringList{"X9001:40,30", "D2004:300,30", "D1001:600,30", "7@10.0.0.7:900,30", wall} << "Control room";
        QTest::newRow("a decoder removed from this workstation's list, another scheme saved")
            << three + matrix << both(unlist("7"), otherScheme) << moveThird << movedThird << QStringList{}
            << QStringList{"X9001:40,30", "D2004:300,400", "D1001:600,30", "7@10.0.0.7:900,30"} << "Control room";
        QTest::newRow("a decoder removed from this workstation's list, then its box deleted")
            << three + matrix << both(unlist("7"), deleteBox("7")) << moveThird << movedThird << QStringList{}
            << QStringList{"X9001:40,30", "D2004:300,400", "D1001:600,30", wall} << "Control room";
        QTest::newRow("a decoder removed from this workstation's list, its box deleted there")
            << three + matrix << unlist("7") << matrix << QByteArray() << QStringList{}
            << QStringList{"X9001:40,30", "D2004:300,30", "D1001:600,30", wall} << "Control room";
        QByteArray renumbered = matrix;
        renumbered.replace("devID=\"7\"", "devID=\"31\"");
        QTest::newRow("a decoder this list holds under another id, a third moved there")
            << three + renumbered << nothing << moveThird << movedThird << QStringList{"31=Hall matrix"}
            << QStringList{"X9001:40,30", "D2004:300,400", "D1001:600,30", "31@10.0.0.7:900,30", wall} << "Control room";
        QByteArray otherAddress = matrix;
        otherAddress.replace("10.0.0.7", "10.0.0.99");
        QTest::newRow("a decoder whose id names another device here, a third moved there")
            << three + otherAddress << nothing << moveThird << movedThird
            << QStringList{"7=" + QString(notListed).replace("%1", "7 (10.0.0.99)")}
            << QStringList{"X9001:40,30", "D2004:300,400", "D1001:600,30", "7@10.0.0.99:900,30", wall} << "Control room";
        // The other workstation's decoder under the id this list gives the wall decoder: this
        // workstation's wall decoder is placed beside it, a box each.
        const QByteArray theirW1 = "<WND devID=\"W1\" left=\"900\" top=\"30\" right=\"999\" bottom=\"109\" devIP=\"10.0.0.99\" />\n";
        QTest::newRow("a decoder under this list's id of the wall decoder, another address, a third moved there")
            << three + theirW1 << nothing << moveThird << movedThird
            << QStringList{"W1=" + QString(notListed).replace("%1", "W1 (10.0.0.99)")}
            << QStringList{"X9001:40,30", "D2004:300,400", "D1001:600,30", "W1@10.0.0.99:", wall} << "Control room";
    }

    void placedDecodersMergedById()
    {
        QFETCH(QByteArray, wnds);
        QFETCH(PanelStep, here);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, stored);
        QFETCH(QString, name);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        // A web matrix of this workstation's list, at the address boxes of it carry.
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        QVERIFY(registry->AddDevice(QStringLiteral("7"), QStringLiteral("Hall matrix"), "10.0.0.7", "admin", "pw", 1, 1, 1, 8088));
        const auto removeMatrix = qScopeGuard([registry] { registry->RemoveDevice(QStringLiteral("7")); });
        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "<PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n" + wnds +
                                "</PROGRAM>\n<PROGRAM id=\"2\" name=\"Lobby\" used=\"0\" />\n<GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        m_removeDeviceAnswer = QMessageBox::Yes;
        here(panel);
        if (QTest::currentTestFailed())
            return;
        for (const QString &box : boxes) {
            const QString id = box.section('=', 0, 0);
            QVERIFY2(panel.scene()->box(id), qPrintable(id));
            QCOMPARE(panel.scene()->box(id)->title(), box.section('=', 1));
        }
        if (!panel.isEditMode())
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 400)));

        QByteArray theirs = CorsettControl::document(6);
        QVERIFY2(theirs.contains(from), theirs.constData());
        theirs.replace(from, to);
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = QMessageBox::No;
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});

        CXmlDecoderPreProgramManager server;
        QCOMPARE(server.Parse(CorsettControl::document(6).constData()), 0);
        QCOMPARE(server.Programs().size(), 2);
        const DecoderPreProgram *scheme = server.FindById(1);
        QVERIFY(scheme);
        QCOMPARE(scheme->name, name);
        const auto placedIn = [](const DecoderPreProgram *program) {
            QStringList placed;
            for (const PreProgramWnd *w : program->windows)
                placed << w->devID + (w->devIP.isEmpty() ? QString() : '@' + w->devIP) + ':'
                        + (w->devID == kWall ? QString() : QStringLiteral("%1,%2").arg(w->rect.left()).arg(w->rect.top()));
            return placed;
        };
        QCOMPARE(placedIn(scheme), stored);
        // The page holds what went up.
        const DecoderPreProgram *shown = CClient::instance()->preProgramManager()->FindById(1);
        QVERIFY(shown);
        QCOMPARE(placedIn(shown), stored);
        QCOMPARE(shown->name, name);
    }

    // A scheme's box names a decoder of a workstation's own list by that list's id and the
    // decoder's address. Here it acts on the decoder this list holds at that address, whatever
    // its id: its menu offers the decoder's entries, a save reads that decoder's wall into the
    // scheme file, a pick of the scheme applies it. A box whose id names a decoder of another
    // address here acts on none: its menu offers Preview alone, which says so and opens
    // nothing, no wall of that id is read, and a wall the file held under that id is not applied.
    // A box placed with an address the decoder had before it was given its own here (the device
    // list's Modify) acts on it too, and the save writes the address it has now.
    void schemeBoxActsOnTheDecoderOfItsAddress_data()
    {
        QTest::addColumn<QByteArray>("wnd");
        QTest::addColumn<bool>("acts"); // on this workstation's wall decoder W1
        QTest::addColumn<QString>("former"); // an address W1 had before; "" none
        QTest::addColumn<QByteArray>("saved"); // the entry as the save sends it
        const QByteArray ip = wallIp();
        const QByteArray here = "<WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" devIP=\"" + ip + "\" />";
        const QByteArray elsewhere = "<WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" devIP=\"10.0.0.99\" />";
        QTest::newRow("placed here") << here << true << "" << here;
        const QByteArray none = "<WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />";
        QTest::newRow("placed without an address") << none << true << "" << none;
        const QByteArray other = "<WND devID=\"31\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" devIP=\"" + ip + "\" />";
        QTest::newRow("placed under another workstation's id") << other << true << "" << other;
        QTest::newRow("its id a decoder of another address here") << elsewhere << false << "" << elsewhere;
        QTest::newRow("placed with an address its decoder had before") << elsewhere << true << "10.0.0.99" << here;
        QTest::newRow("its id a decoder that had another address before") << elsewhere << false << "10.0.0.98" << elsewhere;
    }

    void schemeBoxActsOnTheDecoderOfItsAddress()
    {
        QFETCH(QByteArray, wnd);
        QFETCH(bool, acts);
        QFETCH(QString, former);
        QFETCH(QByteArray, saved);
        CMatrixDevice *wall = CMatrixSdkConnect::instance()->GetDevice(kWall);
        QVERIFY(wall);
        const auto forgotten = qScopeGuard([wall] { wall->SetFormerIps({}); });
        if (!former.isEmpty())
            wall->SetFormerIps({former});
        const auto document = [](const QByteArray &placed) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n<PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n"
                + placed + "\n</PROGRAM>\n<PROGRAM id=\"2\" name=\"Lobby\" used=\"0\" />\n<GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        };
        // Saved here before with the wall decoder placed: the file holds its wall for the scheme.
        const QByteArray before = document("<WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />");
        QCOMPARE(P_Client_SetServerDocument(6, before.constData(), before.size()), 0);
        {
            CDecCofingPanel panel;
            QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
            QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        }
        QCOMPARE(schemeFileEntries(), QStringList{"1:W1"});

        const QByteArray now = document(wnd);
        QCOMPARE(P_Client_SetServerDocument(6, now.constData(), now.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.scene()->boxes().size(), 1);
        CDecoderItem *box = panel.scene()->boxes().first();
        const QString words = box->title();
        QCOMPARE(words == CMatrixSdkConnect::instance()->GetDevice(kWall)->GetTitle(), acts);

        // The box's menu, from a right click on it.
        const auto rightClick = [&panel](CDecoderItem *on) {
            for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
                QGraphicsSceneMouseEvent e(type);
                e.setScenePos(on->sceneBoundingRect().center());
                e.setButton(Qt::RightButton);
                e.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::RightButton : Qt::NoButton);
                e.setAccepted(false);
                QCoreApplication::sendEvent(panel.scene(), &e);
            }
        };
        QList<int> codes;
        for (const auto &entry : clienttest::runMenuEntry(-1, [&] { rightClick(box); }))
            codes << entry.second;
        const QList<int> offered = acts ? QList<int>({CDecCofingPanel::PreviewCode, CDecCofingPanel::TourCode, CDecCofingPanel::InitCode})
                                        : QList<int>({CDecCofingPanel::PreviewCode});
        QCOMPARE(codes, offered);
        if (!acts) {
            FancyMessageBox::instance()->setText(QString());
            clienttest::runMenuEntry(CDecCofingPanel::PreviewCode, [&] { rightClick(box); });
            QCOMPARE(FancyMessageBox::instance()->text(), words);
            QVERIFY(!panel.displayBox());
        }

        // Picked again: the wall the file holds goes to the decoder only where the box is its.
        QTest::mouseClick(panel.schemeButtons().last(), Qt::LeftButton);
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.schemeButtons().first(), Qt::LeftButton);
        QCOMPARE(panel.currentProgram()->id, 1);
        QCOMPARE(requestTexts().contains(CLoadingWidget::instance()->objectName()), acts);

        // Saved: the wall read is the decoder's the box names here, under this list's id.
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        QCOMPARE(schemeFileEntries(), QStringList{acts ? "1:W1" : "1:"});
        QVERIFY2(CorsettControl::document(6).contains(saved), CorsettControl::document(6).constData());
    }

    // Boxes that find one decoder here (an entry placed before addresses were written, one
    // placed by a workstation whose list gives the decoder another id) and two that find none,
    // two workstations' decoders under one id: the menu of the box clicked is that box's, and its
    // Delete takes that box and its entry out of the scheme, the others stay.
    void boxMenuActsOnTheBoxClicked_data()
    {
        QTest::addColumn<QString>("clicked"); // the entry's id and address
        QTest::addColumn<bool>("acts");       // on this workstation's wall decoder W1
        QTest::newRow("the entry of this list's id") << kWall << true;
        QTest::newRow("another workstation's entry, found by its address") << "31 " + QString(wallIp()) << true;
        QTest::newRow("an entry whose decoder is not here") << "32 10.0.0.99" << false;
        QTest::newRow("another decoder not here under that id") << "32 10.0.0.98" << false;
    }

    void boxMenuActsOnTheBoxClicked()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, acts);
        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "<PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n"
                                "<WND devID=\"W1\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n"
                                "<WND devID=\"31\" left=\"300\" top=\"30\" right=\"499\" bottom=\"149\" devIP=\""
            + QByteArray(wallIp()) + "\" />\n"
                                     "<WND devID=\"32\" left=\"600\" top=\"30\" right=\"799\" bottom=\"149\" devIP=\"10.0.0.99\" />\n"
                                     "<WND devID=\"32\" left=\"40\" top=\"300\" right=\"239\" bottom=\"419\" devIP=\"10.0.0.98\" />\n"
                                     "</PROGRAM>\n<GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        const auto named = [](const PreProgramWnd *w) { return (w->devID + ' ' + w->devIP).trimmed(); };
        QCOMPARE(panel.scene()->boxes().size(), 4);
        CDecoderItem *box = nullptr;
        for (CDecoderItem *shown : panel.scene()->boxes())
            if (named(shown->window()) == clicked)
                box = shown;
        QVERIFY(box);
        const auto mouseOn = [&panel](CDecoderItem *on, QEvent::Type type, Qt::MouseButton button) {
            QGraphicsSceneMouseEvent e(type);
            e.setScenePos(on->sceneBoundingRect().center());
            e.setButton(button);
            e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
            e.setAccepted(false);
            QCoreApplication::sendEvent(panel.scene(), &e);
        };
        const auto rightClick = [&] {
            mouseOn(box, QEvent::GraphicsSceneMousePress, Qt::RightButton);
            mouseOn(box, QEvent::GraphicsSceneMouseRelease, Qt::RightButton);
        };
        QList<int> codes;
        for (const auto &entry : clienttest::runMenuEntry(-1, rightClick))
            codes << entry.second;
        const QList<int> offered = acts ? QList<int>({CDecCofingPanel::PreviewCode, CDecCofingPanel::RemoveCode,
                                                      CDecCofingPanel::TourCode, CDecCofingPanel::InitCode})
                                        : QList<int>({CDecCofingPanel::PreviewCode, CDecCofingPanel::RemoveCode});
        QCOMPARE(codes, offered);
        // A double click on a box whose decoder is not here says so, by the entry's id and address.
        if (!acts) {
            FancyMessageBox::instance()->setText(QString());
            mouseOn(box, QEvent::GraphicsSceneMouseDoubleClick, Qt::LeftButton);
            const QString address = clicked.section(' ', 1);
            QCOMPARE(FancyMessageBox::instance()->text(), tr_("TvWall.Device not loaded").replace("%1", "32 (" + address + ")"));
            QVERIFY(!panel.displayBox());
        }

        clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, rightClick);
        QStringList left;
        for (const PreProgramWnd *w : panel.currentProgram()->windows)
            left << named(w);
        QStringList expected{kWall, "31 " + QString(wallIp()), "32 10.0.0.99", "32 10.0.0.98"};
        expected.removeOne(clicked);
        QCOMPARE(left, expected);
        QStringList boxes;
        for (const CDecoderItem *shown : panel.scene()->boxes())
            boxes << named(shown->window());
        QCOMPARE(boxes, expected);
    }

    // A decoder of the TV wall's own list (not of the organisation) moved here and there: the
    // question names it as its box does: by its title in that list, found by the address the
    // entry carries under whatever id this list gives it; an entry whose id names a decoder of
    // another address here by its id and address, not by that decoder's title.
    void mergeQuestionNamesAListedDecoder_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("address"); // the entry's devIP, "" none
        QTest::addColumn<QString>("named");
        QTest::newRow("placed without an address") << QByteArray("W1") << QByteArray() << "Wall";
        QTest::newRow("placed here") << QByteArray("W1") << QByteArray(wallIp()) << "Wall";
        QTest::newRow("placed under another workstation's id") << QByteArray("31") << QByteArray(wallIp()) << "Wall";
        QTest::newRow("its id a decoder of another address here") << QByteArray("W1") << QByteArray("10.0.0.99")
                                                                   << "W1 (10.0.0.99)";
    }

    void mergeQuestionNamesAListedDecoder()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, address);
        QFETCH(QString, named);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        const QByteArray placed = "devID=\"" + id + "\" left=\"40\" top=\"30\" right=\"139\" bottom=\"109\"";
        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "<PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n"
                                "<WND " + placed + (address.isEmpty() ? QByteArray() : " devIP=\"" + address + '"') + " />\n"
                                "</PROGRAM>\n<GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        QCOMPARE(panel.currentProgram()->windows.size(), 1);
        panel.currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does

        QByteArray theirs = CorsettControl::document(6);
        QVERIFY2(theirs.contains(placed), theirs.constData());
        theirs.replace(placed, "devID=\"" + id + "\" left=\"400\" top=\"300\" right=\"499\" bottom=\"379\"");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = QMessageBox::No;
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);

        const QList<ModalRequest> asked = ModalSeam::requests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().icon, QMessageBox::Question);
        const QString question = CInitLanguage::text("Document.Decoder %1 in scheme %2").arg(named, QStringLiteral("Control room"));
        QVERIFY2(asked.first().text.contains(question), qPrintable(asked.first().text));
        QVERIFY(CorsettControl::document(6).contains("left=\"400\" top=\"300\""));
    }

    // Another scheme's button clicked while the scheme left has edits: Apply saves them, and
    // another workstation stored the schemes since they were read here, so the save puts them
    // onto the server's copy and the bar is shown again inside the click. The click goes on
    // with the scheme clicked, found again in the bar shown now; gone there, the page stays on
    // what the bar shows.
    void schemeSwitchAcrossAMerge_data()
    {
        QTest::addColumn<QString>("there"); // what the other workstation did to the scheme clicked
        QTest::newRow("the scheme clicked renamed there") << "rename";
        QTest::newRow("the scheme clicked removed there") << "remove";
    }

    void schemeSwitchAcrossAMerge()
    {
        QFETCH(QString, there);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.m_btnNew->click();
        panel.m_btnSave->click();
        QCOMPARE(panel.schemeButtons().size(), 2);
        QTest::mouseClick(panel.schemeButtons().first(), Qt::LeftButton);
        const int32_t left = panel.currentProgram()->id;
        const int32_t clicked = panel.schemeButtons().last()->data()->id;
        QVERIFY(left != clicked);
        QTest::mouseClick(panel.m_btnModify, Qt::LeftButton);
        panel.currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does
        const QRect moved = panel.currentProgram()->windows.first()->rect;
        QVERIFY(panel.hasUnsavedScheme());

        QByteArray theirs = CorsettControl::document(6);
        const QByteArray head = "<PROGRAM id=\"" + QByteArray::number(clicked) + '"';
        const int at = theirs.indexOf(head);
        QVERIFY2(at >= 0, theirs.constData());
        if (there == QLatin1String("rename")) {
            theirs.replace(at, theirs.indexOf(" used=", at) - at, head + " name=\"Their scheme\"");
        } else {
            const int end = theirs.indexOf("/>", at);
            QVERIFY(end > at && end < theirs.indexOf("<GLOBAL"));
            theirs.remove(at, end + 2 - at);
        }
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_schemeEditsAnswer = QMessageBox::Apply;
        m_promptAnswer = QMessageBox::No;
        const auto unanswered = qScopeGuard([this] { m_schemeEditsAnswer = 0; });
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.schemeButtons().last(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY2(requestTexts().contains(QStringLiteral("Tip.Upload successfully!")), qPrintable(requestTexts().join('|')));
        QVERIFY(!panel.isEditMode());
        CXmlDecoderPreProgramManager *programs = CClient::instance()->preProgramManager();
        QVERIFY(panel.schemeButtons().contains(panel.selectedButton()));
        QVERIFY(programs->Programs().contains(panel.currentProgram()));
        QCOMPARE(panel.selectedButton()->data(), panel.currentProgram());
        for (CSchemeButton *b : panel.schemeButtons())
            QCOMPARE(b->isChecked(), b == panel.selectedButton());
        // The edits of the scheme left went up, onto the other workstation's change.
        QVERIFY(programs->FindById(left));
        QCOMPARE(programs->FindById(left)->windows.first()->rect, moved);
        if (there == QLatin1String("rename")) {
            QCOMPARE(panel.currentProgram()->id, clicked);
            QCOMPARE(panel.currentProgram()->name, QStringLiteral("Their scheme"));
            QVERIFY(panel.currentProgram()->used);
            QVERIFY(!programs->FindById(left)->used);
            QCOMPARE(panel.scene()->isEditable(), false);
        } else {
            QCOMPARE(panel.schemeButtons().size(), 1);
            QCOMPARE(panel.currentProgram()->id, left);
            QVERIFY(!programs->FindById(clicked));
        }
    }

    // This page makes a scheme and, before its Save, another workstation stores one of its own:
    // both counters gave the same id. Both schemes are stored, nothing is asked, and the bar and
    // the scheme file go by the id this page's scheme went up under.
    void saveKeepsSchemeAddedThereUnderTheSameId()
    {
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.m_btnNew->click();
        DecoderPreProgram *program = panel.currentProgram();
        QVERIFY(program);
        const QString name = program->name;
        QCOMPARE(program->id, 2);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));

        QByteArray theirs = CorsettControl::document(6);
        QVERIFY2(theirs.contains("<GLOBAL index=\"2\""), theirs.constData());
        theirs.replace("<GLOBAL index=\"2\"",
                       "<PROGRAM id=\"2\" name=\"Theirs\" used=\"0\">\n<WND devID=\"X9001\" left=\"0\" top=\"0\" "
                       "right=\"10\" bottom=\"10\" />\n</PROGRAM>\n<GLOBAL index=\"3\"");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);

        const QByteArray server = CorsettControl::document(6);
        QVERIFY2(server.contains("<PROGRAM id=\"2\" name=\"Theirs\""), server.constData());
        QVERIFY2(server.contains("devID=\"X9001\""), server.constData());
        const QByteArray mine = "<PROGRAM id=\"3\" name=\"" + name.toUtf8() + '"';
        QVERIFY2(server.contains(mine), server.constData());
        QVERIFY2(server.contains("<GLOBAL index=\"4\""), server.constData());
        QCOMPARE(server.count("devID=\"W1\""), 1);
        QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});
        QCOMPARE(panel.schemeButtons().size(), 3);
        QVERIFY(panel.currentProgram());
        QCOMPARE(panel.currentProgram()->id, 3);
        QCOMPARE(panel.currentProgram()->name, name);
        QVERIFY(panel.scene()->box(kWall));
        // The wall's entry in the scheme file is the scheme's of this page, not the other's.
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        QStringList ids;
        for (const TiXmlElement *e = doc.RootElement()->FirstChildElement("Scheme"); e; e = e->NextSiblingElement("Scheme"))
            ids << QString::fromUtf8(e->Attribute("ID"));
        QCOMPARE(ids, QStringList{"3"});
    }

    // A scheme added here and one another program stores under the same id before this page's
    // Save: the Save moves this page's scheme to a free id, and with it the entry this program
    // wrote for it in the scheme file (the window tour dialog wrote it before the Save). An
    // entry of the id that the other program wrote (a program of this folder, which saved its
    // scheme's walls) is the other scheme's: it stays, also where it was written over this
    // program's. The other scheme, selected here, puts none of this page's walls on the decoder;
    // this page's scheme still does.
    void renumberedSchemeTakesItsWallsAlong_data()
    {
        QTest::addColumn<bool>("writtenHere");  // the tour dialog wrote this scheme's entry
        QTest::addColumn<bool>("writtenThere"); // the other program wrote its scheme's entry
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("written here") << true << false << QStringList{"3:" + kWall};
        QTest::newRow("written by the other program") << false << true << QStringList{"2:Z9", "3:" + kWall};
        QTest::newRow("written here, then over it by the other program") << true << true << QStringList{"2:Z9", "3:" + kWall};
    }

    void renumberedSchemeTakesItsWallsAlong()
    {
        QFETCH(bool, writtenHere);
        QFETCH(bool, writtenThere);
        QFETCH(QStringList, entries);
        CDecCofingPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.m_btnNew->click();
        QVERIFY(panel.currentProgram());
        const QString name = panel.currentProgram()->name;
        QCOMPARE(panel.currentProgram()->id, 2);
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(300, 200)));
        const QList<int> walls = WallFixture::decoderWindows(wallIp());
        QVERIFY(walls.size() == 2 && walls != (QList<int>{1, 1}));
        if (writtenHere) {
            clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
            QVERIFY(requestTexts().contains(QStringLiteral("CMatrixTourConfigPanel")));
            QCOMPARE(schemeFileEntries(), QStringList{"2:" + kWall});
        }

        QByteArray theirs = CorsettControl::document(6);
        QVERIFY2(theirs.contains("<GLOBAL index=\"2\""), theirs.constData());
        theirs.replace("<GLOBAL index=\"2\"", "<PROGRAM id=\"2\" name=\"Theirs\" used=\"0\">\n</PROGRAM>\n<GLOBAL index=\"3\"");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        if (writtenThere) {
            // As the other program's save writes it: its scheme's entry, this server's, with the
            // wall of its decoder (one this workstation does not list).
            TiXmlDocument doc;
            if (!doc.LoadFile(QFile::encodeName(schemeFile()).constData()) || !doc.RootElement()) {
                doc = TiXmlDocument();
                doc.LinkEndChild(new TiXmlElement("Schemes"));
            }
            TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
            if (!scheme)
                scheme = doc.RootElement()->LinkEndChild(new TiXmlElement("Scheme"))->ToElement();
            scheme->Clear();
            scheme->SetAttribute("ID", "2");
            scheme->SetAttribute("Server", "127.0.0.1");
            scheme->SetAttribute("Port", "9000");
            auto *matrix = scheme->LinkEndChild(new TiXmlElement("Matrix"))->ToElement();
            matrix->SetAttribute("ID", "Z9");
            auto *canvas = matrix->LinkEndChild(new TiXmlElement("Canvas"))->ToElement();
            canvas->SetAttribute("Height", "420");
            canvas->SetAttribute("Width", "420");
            CDecCofingPanel::writeSchemeFile(doc, schemeFile());
            QCOMPARE(schemeFileEntries(), QStringList{"2:Z9"});
        }
        const QByteArray theirEntry = readAll(schemeFile());
        ModalSeam::clearRequests();
        QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
        QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(panel.currentProgram());
        QCOMPARE(panel.currentProgram()->id, 3);
        QCOMPARE(schemeFileEntries(), entries);
        if (writtenThere) {
            // The other's entry as it wrote it.
            const QByteArray file = readAll(schemeFile());
            const int at = theirEntry.indexOf("<Scheme ID=\"2\"");
            QVERIFY(at >= 0);
            const QByteArray entry = theirEntry.mid(at, theirEntry.indexOf("</Scheme>", at) - at);
            QVERIFY2(file.contains(entry), file.constData());
        }

        CSchemeButton *other = nullptr;
        CSchemeButton *mine = nullptr;
        for (CSchemeButton *b : panel.schemeButtons()) {
            if (b->data() && b->data()->name == QLatin1String("Theirs"))
                other = b;
            else if (b->data() && b->data()->name == name)
                mine = b;
        }
        QVERIFY(other && mine);
        QVERIFY(writeDecoderLayout(wallIp(), {1, 1}));
        ModalSeam::clearRequests();
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(!requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
        QTest::mouseClick(mine, Qt::LeftButton);
        QVERIFY(requestTexts().contains(CLoadingWidget::instance()->objectName()));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), walls);
    }

    // The schemes document is every operator's: another client saves a scheme while this page
    // stands open with nothing changed; a switch to another page sends nothing over it. A
    // scheme chosen here still goes up at the switch, onto the other client's save.
    void pageSwitchKeepsOtherClientsSchemes_data()
    {
        QTest::addColumn<bool>("chooseHere");
        QTest::newRow("nothing changed here") << false;
        QTest::newRow("a scheme chosen here") << true;
    }

    void pageSwitchKeepsOtherClientsSchemes()
    {
        QFETCH(bool, chooseHere);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        PanelPages window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.host));
        QStackedWidget *pages = window.pages;
        CDecCofingPanel *panel = window.panel;
        if (chooseHere) {
            secondSchemeSavedFirstChosen(panel);
        }
        // Another client's save.
        QByteArray theirs = CorsettControl::document(6);
        theirs.replace("</PPRPROGRAM>", "    <PROGRAM id=\"7\" name=\"Theirs\" used=\"0\" />\n</PPRPROGRAM>");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        CorsettControl::clearCalls();
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), chooseHere ? 1 : 0);
        if (!chooseHere)
            QCOMPARE(CorsettControl::document(6), theirs);
        // The choice here goes onto the other client's save.
        QVERIFY(CorsettControl::document(6).contains("<PROGRAM id=\"7\" name=\"Theirs\""));
    }

    // A scheme chosen here and another chosen by another client: the page's leave asks which is
    // in use. Cancel sends nothing and tells no failure; the next leave asks again.
    void pageSwitchCancelledAtTheMergeQuestion()
    {
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        PanelPages window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.host));
        QStackedWidget *pages = window.pages;
        CDecCofingPanel *panel = window.panel;
        secondSchemeSavedFirstChosen(panel);
        QByteArray theirs = CorsettControl::document(6);
        QVERIFY(theirs.contains("used=\"1\""));
        theirs.replace("used=\"1\"", "used=\"0\"");
        theirs.replace("</PPRPROGRAM>", "    <PROGRAM id=\"7\" name=\"Theirs\" used=\"1\" />\n</PPRPROGRAM>");
        QCOMPARE(P_Client_SetServerDocument(6, theirs.constData(), theirs.size()), 0);
        m_promptAnswer = QMessageBox::Cancel;
        const QString before = QStringLiteral("(no notice)");
        FancyMessageBox::showMessage(before);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Question);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        QCOMPARE(CorsettControl::document(6), theirs);
        QCOMPARE(FancyMessageBox::instance()->text(), before);
        ModalSeam::clearRequests();
        pages->setCurrentIndex(0);
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(FancyMessageBox::instance()->text(), before);
    }

    void deviceMenu_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("fromScene");
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("registered, scene, edit") << kWall << 1 << true << QList<int>{0, 2, 4, 3};
        QTest::newRow("registered, scene, view") << kWall << 1 << false << QList<int>{0, 4, 3};
        // The organisation's decoder (a device with digital channels) offers its channels' dialog.
        QTest::newRow("not registered, scene, edit") << "X9001" << 1 << true << QList<int>{0, 1, 2};
        QTest::newRow("not registered, tree, edit") << "X9001" << 0 << true << QList<int>{0, 1};
        QTest::newRow("no digital channels, tree") << "D1001" << 0 << false << QList<int>{0};
    }
    void deviceMenu()
    {
        QFETCH(QString, device);
        QFETCH(int, fromScene);
        QFETCH(bool, editMode);
        QFETCH(QList<int>, codes);
        CDecCofingPanel panel;
        panel.onModify(editMode);
        const auto entries = clienttest::runMenuEntry(-1, [&] { panel.onShowDecRightMenu(device, fromScene); });
        QList<int> seen;
        for (const auto &e : entries)
            seen << e.second;
        QCOMPARE(seen, codes);
        QVERIFY(panel.menuDeviceId().isEmpty());
    }

    // A scheme's decoder that the organisation loaded so far does not hold (its department not
    // loaded yet): a server that gives departments as they are expanded may still hold it, so
    // its box does not say it is missing, as it does where the organisation came whole (an older
    // server). When the organisation brings it, the box shows its name.
    void schemeBoxOfADecoderNotLoadedYet_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("before");
        QTest::newRow("departments given as expanded") << "20190520" << "TvWall.Device not loaded";
        QTest::newRow("organisation given whole") << "20170101" << "TvWall.Device not in this list";
    }

    void schemeBoxOfADecoderNotLoadedYet()
    {
        QFETCH(QString, version);
        QFETCH(QString, before);
        CClient *client = CClient::instance();
        const QString was = client->m_serverVersion;
        const int size = P_Client_GetOrganizationSize();
        QByteArray whole(size + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), size + 1) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        const auto restore = qScopeGuard([client, was, whole]() mutable {
            client->m_serverVersion = was;
            client->onUpdateOrganization(whole.data(), whole.size());
        });
        client->m_serverVersion = version;
        QByteArray without = whole;
        const int begin = without.indexOf("<Device id=\"X9001\"");
        const int end = without.indexOf("</Device>", begin);
        QVERIFY(begin > 0 && end > begin);
        without.remove(begin, end + 9 - begin);
        client->onUpdateOrganization(without.data(), without.size());
        QVERIFY(!CDeviceManager::getDevice(QStringLiteral("X9001")));

        const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                "    <PROGRAM id=\"1\" name=\"A\" used=\"1\">\n"
                                "        <WND devID=\"X9001\" left=\"10\" top=\"10\" right=\"110\" bottom=\"90\" />\n"
                                "    </PROGRAM>\n"
                                "    <GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        QVERIFY(panel.scene()->box(QStringLiteral("X9001")));
        QCOMPARE(panel.scene()->box(QStringLiteral("X9001"))->title(), tr_(before.toLatin1().constData()).replace("%1", "X9001"));

        client->onUpdateOrganization(whole.data(), whole.size());
        QVERIFY(CDeviceManager::getDevice(QStringLiteral("X9001")));
        QCOMPARE(panel.scene()->box(QStringLiteral("X9001"))->title(), CDeviceManager::getDeviceName(QStringLiteral("X9001")));
    }

    // What the menu's entries do.
    void deviceMenuActions()
    {
        // Beside the demo's decoder, a box of a device neither the organisation loaded so far
        // (the demo server gives departments as they are expanded) nor this workstation's list
        // holds.
        QByteArray read = m_demoPrograms;
        QVERIFY(read.contains("<WND devID=\"X9001\""));
        read.replace("<WND devID=\"X9001\"", "<WND devID=\"10\" left=\"300\" top=\"30\" right=\"499\" bottom=\"149\" />\n<WND devID=\"X9001\"");
        QCOMPARE(P_Client_SetServerDocument(6, read.constData(), read.size()), 0);
        CDecCofingPanel panel;
        panel.m_btnModify->click();
        QVERIFY(panel.scene()->box(QStringLiteral("10")));
        // Its double click and Preview say so, and open no empty box.
        const QString notListed = tr_("TvWall.Device not loaded").replace("%1", "10");
        FancyMessageBox::instance()->setText(QString());
        emit panel.scene()->doubleClicked(panel.scene()->box(QStringLiteral("10")));
        QCOMPARE(FancyMessageBox::instance()->text(), notListed);
        FancyMessageBox::instance()->setText(QString());
        clienttest::runMenuEntry(CDecCofingPanel::PreviewCode, [&] { panel.onBoxRightClicked(panel.scene()->box(QStringLiteral("10"))); });
        QCOMPARE(FancyMessageBox::instance()->text(), notListed);
        QVERIFY(!panel.displayBox());
        // Delete takes such a box too.
        clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] { panel.onBoxRightClicked(panel.scene()->box(QStringLiteral("10"))); });
        QVERIFY(!panel.scene()->box(QStringLiteral("10")));
        QCOMPARE(panel.currentProgram()->windows.size(), 1);
        QVERIFY(!panel.menuBox());
        // Preview of a decoder that is not registered: its display box, by the view.
        clienttest::runMenuEntry(CDecCofingPanel::PreviewCode, [&] { panel.onBoxRightClicked(panel.scene()->box(QStringLiteral("X9001"))); });
        QVERIFY(panel.displayBox());
        QCOMPARE(panel.displayBox()->decoderId(), QStringLiteral("X9001"));
        QCOMPARE(panel.displayBox()->size(), QSize(850, 650));
        // Delete takes the box off the scene and out of the scheme.
        clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] { panel.onBoxRightClicked(panel.scene()->box(QStringLiteral("X9001"))); });
        QVERIFY(!panel.scene()->box(QStringLiteral("X9001")));
        QVERIFY(panel.currentProgram()->windows.isEmpty());
        // Screen initialisation of a registered decoder rewrites its wall for every workstation:
        // asked first, naming the decoder. No leaves the wall as it is; Yes resets its screens,
        // and the notice says so.
        const QList<int> split = WallFixture::decoderWindows(wallIp());
        QVERIFY(split.size() == 2 && split != (QList<int>{1, 1}));
        const QString asked = CInitLanguage::text("Tip.Initialise the screens of %1?").arg(QStringLiteral("Wall"));
        for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
            m_initAnswer = answer;
            ModalSeam::clearRequests();
            FancyMessageBox::instance()->setText(QString());
            clienttest::runMenuEntry(CDecCofingPanel::InitCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
            QCOMPARE(ModalSeam::requests().size(), 1);
            QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Question);
            QCOMPARE(ModalSeam::requests().first().text, asked);
            QCOMPARE(ModalSeam::requests().first().defaultButton, QMessageBox::No);
            if (answer == QMessageBox::No) {
                QVERIFY(waitForDecoderCalls(10000));
                QCOMPARE(FancyMessageBox::instance()->text(), QString());
                QCOMPARE(WallFixture::decoderWindows(wallIp()), split);
            }
        }
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     CInitLanguage::text("Decoder.Screens of %1 initialised").arg(QStringLiteral("Wall")));
        QCOMPARE(WallFixture::decoderWindows(wallIp()), (QList<int>{1, 1}));
        // The tour dialog of a registered decoder runs modally; afterwards the scheme file
        // records the decoder's tours.
        QVERIFY(!QFile::exists(schemeFile()));
        QVERIFY(dropRow(panel.scene(), kWall, KindDecoderDevice, QPointF(600, 300)));
        ModalSeam::clearRequests();
        clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { panel.onShowDecRightMenu(kWall, 1); });
        QCOMPARE(requestTexts(), QStringList{QStringLiteral("CMatrixTourConfigPanel")});
        QVERIFY(readAll(schemeFile()).contains("<TourNode InputID=\"1\" StayTime=\"20\" Channel=\"3\" />"));
        // Hiding the page hides the display box; the scheme's edits, not saved, are not
        // uploaded with it (leavingThePageAsksForSchemeEdits).
        panel.show();
        panel.displayBox()->show();
        CorsettControl::clearCalls();
        panel.hide();
        QVERIFY(!panel.displayBox()->isVisible());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
    }

    // The page left for another one of its window while a scheme is edited and not saved: the
    // edits are not uploaded without a word; Apply or Discard is asked once the switch is
    // done. Apply saves and uploads, Discard puts the scheme back as it was (a new scheme goes).
    // Choosing another scheme asks the same. Left without edits, the page uploads nothing.
    void leavingThePageAsksForSchemeEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<QStringList>("walls"); // of the scheme edited, after the answer
        QTest::newRow("placed, Apply") << "place" << "page" << int(QMessageBox::Apply) << 1 << QStringList{"X9001", "W1"};
        QTest::newRow("placed, Discard") << "place" << "page" << int(QMessageBox::Discard) << 0 << QStringList{"X9001"};
        QTest::newRow("removed, Discard") << "remove" << "page" << int(QMessageBox::Discard) << 0 << QStringList{"X9001"};
        QTest::newRow("moved, Apply") << "move" << "page" << int(QMessageBox::Apply) << 1 << QStringList{"X9001"};
        QTest::newRow("new scheme, Discard") << "new" << "page" << int(QMessageBox::Discard) << 0 << QStringList{};
        QTest::newRow("another scheme, Discard") << "place" << "scheme" << int(QMessageBox::Discard) << 0 << QStringList{"X9001"};
        QTest::newRow("another scheme, Apply") << "place" << "scheme" << int(QMessageBox::Apply) << 1 << QStringList{"X9001", "W1"};
        // Nothing changed since the document was read: nothing goes (pageSwitchKeepsOtherClientsSchemes).
        QTest::newRow("no edits") << "" << "page" << int(QMessageBox::Apply) << 0 << QStringList{"X9001"};
    }

    void leavingThePageAsksForSchemeEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QString, leave);
        QFETCH(int, answer);
        QFETCH(int, uploads);
        QFETCH(QStringList, walls);
        CClient::instance()->localSettings().MatrixMultiScheme = false;
        PanelPages window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.host));
        QStackedWidget *pages = window.pages;
        CDecCofingPanel *panel = window.panel;
        const int firstId = panel->currentProgram()->id;
        if (leave == QLatin1String("scheme")) {
            // A second scheme, saved, to choose while the first is edited.
            panel->m_btnNew->click();
            panel->m_btnSave->click();
            panel->schemeButtons().first()->click();
        }
        QCOMPARE(panel->currentProgram()->id, firstId);
        const QRect placed = panel->currentProgram()->windows.first()->rect;
        if (edit == QLatin1String("new")) {
            panel->m_btnNew->click();
        } else if (!edit.isEmpty()) {
            panel->m_btnModify->click();
            if (edit == QLatin1String("place"))
                QVERIFY(dropRow(panel->scene(), kWall, KindDecoderDevice, QPointF(600, 300)));
            else if (edit == QLatin1String("remove"))
                clienttest::runMenuEntry(CDecCofingPanel::RemoveCode, [&] { panel->onBoxRightClicked(panel->scene()->box(QStringLiteral("X9001"))); });
            else
                panel->currentProgram()->windows.first()->rect.translate(50, 20); // as a drag of the box does
        }
        m_schemeEditsAnswer = answer;
        const auto unanswered = qScopeGuard([this] { m_schemeEditsAnswer = 0; });
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        if (leave == QLatin1String("page")) {
            pages->setCurrentIndex(1);
            QVERIFY2(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty(), qPrintable(requestTexts().join('|')));
            QCoreApplication::processEvents();
        } else {
            QVERIFY(panel->hasUnsavedScheme());
            QVERIFY(panel->schemeButtons().last() != panel->selectedButton());
            panel->schemeButtons().last()->click();
        }
        const QString asked = QStringLiteral("Tip.Current Scheme has not been saved, do you want to save it or not?");
        QStringList told = requestTexts();
        told.removeAll(QStringLiteral("Tip.Upload successfully!"));
        QVERIFY2(told == (edit.isEmpty() ? QStringList{} : QStringList{asked}), qPrintable(told.join('|')));
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), uploads);
        QVERIFY(!panel->isEditMode());
        QVERIFY(!panel->hasUnsavedScheme());
        if (edit == QLatin1String("new")) {
            QCOMPARE(panel->schemeButtons().size(), 1);
            QCOMPARE(panel->currentProgram()->id, firstId);
            QVERIFY(panel->currentProgram()->used);
            QCOMPARE(CClient::instance()->preProgramManager()->Programs().size(), 1);
            // The new scheme let go took its id back: the page, left again, has nothing to send.
            CorsettControl::clearCalls();
            pages->setCurrentIndex(0);
            pages->setCurrentIndex(1);
            QCoreApplication::processEvents();
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
            return;
        }
        DecoderPreProgram *first = CClient::instance()->preProgramManager()->FindById(firstId);
        QStringList ids;
        for (const PreProgramWnd *w : qAsConst(first->windows))
            ids << w->devID;
        QCOMPARE(ids, walls);
        if (edit == QLatin1String("move"))
            QCOMPARE(first->windows.first()->rect, answer == QMessageBox::Discard ? placed : placed.translated(50, 20));
        // Nothing pending: leaving again asks nothing.
        ModalSeam::clearRequests();
        pages->setCurrentIndex(0);
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(!requestTexts().contains(asked));
    }

    // The organisation drawer holds the decoders (devices with digital channels) under their
    // departments; a right click gives the expand menu on a department and the decoder menu on
    // a decoder. The menu is the highlighted row's: a right press released on another row opens
    // none (the decoder's menu over a highlighted department would act on a row not chosen).
    void organisationTreeMenus()
    {
        CDecCofingPanel panel;
        panel.resize(900, 700);
        panel.m_drawer->setCurrentItem(0);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CMyFilterTreeView *tree = panel.organisationTree();
        const QModelIndex department = tree->model()->index(0, 0);
        QCOMPARE(department.data(NodeKindRole).toInt(), int(KindDepartment));
        tree->expandAll();
        const QModelIndexList devices = tree->model()->match(department, NodeKindRole, int(KindDecoderDevice), -1,
                                                             Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(devices.size(), 1);
        const QModelIndex device = devices.first();
        QCOMPARE(device.data(NodeIdRole).toString(), QStringLiteral("X9001"));
        const auto click = [&](const QModelIndex &pressed, const QModelIndex &released) {
            QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, tree->visualRect(pressed).center());
            QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, tree->visualRect(released).center());
        };
        tree->scrollTo(device);
        QVERIFY(tree->viewport()->rect().contains(tree->visualRect(department).center()));
        QCOMPARE(clienttest::runMenuEntry(-1, [&] { click(department, department); }), (QList<QPair<QString, int>>{{QStringLiteral("expand"), 11}}));
        QCOMPARE(tree->currentIndex(), department);
        QCOMPARE(clienttest::runMenuEntry(-1, [&] { click(device, device); }),
                 (QList<QPair<QString, int>>{{QStringLiteral("Decoder.Preview"), 0}, {QStringLiteral("Decoder.ChannelConfig"), 1}}));
        QCOMPARE(tree->currentIndex(), device);
        QCOMPARE(clienttest::runMenuEntry(-1, [&] { click(department, device); }), (QList<QPair<QString, int>>{}));
        QCOMPARE(tree->currentIndex(), department);
        QCOMPARE(clienttest::runMenuEntry(-1, [&] { click(device, department); }), (QList<QPair<QString, int>>{}));
        QCOMPARE(tree->currentIndex(), device);
        panel.hide();
    }

    // The scheme's decoder leaves or comes back while an organisation load waits: the load reads
    // its state before its reports are handled, and its box still shows the state it is in.
    void decoderBoxFollowsStatesALoadReadFirst_data()
    {
        QTest::addColumn<bool>("awayBefore");
        QTest::addColumn<QList<bool>>("changes"); // X9001's states at the stand-in, in turn
        QTest::newRow("away") << false << QList<bool>{false};
        QTest::newRow("back") << true << QList<bool>{true};
        QTest::newRow("back and away") << true << QList<bool>{true, false};
    }
    void decoderBoxFollowsStatesALoadReadFirst()
    {
        QFETCH(bool, awayBefore);
        QFETCH(QList<bool>, changes);
        const QString decoder = QStringLiteral("X9001");
        const auto back = qScopeGuard([decoder] {
            CorsettControl::setDeviceOnline(decoder, true);
            QTRY_COMPARE(CDeviceManager::getDeviceStatus(decoder), 1);
        });
        const QRgb online = qRgb(49, 135, 194);
        const QRgb offline = qRgb(127, 127, 127);
        CDecCofingPanel panel;
        CDecoderItem *box = panel.scene()->box(decoder);
        QVERIFY(box);
        QCOMPARE(box->statusColor(), online);
        if (awayBefore) {
            CorsettControl::setDeviceOnline(decoder, false);
            QTRY_COMPARE(box->statusColor(), offline);
        }
        QVERIFY(clienttest::loadBeforeReports([&] {
            for (bool on : changes)
                CorsettControl::setDeviceOnline(decoder, on);
        }, changes.size()));
        const int state = changes.last() ? 1 : 0;
        QTRY_COMPARE(CDeviceManager::getDeviceStatus(decoder), state);
        QTRY_COMPARE(box->statusColor(), state ? online : offline);
        // Every report handled: the box stays so.
        QTest::qWait(100);
        QCoreApplication::processEvents();
        QCOMPARE(panel.scene()->box(decoder), box);
        QCOMPARE(box->statusColor(), state ? online : offline);
    }

    // A decoder named at length widens the drawer only so far: the wall keeps its room, and the
    // cut name shows whole as its tip. The drawer took the whole name's width.
    void longDecoderNameLeavesTheWallItsRoom()
    {
        CDevice *decoder = CDeviceManager::getDevice(QStringLiteral("X9001"));
        QVERIFY(decoder);
        const QString name = decoder->name();
        const auto restore = qScopeGuard([name] {
            if (CDevice *d = CDeviceManager::getDevice(QStringLiteral("X9001")))
                d->setName(name);
        });
        decoder->setName(QStringLiteral("Video wall decoder of the control room on the second floor, east wing, rack 4"));
        CDecCofingPanel panel;
        panel.resize(900, 700);
        panel.m_drawer->setCurrentItem(0);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CMyFilterTreeView *tree = panel.organisationTree();
        tree->expandAll();
        QTest::qWait(50); // the names are measured once the burst of changes has passed
        QCoreApplication::processEvents();
        QVERIFY(tree->namesWidth() > 175 * 3 / 2);
        QVERIFY2(panel.m_drawer->width() <= 175 * 3 / 2,
                 qPrintable(QStringLiteral("a drawer %1 px wide").arg(panel.m_drawer->width())));
        const QModelIndex row = tree->model()->match(tree->model()->index(0, 0), NodeIdRole, QStringLiteral("X9001"), 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTRY_COMPARE(clienttest::tipAt(tree->viewport(), at), decoder->name());
        panel.hide();
    }

    // The used scheme is applied while the page is built, before the page is shown: a refusal's
    // box stands over the main window, centred on it.
    void refusalAtOpeningStandsOverTheMainWindow()
    {
        {
            CDecCofingPanel panel;
            QVERIFY(savedSchemeWithWall(panel));
            QCOMPARE(panel.currentProgram()->used, true);
        }
        QVERIFY(removeSavedWindows());

        QWidget main;
        main.setObjectName(QStringLiteral("MainWindow"));
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &main);
        main.setGeometry(300, 200, 1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ModalSeam::clearRequests();
        CDecCofingPanel opening;
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Scheme not applied")).arg(kWall).arg(-2);
        ModalRequest box;
        for (const ModalRequest &r : ModalSeam::requests())
            if (r.text == told)
                box = r;
        QCOMPARE(box.text, told);
        QCOMPARE(box.parent.data(), &main);
        QScopedPointer<QMessageBox> shown(ModalSeam::makeMessageBox(box, box.parent));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.data()));
        const QPoint off = shown->frameGeometry().center() - main.frameGeometry().center();
        // Qt places a box before it has its final size: near the middle, wholly inside.
        QVERIFY2(qAbs(off.x()) < main.width() / 4 && qAbs(off.y()) < main.height() / 4
                     && main.frameGeometry().contains(shown->frameGeometry()),
                 qPrintable(QStringLiteral("box at %1,%2").arg(shown->x()).arg(shown->y())));
    }

    // Saving a scheme while one of its decoders cannot be read keeps that decoder's wall as
    // saved before, and says so; the other schemes' walls are not touched either. A tour file
    // the decoder holds but that cannot be read is no wall without tours.
    void unreadWallKeepsItsSavedState_data()
    {
        QTest::addColumn<bool>("tours");
        QTest::newRow("window file") << false;
        QTest::newRow("tour file") << true;
    }

    void unreadWallKeepsItsSavedState()
    {
        QFETCH(bool, tours);
        const std::string tourFile =
            "@454/[{\"id\":1,\"outputId\":2,\"inputId\":1,\"gn\":0,\"longTime\":20,\"beginTime\":\"\",\"endTime\":\"\"}]";
        const bool hadTours = m_wall.decoder()->hasFile(7);
        const DecoderStandin::Bytes toursBefore = m_wall.decoder()->file(7);
        m_wall.decoder()->setFile(7, tourFile);
        const auto tourFileBack = qScopeGuard([&] {
            if (hadTours)
                m_wall.decoder()->setFile(7, toursBefore);
            else
                m_wall.decoder()->removeFile(7);
        });
        CDecCofingPanel panel;
        QVERIFY(savedSchemeWithWall(panel));
        auto matrixText = [this] {
            TiXmlDocument doc;
            if (!doc.LoadFile(QFile::encodeName(schemeFile()).constData()))
                return QByteArray();
            const TiXmlElement *scheme = doc.RootElement()->FirstChildElement("Scheme");
            const TiXmlElement *matrix = scheme ? scheme->FirstChildElement("Matrix") : nullptr;
            if (!matrix)
                return QByteArray();
            TiXmlPrinter printer;
            matrix->Accept(&printer);
            return QByteArray(printer.CStr());
        };
        const QByteArray saved = matrixText();
        QVERIFY(saved.contains("<Canvas"));
        QVERIFY2(saved.contains("<TourNode"), saved.constData());
        const auto relogin = qScopeGuard([] { CMatrixSdkConnect::instance()->GetDevice(kWall)->ReLogin(); });
        if (tours)
            m_wall.decoder()->setFile(7, std::string("@454/not a list of tour steps"));
        else
            m_wall.decoder()->scriptClose(); // the window file's read: the connection closes
        ModalSeam::clearRequests();
        panel.m_btnModify->click();
        panel.m_btnSave->click();
        const QString told = CInitLanguage::instance()
                                 ->translate(QStringLiteral("TvWall.Scheme wall not read"))
                                 .arg(CMatrixSdkConnect::instance()->GetDevice(kWall)->GetTitle());
        QVERIFY2(requestTexts().contains(told), qPrintable(requestTexts().join('|')));
        QCOMPARE(matrixText(), saved);
    }

    // The split window closed writes the scheme's walls; a wall not read is told in a box, and
    // while it stands the server's link comes back, which fetches the schemes the page could not
    // read whole. The fetch, which lets the programs go, waits until the write has ended.
    void wallsWrittenAtTheSplitWindowsCloseHoldTheFetch()
    {
        const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                                    "    <PROGRAM id=\"1\" name=\"Control room\" used=\"1\">\n"
                                    "        <WND devID=\"W1\" left=\"10\" top=\"10\" right=\"110\" bottom=\"90\" />\n"
                                    "    </PROGRAM>\n"
                                    "    <PROGRAM id=\"2\" name=\"B\" />\n"
                                    "    <GLOBAL index=\"3\" />\n</PPRPROGRAM>\n";
        QCOMPARE(P_Client_SetServerDocument(6, document.constData(), document.size()), 0);
        CClient *client = CClient::instance();
        CDecCofingPanel panel;
        QVERIFY(!client->preProgramRead()); // read part way
        QVERIFY(panel.currentProgram() && panel.currentProgram()->name == QLatin1String("Control room"));
        const auto fetches = [] {
            int n = 0;
            for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")))
                n += c.args.value(0) == QLatin1String("6") && c.args.value(1) == QLatin1String("0x0");
            return n;
        };
        const auto relogin = qScopeGuard([] { CMatrixSdkConnect::instance()->GetDevice(kWall)->ReLogin(); });
        m_wall.decoder()->scriptClose(); // the window file's read: the connection closes
        const QString told = CInitLanguage::instance()
                                 ->translate(QStringLiteral("TvWall.Scheme wall not read"))
                                 .arg(CMatrixSdkConnect::instance()->GetDevice(kWall)->GetTitle());
        int fetchedWhileAsked = -1;
        m_whileBoxStands = [&](const ModalRequest &r) {
            if (r.text != told)
                return;
            QSignalSpy linked(client, &CClient::cmsServerStatus);
            const int before = fetches();
            CorsettControl::pushMessage(0, 1, QByteArray(), 0, QByteArray());
            QVERIFY(linked.wait(10000));
            QCoreApplication::processEvents();
            fetchedWhileAsked = fetches() - before;
        };
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        panel.onMatrixWndClosed();
        m_whileBoxStands = nullptr;
        QVERIFY2(requestTexts().contains(told), qPrintable(requestTexts().join('|')));
        QCOMPARE(fetchedWhileAsked, 0);
        QCOMPARE(schemeFileEntries(), QStringList{"1:"});
        // and the fetch comes once the write has ended
        QTRY_VERIFY_WITH_TIMEOUT(fetches() > 0, 10000);
    }

    // Another program of this folder saves its scheme into MatrixScheme.xml while this one's
    // save stands at a box: about a wall it could not read, or about the file it found
    // unreadable and set aside. The other program's scheme stays in the file beside this one's.
    void schemeFileKeepsWhatAnotherProgramWroteMeanwhile_data()
    {
        QTest::addColumn<bool>("damaged"); // the file cannot be read at the save
        QTest::addColumn<QString>("box");
        QTest::newRow("a wall not read") << false << "TvWall.Scheme wall not read";
        QTest::newRow("the file set aside") << true << "TvWall.Scheme file set aside";
    }

    void schemeFileKeepsWhatAnotherProgramWroteMeanwhile()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, box);
        QFile::remove(CDecCofingPanel::damagedSchemeFilePath());
        const auto removeAside = qScopeGuard([] { QFile::remove(CDecCofingPanel::damagedSchemeFilePath()); });
        CDecCofingPanel panel;
        DecoderPreProgram *program = savedSchemeWithWall(panel);
        QVERIFY(program);
        QVERIFY(readAll(schemeFile()).contains("<Canvas"));
        const auto relogin = qScopeGuard([] { CMatrixSdkConnect::instance()->GetDevice(kWall)->ReLogin(); });
        if (damaged)
            writeFile(schemeFile(), "<Schemes><Scheme ID=\"1\"><Matrix ID=");
        else
            m_wall.decoder()->scriptClose(); // the window file's read: the connection closes
        const QString told = CInitLanguage::instance()->translate(box);
        bool wrote = false;
        m_whileBoxStands = [&](const ModalRequest &r) {
            if (!r.text.startsWith(told.left(told.indexOf(QLatin1Char('%')))) || wrote)
                return;
            TiXmlDocument doc;
            if (!doc.LoadFile(QFile::encodeName(schemeFile()).constData()) || !doc.RootElement()) {
                doc = TiXmlDocument();
                doc.LinkEndChild(new TiXmlElement("Schemes"));
            }
            auto *other = new TiXmlElement("Scheme");
            other->SetAttribute("ID", "77");
            other->SetAttribute("Server", "127.0.0.1");
            other->SetAttribute("Port", "9000");
            auto *matrix = new TiXmlElement("Matrix");
            matrix->SetAttribute("ID", "OTHER");
            other->LinkEndChild(matrix);
            doc.RootElement()->LinkEndChild(other);
            CDecCofingPanel::writeSchemeFile(doc, schemeFile());
            wrote = true;
        };
        ModalSeam::clearRequests();
        panel.m_btnModify->click();
        panel.m_btnSave->click();
        QVERIFY2(wrote, qPrintable(requestTexts().join('|')));
        TiXmlDocument doc;
        QVERIFY(doc.LoadFile(QFile::encodeName(schemeFile()).constData()));
        QStringList schemes;
        for (const TiXmlElement *e = doc.RootElement()->FirstChildElement("Scheme"); e; e = e->NextSiblingElement("Scheme"))
            schemes << QString::fromUtf8(e->Attribute("ID"));
        schemes.sort();
        QCOMPARE(schemes, (QStringList{QString::number(program->id), QStringLiteral("77")}));
        QVERIFY(readAll(schemeFile()).contains("<Matrix ID=\"OTHER\""));
        QVERIFY(readAll(schemeFile()).contains("<Canvas"));
    }
};

QTEST_MAIN(TestWallPanel)
#include "tst_wallpanel.moc"
