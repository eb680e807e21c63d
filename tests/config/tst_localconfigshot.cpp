// The local configuration page's message box under the shipped skin, as the program shows it:
// its button texts stand out from their buttons. The screenshot script keeps its picture.
#include <QtTest>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "cclient.h"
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
            QTest::qWaitForWindowExposed(box);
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
};

QTEST_MAIN(TestLocalConfigShot)
#include "tst_localconfigshot.moc"
