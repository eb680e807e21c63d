// The local configuration page's message box under the shipped skin, as the program shows it:
// its button texts stand out from their buttons. The screenshot script keeps its picture.
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <memory>

#include "cclient.h"
#include "ccontralpanel.h"
#include "cmodifypwdlg.h"
#include "ctoolpanel.h"
#include "textfit.h"
#include "cinitlanguage.h"
#include "clocalconfigpanel.h"
#include "modalseam.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

namespace {

// The largest difference in grey level between a pixel inside the widget's border and the most
// common colour there, its background: a text drawn in about that colour gives a small one.
int textContrast(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return clienttest::textContrast(image, image.rect().adjusted(4, 4, -4, -4));
}

// The lines a word-wrapped label shows its text in, at its width and in its font.
QStringList wrappedLines(const QLabel *label)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace

class TestLocalConfigShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer({}); // the real box
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase()
    {
        CClient::release();
        CInitLanguage::release();
    }

    void messageBoxIsReadable()
    {
        CLocalConfigPanel page;
        page.resize(1100, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // No recording length: Apply refuses with a box and writes nothing.
        page.m_leRecordLength->clear();

        QString text;
        QWidget *parent = &page;
        QMap<QString, int> contrast;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QMessageBox *box = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && qobject_cast<QMessageBox *>(w))
                    box = static_cast<QMessageBox *>(w);
            if (!box)
                return;
            poll.stop();
            (void)QTest::qWaitForWindowExposed(box);
            text = box->text();
            parent = box->parentWidget();
            for (QAbstractButton *b : box->buttons())
                contrast.insert(b->text(), textContrast(b));
            box->grab().save(clienttest::screenshotDir() + "/local-config-box.png");
            box->button(QMessageBox::Cancel)->click();
        });
        poll.start();
        page.m_btnApply->click();

        CInitLanguage *lang = CInitLanguage::instance();
        QCOMPARE(text, lang->translate("Tip.Record size must be greater than 1 minute,save failed"));
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("1"));
        QCOMPARE(contrast.size(), 2);
        for (auto it = contrast.cbegin(); it != contrast.cend(); ++it)
            QVERIFY2(it.value() > 100, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
        // Not the page: its white style sheet would reach the box's buttons.
        QVERIFY(parent == nullptr);
    }

    // The control panel, the local configuration page and the password dialog under the shipped
    // skin in each language: every text shown is whole, in the screen's language, and stands out
    // from what is drawn behind it.
    void screensShowWholeTexts_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("language");
        for (const char *screen : {"control-panel", "local-config", "password-dialog"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 English").arg(screen))) << screen << "English";
            QTest::newRow(qPrintable(QStringLiteral("%1 Chinese").arg(screen))) << screen << QString::fromUtf8("简体中文");
        }
    }
    void screensShowWholeTexts()
    {
        QFETCH(QString, screen);
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        const auto back = qScopeGuard([] {
            CInitLanguage::release();
            CInitLanguage::instance()->init(clienttest::appDir());
        });
        CInitLanguage *lang = CInitLanguage::instance();
        std::unique_ptr<QWidget> w;
        if (screen == "control-panel") {
            w.reset(new CContralPanel);
            w->resize(1100, 700);
        } else if (screen == "local-config") {
            w.reset(new CLocalConfigPanel);
            w->resize(1100, 700);
        } else {
            // in the size the local configuration page gives it
            QSize given;
            ModalSeam::setAnswerer([&given](const ModalRequest &r) {
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (qobject_cast<CModifyPWDlg *>(t) && r.kind == ModalRequest::Dialog)
                        given = t->maximumSize();
                return int(QDialog::Rejected);
            });
            {
                CLocalConfigPanel page;
                page.m_btnModifyPW->click();
            }
            ModalSeam::setAnswerer({});
            QVERIFY(given.width() >= 240 && given.height() >= 144);
            w.reset(new CModifyPWDlg);
            w->setFixedSize(given);
            QCOMPARE(w->windowTitle(), lang->translate("Top.Client") + "-" + lang->translate("Tool.Modify Password"));
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(50);
        const QImage shot = w->grab().toImage();
        QStringList texts;
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisibleTo(w.get()))
                continue;
            QString text;
            if (auto *l = qobject_cast<QLabel *>(c))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(c))
                text = b->text();
            if (text.isEmpty())
                continue;
            texts << text;
            const QString fit = clienttest::widgetFit(c);
            QVERIFY2(fit.isEmpty(), qPrintable(fit));
            if (language == "English")
                QVERIFY2(!clienttest::hasChinese(text), qPrintable(text));
            // Inside a button's border; a disabled text may be dimmed.
            const int inset = qobject_cast<QAbstractButton *>(c) ? 2 : 0;
            const QRect area = QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()).adjusted(inset, inset, -inset, -inset);
            const double ratio = clienttest::textContrastRatio(shot, area);
            QVERIFY2(ratio >= (c->isEnabled() ? 4.5 : 3.0), qPrintable(QStringLiteral("%1: %2").arg(text).arg(ratio)));
        }
        QVERIFY(texts.size() >= 3);
        // The control panel's tip lines lie below their icons, and the folder buttons show "...".
        for (CToolPanelItem *item : w->findChildren<CToolPanelItem *>()) {
            const QRect icon(QPoint(0, 0), item->iconSize());
            const QRect iconArea = icon.translated(item->rect().center() - icon.center());
            for (QLabel *l : item->findChildren<QLabel *>())
                QVERIFY2(!l->geometry().intersects(iconArea), qPrintable(l->text()));
        }
        // A wrapped tip or title shares its words out over its lines: the last line holds more
        // than a lone character or word.
        for (CToolPanelItem *item : w->findChildren<CToolPanelItem *>())
            for (QLabel *l : item->findChildren<QLabel *>()) {
                const QStringList lines = wrappedLines(l);
                if (lines.size() > 1)
                    QVERIFY2(lines.last().trimmed().size() * 3 >= lines.first().trimmed().size(),
                             qPrintable(lines.join(" | ")));
            }
        for (const char *name : {"m_btnPicturePreview", "m_btnHandlePreview"})
            if (auto *b = w->findChild<QToolButton *>(name))
                QCOMPARE(b->text(), QStringLiteral("..."));
    }

    // On a wide screen the version values stay beside their labels.
    void versionValuesBesideTheirLabels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void versionValuesBesideTheirLabels()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        const auto back = qScopeGuard([] {
            CInitLanguage::release();
            CInitLanguage::instance()->init(clienttest::appDir());
        });
        CLocalConfigPanel page;
        page.resize(1920, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        int labels = 0;
        for (QLabel *l : {page.m_lbVersion, page.m_lbApp, page.m_lbSDk})
            labels = qMax(labels, l->x() + l->sizeHint().width());
        for (QLabel *value : {page.m_lbAppViersion, page.m_lbSDkVersion}) {
            QVERIFY2(clienttest::labelFit(value).isEmpty(), qPrintable(clienttest::labelFit(value)));
            const int gap = value->x() + value->contentsRect().left() - labels;
            QVERIFY2(gap >= 0 && gap <= 2 * page.versionGrid->horizontalSpacing(),
                     qPrintable(QStringLiteral("%1 starts %2 px after the labels").arg(value->text()).arg(gap)));
        }
    }
};

QTEST_MAIN(TestLocalConfigShot)
#include "tst_localconfigshot.moc"
