// The screens that need a real X server (the web engine, OpenGL, video drawn into native
// windows), read as the screen walk reads the others: under the shipped skin and language files,
// in English and in Chinese, each text fits, stands out from what is drawn behind it and is a
// text of the screen's language, and controls show their state. Besides the widgets: the texts of
// the web page as drawn (found through its document), the title bars drawn by hand, the markers
// of the picture map and the icon buttons over video. Vehicles and cameras have long names; each
// window stays whole on its screen (1600x900 under the walk's X server) and keeps its size; the
// map's camera and alarm pop-ups and its source editor are read at the size they open with and
// at their form's size.
#include <QtTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTextCodec>
#include <QTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineView>

#include "cclient.h"
#include "cdisplay.h"
#include "ceditmapsources.h"
#include "cemap.h"
#include "cemapdisplay.h"
#include "cemapdlg.h"
#include "cemapview.h"
#include "cinitlanguage.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "copenglthread.h"
#include "corsett_control.h"
#include "ctitlebar.h"
#include "cthumbnail.h"
#include "cvideownd.h"
#include "cvrtoolwidget.h"
#include "helper_livefixture.h"
#include "helper_mapfixture.h"
#include "helper_webpage.h"
#include "modalruns.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "sampledcolours.h"
#include "screenwalk.h"
#include "testpaths.h"
#include "textfit.h"

namespace {

// A map page of our own: the real one is not delivered with the program.
const char kMapPage[] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                        "<body style=\"margin:0;background:#e4e2d6\"><div style=\"height:100vh\"></div></body></html>";

// Every text of the page's document with where it is drawn, its colour and the colour of the
// nearest element behind it that paints a background.
const char kPageTexts[] = R"JS((function () {
  function behind(e) {
    for (; e; e = e.parentElement) {
      var c = getComputedStyle(e).backgroundColor;
      if (c && c !== 'transparent' && !/rgba\(.*,\s*0\)$/.test(c)) return c;
    }
    return 'rgb(255, 255, 255)';
  }
  var out = [], walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;
  while ((n = walker.nextNode())) {
    var t = n.textContent.trim();
    if (!t) continue;
    var range = document.createRange();
    range.selectNodeContents(n);
    var b = range.getBoundingClientRect(), e = n.parentElement;
    out.push({text: t, x: b.left, y: b.top, w: b.width, h: b.height,
              color: getComputedStyle(e).color, background: behind(e),
              cut: e.scrollWidth > e.clientWidth + 1 || b.right > innerWidth || b.bottom > innerHeight});
  }
  return JSON.stringify(out);
})())JS";

QRgb cssColour(const QString &css)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("rgba?\\((\\d+),\\s*(\\d+),\\s*(\\d+)")).match(css);
    return m.hasMatch() ? qRgb(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : 0;
}

QSubWidget *surfaceOf(void *hWnd)
{
    QWidget *inner = QWidget::find(WId(quintptr(hWnd)));
    return inner ? qobject_cast<QSubWidget *>(inner->parentWidget()) : nullptr;
}

int drawingStreams()
{
    int n = 0;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        n += s.framesDrawn > 1 ? 1 : 0;
    return n;
}

} // namespace

class TestXScreenWalk : public QObject
{
    Q_OBJECT

    clienttest::ScreenWalk m_walk;
    LoopbackHttpServer m_pictures;
    QList<QPointer<QWidget>> m_owned;
    // The dialog run through the modal seam, read while it is open.
    bool m_readDialog = false;
    // Pop-ups are read at their form's size as well (not inside another screen).
    bool m_forms = true;
    bool m_dialogRead = false;

    void fault(const QString &what) { m_walk.fault(what); }

    QWidget *shown(QWidget *w)
    {
        if (!m_owned.contains(w))
            m_owned << w;
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            fault(QString::fromLatin1(w->metaObject()->className()) + " was not shown");
        return w;
    }

    // The title bars drawn by hand: their text, its room left of the buttons and its contrast,
    // and the buttons' marks.
    void measureTitleBars(QWidget *window, const QImage &shot)
    {
        QList<CDialogTitle *> bars = window->findChildren<CDialogTitle *>();
        for (CDialogTitle *bar : qAsConst(bars)) {
            if (!bar->isVisible() || bar->window() != window)
                continue;
            const QString text = bar->title();
            const QString lang = m_walk.measure->languageFault(text);
            if (!lang.isEmpty())
                fault(QStringLiteral("title \"%1\": %2").arg(text, lang));
            int right = bar->width();
            for (QToolButton *b : {bar->minButton(), bar->maxButton(), bar->closeButton()}) {
                if (!b->isVisible())
                    continue;
                right = qMin(right, b->x());
                if (clienttest::iconPixels(b) < 4)
                    fault(QStringLiteral("title \"%1\": its %2 button shows no mark").arg(text, b->objectName()));
            }
            const QRect room(8, 0, qMax(0, right - 12), bar->height());
            const QFontMetrics fm = bar->fontMetrics();
            // A title longer than its room ends in an ellipsis and shows whole as the bar's tip.
            if (!text.isEmpty() && fm.horizontalAdvance(text) > room.width()
                && clienttest::tipAt(bar, QPoint(room.left() + 4, bar->height() / 2)) != text)
                fault(QStringLiteral("title \"%1\": cut, %2 px wide in %3, with no tip").arg(text).arg(fm.horizontalAdvance(text)).arg(room.width()));
            const QRect ink = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter,
                                                  QSize(qMin(fm.horizontalAdvance(text), room.width()), fm.height()), room);
            const double ratio = clienttest::drawnTextContrast(shot, QRect(bar->mapTo(window, ink.topLeft()), ink.size()));
            if (!text.isEmpty() && ratio < 4.5)
                fault(QStringLiteral("title \"%1\": contrast %2:1 (needs 4.5:1)").arg(text).arg(ratio, 0, 'f', 1));
        }
    }

    // A window read as the operator sees it: its widgets, its title bars drawn by hand, its icon
    // buttons, and its place: whole on its screen's free area (the walk's X screen is 1600x900),
    // at the size it had when it settled.
    void readWhole(QWidget *window, const QString &what)
    {
        const QSize settled = window->size();
        QTest::qWait(300);
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_walk.readWindow(window, what);
        measureTitleBars(window, shot);
        m_walk.faults += clienttest::iconButtonFaults(window, shot, what);
        placeFaults(window, settled, what);
    }

    void placeFaults(QWidget *window, const QSize &settled, const QString &what)
    {
        if (window->size() != settled)
            fault(QStringLiteral("%1: %2x%3 grew by itself to %4x%5").arg(what).arg(settled.width()).arg(settled.height())
                      .arg(window->width()).arg(window->height()));
        const QScreen *screen = window->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        const QRect frame = window->frameGeometry();
        if (window->isWindow() && !room.contains(frame))
            fault(QStringLiteral("%1: the window stands at %2,%3 %4x%5 on a screen of %6x%7")
                      .arg(what).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(room.width()).arg(room.height()));
    }

    // A pop-up read at the size it opens with, then given its form's size (which it keeps, or
    // the least its larger letters need) and returned to be read again.
    QWidget *atFormSize(QWidget *window, const QSize &form, const QString &what, QImage *shot)
    {
        readWhole(window, what + QStringLiteral(" opening"));
        window->resize(form);
        QCoreApplication::processEvents();
        if (window->width() < form.width() || window->height() < form.height())
            fault(QStringLiteral("%1: %2x%3 given its form's %4x%5").arg(what).arg(window->width()).arg(window->height())
                      .arg(form.width()).arg(form.height()));
        QTest::qWait(300);
        *shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return window;
    }

    static QJsonArray pageTexts(QWebEngineView *view)
    {
        return QJsonDocument::fromJson(evaluate(view, QString::fromLatin1(kPageTexts)).toString().toUtf8()).array();
    }

    // Where a text of the page stands in the window.
    static QRect pageTextRect(QWidget *window, QWebEngineView *view, const QJsonObject &t)
    {
        return QRect(view->mapTo(window, QPoint(int(t.value("x").toDouble()), int(t.value("y").toDouble()))),
                     QSize(qCeil(t.value("w").toDouble()), qCeil(t.value("h").toDouble())));
    }

    // The picture of the window once the web engine, which draws in its own time after the
    // load, has drawn the page: each of its texts shows some ink, and a page of no text its
    // background at the middle.
    QImage drawnPage(QWidget *window, QWebEngineView *view, const QJsonArray &texts, QRgb background)
    {
        QImage shot;
        auto drawn = [&] {
            shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (texts.isEmpty()) {
                const QPoint middle = view->mapTo(window, view->rect().center());
                return shot.valid(middle) && shot.pixel(middle) == background;
            }
            for (const QJsonValue &v : texts) {
                const QRect r = pageTextRect(window, view, v.toObject()) & shot.rect();
                bool inked = false;
                for (int y = r.top(); y <= r.bottom() && !inked; ++y)
                    for (int x = r.left(); x <= r.right() && !inked; ++x)
                        inked = shot.pixel(x, y) != shot.pixel(r.topLeft());
                if (!r.isEmpty() && !inked)
                    return false;
            }
            return true;
        };
        // Not drawn within the limit: read as it is, and its texts are told as unreadable.
        (void)QTest::qWaitFor(drawn, clienttest::kWalkEventLimitMs);
        return shot;
    }

    // The texts of the page as it is drawn: found through its document, read from the picture.
    int measurePage(QWidget *window, QWebEngineView *view, const QJsonArray &texts, const QImage &shot)
    {
        for (const QJsonValue &v : texts) {
            const QJsonObject t = v.toObject();
            const QString text = t.value("text").toString();
            const QString lang = m_walk.measure->languageFault(text);
            if (!lang.isEmpty())
                fault(QStringLiteral("page \"%1\": %2").arg(text.left(60), lang));
            if (t.value("cut").toBool())
                fault(QStringLiteral("page \"%1\": cut").arg(text.left(60)));
            const QRect r = pageTextRect(window, view, t);
            const double styled = clienttest::contrastRatio(cssColour(t.value("color").toString()),
                                                            cssColour(t.value("background").toString()));
            const double drawn = clienttest::drawnTextContrast(shot, r.adjusted(-2, -2, 2, 2));
            if (qMin(styled, drawn) < 4.5)
                fault(QStringLiteral("page \"%1\": contrast %2:1 drawn, %3:1 styled (needs 4.5:1)")
                          .arg(text.left(60)).arg(drawn, 0, 'f', 1).arg(styled, 0, 'f', 1));
        }
        return texts.size();
    }

    // The markers of the map shown: each text a name of the data, fitting its box and standing
    // out from it.
    void measureMarkers(QWidget *window, CEMapView *view, const QImage &shot)
    {
        if (!view->currentScene())
            return;
        int read = 0;
        for (QGraphicsWidget *g : qAsConst(view->currentScene()->items())) {
            auto *label = qobject_cast<CMapLabelItem *>(g);
            if (!label || !label->isVisible())
                continue;
            const QRect inView = view->mapFromScene(label->mapToScene(QRectF(label->textRect()))).boundingRect();
            const QRect seen = inView & view->viewport()->rect();
            if (seen.width() < inView.width() || seen.height() < inView.height())
                continue; // scrolled out of sight
            // Under the overview the operator shows over the map's corner, read once scrolled to.
            CThumbnail *overview = view->thumbnail();
            if (overview && overview->isVisible()
                && QRect(overview->mapTo(window, QPoint()), overview->size())
                       .intersects(QRect(view->viewport()->mapTo(window, inView.topLeft()), inView.size())))
                continue;
            ++read;
            const QString lang = m_walk.measure->languageFault(label->text());
            if (!lang.isEmpty())
                fault(QStringLiteral("marker \"%1\": %2").arg(label->text(), lang));
            const int need = QFontMetrics(label->font()).horizontalAdvance(label->text());
            if (need > label->textRect().width() + 1)
                fault(QStringLiteral("marker \"%1\": cut, %2 px wide in %3").arg(label->text()).arg(need).arg(label->textRect().width()));
            const QRect r(view->viewport()->mapTo(window, inView.topLeft()), inView.size());
            const double ratio = clienttest::drawnTextContrast(shot, r);
            if (ratio < 4.5)
                fault(QStringLiteral("marker \"%1\": contrast %2:1 (needs 4.5:1)").arg(label->text()).arg(ratio, 0, 'f', 1));
        }
        if (read == 0)
            fault(QStringLiteral("no marker of the map was read"));
    }

    // The picture e-map dialog of the demo data with a map shown.
    CEMapDlg *mapDialog(const QString &map)
    {
        auto *dlg = new CEMapDlg;
        m_owned << dlg;
        if (!QTest::qWaitFor([&] { return dlg->treeModel()->rowCount() > 0; }, clienttest::kWalkEventLimitMs))
            fault(QStringLiteral("the map tree stayed empty"));
        dlg->showWndCheck()->setChecked(true);
        dlg->wndCountSpin()->setValue(2);
        dlg->resize(1100, 700);
        shown(dlg);
        dlg->mapView()->showMap(map);
        if (!QTest::qWaitFor([&] { return !dlg->mapView()->currentScene()->picture().isNull(); }, clienttest::kWalkEventLimitMs))
            fault(QStringLiteral("the map picture did not come"));
        return dlg;
    }

    // The server's map sources named as long as operators name them, in both languages; their
    // own names come back when the returned function runs.
    QStringList m_longMapNames;
    std::function<void()> giveLongMapNames()
    {
        const QByteArray before = CorsettControl::document(P_CLIENT_DOC_EMAP);
        const QList<QPair<QByteArray, QString>> given{
            {"M1", QString::fromUtf8("总部大楼 一层至三层 调度中心和监控室 平面图")},
            {"M2", QStringLiteral("Northern depot yard, washing bay, fuel pumps and gate")},
            {"M3", QString::fromUtf8("正门 访客停车场 道闸和保安亭")},
        };
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        QByteArray text = before;
        for (const auto &g : given) {
            const QRegularExpression name(QStringLiteral("(<IMG id=\"%1\" name=\")[^\"]*\"").arg(QString::fromLatin1(g.first)));
            const QRegularExpressionMatch m = name.match(QString::fromLatin1(text));
            if (!m.hasMatch()) {
                fault(QStringLiteral("map %1 is missing from the demo").arg(QString::fromLatin1(g.first)));
                continue;
            }
            text.replace(m.capturedStart(), m.capturedLength(), m.captured(1).toLatin1() + gb->fromUnicode(g.second) + '"');
            if (m_walk.measure)
                m_walk.measure->allowData(g.second);
            m_longMapNames << g.second;
        }
        if (P_Client_SetServerDocument(P_CLIENT_DOC_EMAP, text.constData(), 0) < 0)
            fault(QStringLiteral("the long map names were not stored"));
        CClient::instance()->loadEmapDocument();
        return [this, before] {
            m_longMapNames.clear();
            P_Client_SetServerDocument(P_CLIENT_DOC_EMAP, before.constData(), 0);
            CClient::instance()->loadEmapDocument();
        };
    }

    // Grid windows playing the channels given, one per window.
    CVideoWnd *playingGrid(int windows, const QStringList &channels, int stream)
    {
        auto *grid = new CVideoWnd(3);
        grid->Init(0, 16, true);
        grid->SetShowWndNum(windows, 0);
        grid->resize(960, 720);
        shown(grid);
        for (int i = 0; i < windows; ++i)
            CClient::instance()->onOpenVideo(grid->GetWndHandle(i), channels.at(i % channels.size()), stream, 1, QString());
        return grid;
    }

    // Opens the screen; returns the window to read and the picture of it the operator sees.
    QWidget *open(const QString &screen, QImage *shot)
    {
        if (screen == "emap-web" || screen == "emap-not-installed") {
            const QString page = CEMap::pagePath();
            QFile::remove(page);
            if (screen == "emap-web") {
                QDir().mkpath(QFileInfo(page).path());
                QFile f(page);
                if (!f.open(QIODevice::WriteOnly) || f.write(kMapPage) < 0)
                    fault(QStringLiteral("the map page was not written"));
            }
            auto *map = new CEMap;
            m_owned << map;
            QSignalSpy loaded(map->view(), &QWebEngineView::loadFinished);
            map->resize(1132, 768);
            map->showMap();
            shown(map);
            if (!loaded.wait(clienttest::kWalkEventLimitMs))
                fault(QStringLiteral("the page did not load"));
            QFile::remove(page);
            const QJsonArray texts = pageTexts(map->view());
            *shot = drawnPage(map, map->view(), texts, qRgb(0xe4, 0xe2, 0xd6));
            if (measurePage(map, map->view(), texts, *shot) == 0 && screen == "emap-not-installed")
                fault(QStringLiteral("no text of the page was read"));
            return map;
        }
        if (screen == "picture-map") {
            CEMapDlg *dlg = mapDialog(QStringLiteral("M1"));
            QStringList listed;
            for (int row = 0; row < dlg->treeModel()->rowCount(); ++row)
                listed << dlg->treeModel()->index(row, 0).data().toString();
            for (const QString &name : qAsConst(m_longMapNames))
                if (!listed.contains(name) && name != m_longMapNames.last()) // M3 lies inside M1
                    fault(QStringLiteral("the map tree does not list \"%1\": %2").arg(name, listed.join(", ")));
            CEMapView *view = dlg->mapView();
            view->switchMapScene(QStringLiteral("M1"), QPointF(0, 0));
            view->thumbnail()->showHide(true);
            // One marker blinks as under an alarm.
            if (auto *alarm = qobject_cast<CMapLabelItem *>(view->currentScene()->items().value("D1001A1"))) {
                alarm->start();
                QTimerEvent tick(alarm->blinkTimerId());
                QCoreApplication::sendEvent(alarm, &tick);
            } else {
                fault(QStringLiteral("the alarm marker is not on the map"));
            }
            QTest::qWait(100);
            *shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
            measureMarkers(dlg, view, *shot);
            return dlg;
        }
        if (screen == "emap-ptz-popup") {
            CEMapDlg *dlg = mapDialog(QStringLiteral("M2"));
            emit dlg->mapView()->itemDoubleClicked(QStringLiteral("CH00000000000051"));
            CEMapDisplay *ptz = dlg->devicePopup();
            if (!ptz || !ptz->isVisible()) {
                fault(QStringLiteral("the camera pop-up did not open"));
                return nullptr;
            }
            if (!QTest::qWaitFor([&] { return LiveFixture::framesFlowIn(ptz->videoHandle()); }, clienttest::kWalkEventLimitMs))
                fault(QStringLiteral("the camera's pictures did not come"));
            if (m_forms)
                return atFormSize(ptz, QSize(575, 315), screen, shot);
            QTest::qWait(300);
            *shot = ptz->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return ptz;
        }
        if (screen == "emap-cruise-dialog") {
            // The cruise editor behind the camera pop-up's settings button.
            m_forms = false;
            auto *ptz = static_cast<CEMapDisplay *>(open(QStringLiteral("emap-ptz-popup"), shot));
            m_forms = true;
            if (!ptz)
                return nullptr;
            m_readDialog = true;
            ptz->onCruiseConfig();
            m_readDialog = false;
            if (!m_dialogRead)
                fault(QStringLiteral("the cruise editor did not open"));
            return nullptr;
        }
        if (screen == "emap-alarm-popup") {
            CEMapDlg *dlg = mapDialog(QStringLiteral("M2"));
            // A camera of a long name on a vehicle of a long name.
            dlg->raiseAlarm(QStringLiteral("D1001C01"), 3, 1);
            CDisplay *alarm = dlg->alarmPopups().value(dlg->alarmPopups().firstKey());
            if (!alarm || !QTest::qWaitFor([&] { return alarm->isVisible(); }, clienttest::kWalkEventLimitMs)) {
                fault(QStringLiteral("the alarm pop-up did not open"));
                return nullptr;
            }
            if (!QTest::qWaitFor([&] { return LiveFixture::framesFlowIn(alarm->videoHandle()); }, clienttest::kWalkEventLimitMs))
                fault(QStringLiteral("the camera's pictures did not come"));
            return atFormSize(alarm, QSize(CDisplay::CellWidth, CDisplay::CellHeight), screen, shot);
        }
        if (screen == "emap-source-editor") {
            // A picture of a long file name in a folder of long names, with a long name and
            // description, as the operator fills it in.
            auto *editor = new CEditMapSources;
            m_owned << editor;
            auto *path = editor->findChild<QLineEdit *>(QStringLiteral("filepath"));
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("mapName"));
            auto *description = editor->findChild<QTextEdit *>(QStringLiteral("description"));
            if (!path || !name || !description) {
                fault(QStringLiteral("the editor has no path, name or description"));
                return nullptr;
            }
            path->setText(QStringLiteral("/home/operator/Pictures/Northern depot maps/"
                                         "Northern depot yard, washing bay and fuel pumps, ground floor plan 2026.png"));
            name->setText(QString::fromUtf8("北部车场 洗车区和加油站 一楼平面图"));
            description->setPlainText(QStringLiteral("Ground floor of the northern depot: the yard, the washing bay, "
                                                     "the fuel pumps and the gate, with the dome cameras over them."));
            for (const QString &text : {path->text(), name->text(), description->toPlainText()})
                m_walk.measure->allowData(text);
            shown(editor);
            return atFormSize(editor, QSize(472, 223), screen, shot);
        }
        if (screen == "fisheye") {
            CVideoWnd *grid = playingGrid(4, {QStringLiteral("D1003C03")}, 2);
            QList<QSubWidget *> surfaces;
            for (int i = 0; i < 4; ++i)
                if (QSubWidget *s = surfaceOf(grid->GetWndHandle(i)))
                    surfaces << s;
            for (QSubWidget *s : qAsConst(surfaces))
                if (!QTest::qWaitFor([s] { return s->renderThread() && s->renderThread()->hasRenderer() && s->fishType() == 2; }, clienttest::kWalkEventLimitMs))
                    fault(QStringLiteral("a fisheye window did not start its renderer"));
            // The tool strip of every window open, each on another shape.
            const int ids[4] = {-1, 3, 7, 4};
            for (int i = 0; i < surfaces.size(); ++i) {
                if (QToolButton *tool = surfaces[i]->findChild<QToolButton *>("VRTool"))
                    tool->click();
                CVRToolWidget *strip = surfaces[i]->findChild<CVRToolWidget *>();
                if (strip && i > 0 && strip->shapeGroup()->button(ids[i]))
                    strip->shapeGroup()->button(ids[i])->click();
            }
            QTest::qWait(600);
            // The pictures are drawn by OpenGL into windows of their own: read from the screen.
            *shot = grid->screen()->grabWindow(grid->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return grid;
        }
        if (screen == "grid-16") {
            CVideoWnd *grid = playingGrid(16, clienttest::gridChannels(), 2);
            if (!QTest::qWaitFor([&] { return drawingStreams() >= 16; }, clienttest::kWalkEventLimitMs))
                fault(QStringLiteral("the windows' pictures did not come"));
            QTest::qWait(100);
            *shot = grid->screen()->grabWindow(grid->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // Every window stands out as a cell: its frame differs from the picture beside it.
            for (int i = 0; i < 16; ++i) {
                const QRect r = grid->GetWndRect(grid->GetWndHandle(i));
                if (!clienttest::cellFrameShown(*shot, r))
                    fault(QStringLiteral("window %1 shows no frame").arg(i + 1));
            }
            return grid;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            if (r.kind != ModalRequest::Dialog || !m_readDialog)
                return int(QMessageBox::Ok);
            for (QDialog *d : clienttest::seamDialogs(r)) {
                // Read here, while the dialog lives.
                // The size it is shown with: whatever it does by itself after that (its layout's
                // requests, its exposure) is growth.
                d->show();
                const QSize settled = d->size();
                (void)QTest::qWaitForWindowExposed(d);
                QCoreApplication::sendPostedEvents();
                QTest::qWait(100);
                const QImage shot = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
                m_walk.readWindow(d, m_walk.screen);
                placeFaults(d, settled, m_walk.screen);
                measureTitleBars(d, shot);
                m_walk.faults += clienttest::iconButtonFaults(d, shot, m_walk.screen);
                m_dialogRead = true;
                d->hide();
            }
            return int(QDialog::Rejected);
        });
        // The demo's map pictures from a server of this test.
        QVERIFY(m_pictures.start([](const QByteArray &path, const QByteArray &) { return demoMapAnswer(path); }));
        QVERIFY(replaceInFile(clienttest::demoDir("/documents/emap.xml"), "http://127.0.0.1:8090/",
                              "http://127.0.0.1:" + QByteArray::number(m_pictures.port()) + "/"));
        m_walk.language.data = clienttest::DemoData::TestCopy;
        m_walk.language.close = [] { CClient::instance()->onCloseVideoAll(); };
        // As the main window's display box does in the program.
        m_walk.language.loggedIn = [] {
            CVideoWnd::SetLanguageFile(CInitLanguage::instance()->languageFile());
            CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
            return true;
        };
        QVERIFY(m_walk.loadTexts());
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        m_walk.language.end();
        m_pictures.stop();
    }

    void cleanup()
    {
        CClient::instance()->onCloseVideoAll();
        for (const QPointer<QWidget> &w : qAsConst(m_owned))
            delete w.data();
        m_owned.clear();
    }

    void everyScreenIsReadable_data()
    {
        const char *const screens[] = {
            "emap-web", "emap-not-installed", "picture-map", "emap-ptz-popup", "emap-cruise-dialog", "emap-alarm-popup", "emap-source-editor", "fisheye", "grid-16",
        };
        clienttest::addWalkRows(screens);
    }
    void everyScreenIsReadable()
    {
        QFETCH(QString, screen);
        QVERIFY(m_walk.start());
        // Long names of vehicles and cameras on every screen, and of the maps.
        const auto names = qScopeGuard([restore = m_walk.giveLongNames()] { restore(); });
        const auto mapNames = qScopeGuard([restore = giveLongMapNames()] { restore(); });
        QImage shot;
        m_dialogRead = false;
        // Maps are pictures, light by nature: the web map page (not our notice shown in its
        // place) and the picture map's map, also under its transparent controls.
        if (screen == "emap-web")
            m_walk.measure->allowPicture(QStringLiteral("map"));
        m_walk.measure->allowPicture(QStringLiteral("m_mapWidget"));
        m_walk.measure->allowPicture(QStringLiteral("ContralPanel"));
        QWidget *window = open(screen, &shot);
        if (window) {
            const QSize settled = window->size();
            m_walk.readWindow(window, screen);
            measureTitleBars(window, shot);
            m_walk.faults += clienttest::iconButtonFaults(window, shot, screen);
            placeFaults(window, settled, screen);
            const QString dump = qEnvironmentVariable("CLIENT_MEASURE_DUMP");
            if (!dump.isEmpty())
                shot.save(QStringLiteral("%1/x-%2.png").arg(dump, screen));
        }
        m_walk.stop();
        QVERIFY2(window || m_dialogRead, qPrintable(m_walk.report()));
        QVERIFY2(m_walk.faults.isEmpty(), qPrintable(m_walk.report()));
    }
};

QTEST_MAIN(TestXScreenWalk)
#include "tst_xscreenwalk.moc"
