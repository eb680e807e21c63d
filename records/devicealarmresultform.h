/*
 * Creates, in setupUi, a vertical layout on the given frame holding the "top" frame and a
 * borderless table view below it. Inside "top" a grid pairs four caption labels with four value
 * labels, one pair per row, and a nested grid in row 4 carries five buttons. Each widget's object
 * name matches its member name. The widgets and layouts are parented to the form or to "top", so
 * they go with the form; this class holds only pointers to them.
 */
#pragma once
// The form "DeviceAlarmResult": a frame "top" with the query labels and page buttons over the
// result table.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ui {

// Every pointer stays null until setupUi has run on a form.
class DeviceAlarmResult
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *top = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *m_lbChannel = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *m_lbTime = nullptr;
    QLabel *label = nullptr;
    QLabel *m_lbAlarmType = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *m_lbRecordSource = nullptr;
    QToolButton *m_btnSelAll = nullptr;
    QToolButton *m_btnDownLoad = nullptr;
    QToolButton *m_btnPlayAll = nullptr;
    QToolButton *m_btnPagePre = nullptr;
    QToolButton *m_btnPageNxt = nullptr;
    QTableView *m_searchResultTable = nullptr;

    void setupUi(QFrame *form)
    {
        form->setObjectName(QStringLiteral("DeviceAlarmResult"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setSpacing(1);
        verticalLayout->setContentsMargins(2, 0, 2, 0);
        top = new QFrame(form);
        top->setObjectName(QStringLiteral("top"));
        auto *grid = new QGridLayout(top);
        grid->setSpacing(6);
        grid->setContentsMargins(3, 3, 3, 3);
        // The lambda captures the pointer just assigned above, so it must be made after "top"
        // exists; every label belongs to "top".
        auto makeLabel = [top = top](const char *name) {
            auto *l = new QLabel(top);
            l->setObjectName(QString::fromLatin1(name));
            return l;
        };
        label_2 = makeLabel("label_2");
        label_2->setMargin(3);
        m_lbChannel = makeLabel("m_lbChannel");
        // 18 high; as wide as the panel leaves it (a 300 px minimum beside its caption would widen
        // the 300 px panel that holds it).
        m_lbChannel->setMinimumSize(0, 18);
        label_3 = makeLabel("label_3");
        label_3->setMargin(3);
        m_lbTime = makeLabel("m_lbTime");
        label = makeLabel("label");
        label->setMargin(3);
        m_lbAlarmType = makeLabel("m_lbAlarmType");
        m_lbAlarmType->setMinimumSize(0, 18);
        // The alarm type and record source values are held to at most 300 by 18.
        m_lbAlarmType->setMaximumSize(300, 18);
        label_4 = makeLabel("label_4");
        label_4->setMargin(3);
        m_lbRecordSource = makeLabel("m_lbRecordSource");
        m_lbRecordSource->setMinimumSize(0, 18);
        m_lbRecordSource->setMaximumSize(300, 18);
        grid->addWidget(label_2, 0, 0);
        grid->addWidget(m_lbChannel, 0, 1);
        grid->addWidget(label_3, 1, 0);
        // Time, alarm type and record source span columns 1 and 2; the channel value keeps column
        // 1 only.
        grid->addWidget(m_lbTime, 1, 1, 1, 2);
        grid->addWidget(label, 2, 0);
        grid->addWidget(m_lbAlarmType, 2, 1, 1, 2);
        grid->addWidget(label_4, 3, 0);
        grid->addWidget(m_lbRecordSource, 3, 1, 1, 2);
        auto *buttons = new QGridLayout;
        // The expanding spacer in column 0 pushes the buttons right: select all and download in
        // row 0, play all, previous and next in row 1.
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
        auto makeButton = [top = top](const char *name) {
            auto *b = new QToolButton(top);
            b->setObjectName(QString::fromLatin1(name));
            b->setMinimumSize(70, 24);
            return b;
        };
        m_btnSelAll = makeButton("m_btnSelAll");
        m_btnDownLoad = makeButton("m_btnDownLoad");
        m_btnPlayAll = makeButton("m_btnPlayAll");
        m_btnPagePre = makeButton("m_btnPagePre");
        m_btnPageNxt = makeButton("m_btnPageNxt");
        buttons->addWidget(m_btnSelAll, 0, 2);
        buttons->addWidget(m_btnDownLoad, 0, 3);
        buttons->addWidget(m_btnPlayAll, 1, 1);
        buttons->addWidget(m_btnPagePre, 1, 2);
        buttons->addWidget(m_btnPageNxt, 1, 3);
        // The button grid takes row 4 across all three columns.
        grid->addLayout(buttons, 4, 0, 1, 3);
        verticalLayout->addWidget(top);
        m_searchResultTable = new QTableView(form);
        m_searchResultTable->setObjectName(QStringLiteral("m_searchResultTable"));
        m_searchResultTable->setStyleSheet(QStringLiteral("border-style:none;"));
        verticalLayout->addWidget(m_searchResultTable);
    }
};

} // namespace Ui
