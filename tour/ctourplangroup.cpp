#include "ctourplangroup.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <algorithm>

#include "cclient.h"
#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "doubleclickguard.h"
#include "modalseam.h"
#include "programend.h"
#include "skincolors.h"
#include "textroom.h"

namespace {

// Entry 2 of the tour-plan menu is the scheduled tour.
void checkTourEntry(bool checked)
{
    if (!CClient::isRunning())
        return;
    if (QAction *entry = CClient::instance()->tourPlanActions()->actions().value(2))
        entry->setChecked(checked);
}

QLabel *caption(QWidget *parent, const char *name, const char *key)
{
    auto *label = new QLabel(CInitLanguage::text(key), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The dialog's title: its close asks the dialog first.
class PlanDialogTitle : public CDialogTitle
{
public:
    explicit PlanDialogTitle(CTourPlanGroup *dialog)
        : CDialogTitle(dialog)
        , m_dialog(dialog)
    {
    }
    void onClose() override
    {
        if (m_dialog->settleEdits())
            CDialogTitle::onClose();
    }

private:
    CTourPlanGroup *m_dialog;
};

// The list of time windows: however small the dialog is made, it shows its header and two
// rows (with the sideways scroll bar that a narrow dialog gives it).
class TimePlanTable : public QTableView
{
public:
    using QTableView::QTableView;

    QSize minimumSizeHint() const override
    {
        QSize hint = QTableView::minimumSizeHint();
        const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
        const int rows = 2 * verticalHeader()->defaultSectionSize();
        const int bar = horizontalScrollBar()->sizeHint().height();
        hint.setHeight(qMax(hint.height(), header + rows + bar + 2 * frameWidth()));
        return hint;
    }

protected:
    // Each column at least as wide as its header's text and its cells' texts need in the skin's
    // font (the times and the playing state at 120 or 144 DPI). Columns only grow, so a row
    // added or changed is measured alone: a rebuild measures each cell once.
    void showEvent(QShowEvent *event) override
    {
        QTableView::showEvent(event);
        if (model())
            fitColumns(0, model()->rowCount() - 1);
    }
    void rowsInserted(const QModelIndex &parent, int start, int end) override
    {
        QTableView::rowsInserted(parent, start, end);
        if (isVisible())
            fitColumns(start, end);
    }
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) override
    {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        if (isVisible() && topLeft.isValid())
            fitColumns(topLeft.row(), bottomRight.row());
    }

private:
    void fitColumns(int first, int last)
    {
        QHeaderView *header = horizontalHeader();
        const int grid = showGrid() ? 1 : 0;
        for (int c = 0; c + 1 < header->count(); ++c) {
            int width = std::max(columnWidth(c), header->sectionSizeHint(c));
            for (int r = first; r <= last; ++r)
                width = std::max(width, sizeHintForIndex(model()->index(r, c)).width() + grid);
            setColumnWidth(c, width);
        }
    }
};

} // namespace

CTourPlanGroup::CTourPlanGroup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TourPlanGroup"));
    // The form's 621 x 416, grown with the letters (120 or 144 DPI) as the list's columns are.
    resize(fontScaledSize(this, QSize(621, 416)));
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    m_monitor.setBoxParent(this);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QVBoxLayout;
    top->setObjectName(QStringLiteral("verticalLayout"));
    m_title = new PlanDialogTitle(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFrameShape(QFrame::StyledPanel);
    m_title->setFrameShadow(QFrame::Raised);
    m_title->setTitle(CInitLanguage::text("Title.TourPlan"));
    m_title->setFixedHeight(25);
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    top->addWidget(m_title);
    outer->addLayout(top);

    // Everything under the title keeps the style's distance from the window's sides and bottom.
    auto *body = new QVBoxLayout;
    body->setObjectName(QStringLiteral("bodyLayout"));
    body->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                             style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                             style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    body->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    QLabel *planLabel = caption(this, "label", "TourPlanGroup.PlanName");
    grid->addWidget(planLabel, 1, 0);
    m_tourPlan = new QComboBox(this);
    m_tourPlan->setObjectName(QStringLiteral("tourPlan"));
    m_tourPlan->setMaximumWidth(400);
    grid->addWidget(m_tourPlan, 1, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    grid->addWidget(caption(this, "label_2", "TourPlanGroup.StartTime"), 4, 0);
    m_startTime = new QTimeEdit(this);
    m_startTime->setObjectName(QStringLiteral("startTime"));
    // Hours and minutes on a 24-hour clock under every locale, as the table lists them.
    m_startTime->setDisplayFormat(QStringLiteral("hh:mm"));
    grid->addWidget(m_startTime, 4, 1);
    grid->addWidget(caption(this, "label_3", "TourPlanGroup.EndTime"), 5, 0);
    m_endTime = new QTimeEdit(this);
    m_endTime->setObjectName(QStringLiteral("endTime"));
    m_endTime->setDisplayFormat(QStringLiteral("hh:mm"));
    grid->addWidget(m_endTime, 5, 1);
    m_addTimeTask = new QPushButton(CInitLanguage::text("TourPlanGroup.Add"), this);
    m_addTimeTask->setObjectName(QStringLiteral("addTimeTask"));
    m_addTimeTask->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    grid->addWidget(m_addTimeTask, 5, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    QLabel *listLabel = caption(this, "label_4", "TourPlanGroup.ScheduledTourList");
    listLabel->setMaximumHeight(22);
    grid->addWidget(listLabel, 7, 0);
    body->addLayout(grid);

    m_timePlanList = new TimePlanTable(this);
    m_timePlanList->setObjectName(QStringLiteral("timePlanList"));
    m_timePlanList->setModel(m_monitor.model());
    m_timePlanList->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    m_timePlanList->horizontalHeader()->setStretchLastSection(true);
    m_timePlanList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(m_timePlanList);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveAll = new QPushButton(CInitLanguage::text("TourPlanGroup.Save"), this);
    m_saveAll->setObjectName(QStringLiteral("saveAll"));
    bottom->addWidget(m_saveAll);
    body->addLayout(bottom);
    outer->addLayout(body);

    connect(m_addTimeTask, &QPushButton::clicked, this, &CTourPlanGroup::addTimeTask);
    // An Add sets the editors back to midnight: a double-click adds the window once.
    DoubleClickGuard::install(m_addTimeTask);
    connect(m_timePlanList, &QTableView::clicked, this, &CTourPlanGroup::onTimePlanListClick);
    // A double-click on Delete deletes the window under its first press only.
    DoubleClickGuard::install(m_timePlanList, [](const QModelIndex &at) { return at.column() == 3; });
    connect(m_saveAll, &QPushButton::clicked, this, &CTourPlanGroup::saveAll);
    // The plans followed the scheme's tasks (the table follows by itself): so do the names.
    connect(&m_monitor, &CTourPlanMonitor::plansChanged, this, &CTourPlanGroup::fillPlanNames);
    m_savedWindows = savedWindows();
}

void CTourPlanGroup::fitPlanNames()
{
    // 400 px at 96 DPI, more where a name needs it (a task's name may be 63 letters long, and
    // larger letters draw it wider): the name shows whole.
    m_tourPlan->ensurePolished();
    QStyleOptionComboBox o;
    o.initFrom(m_tourPlan);
    o.frame = m_tourPlan->hasFrame();
    const int field =
        m_tourPlan->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, m_tourPlan).width();
    const QFontMetrics fm = m_tourPlan->fontMetrics();
    int widest = 0;
    for (int i = 0; i < m_tourPlan->count(); ++i)
        widest = qMax(widest, qMax(fm.horizontalAdvance(m_tourPlan->itemText(i)),
                                   fm.boundingRect(m_tourPlan->itemText(i)).width()));
    const int need = widest + 4 + (o.rect.width() - field);
    m_tourPlan->setMaximumWidth(qMax(need, 400));
    m_tourPlan->setMinimumWidth(need);
}

void CTourPlanGroup::showEvent(QShowEvent *event)
{
    // Measured in the skin's font, before the window is drawn: it opens at the size it keeps.
    fitPlanNames();
    settleLayouts(this);
    QWidget::showEvent(event);
}

CTourPlanGroup::~CTourPlanGroup()
{
    if (m_monitor.runState() != Stopped)
        changeTourPlanState(Stopped);
    // The table goes before the monitor's model: a view that outlives its model starts a layout
    // timer, and at the very end of the program (a registry made again while the main window was
    // destroyed) no event loop is left to take it.
    delete m_timePlanList;
    m_timePlanList = nullptr;
}

int CTourPlanGroup::readState()
{
    return CTourPlanMonitor::readState();
}

void CTourPlanGroup::updateTaskNames()
{
    m_timePlanList->setModel(m_monitor.reloadPlans());
    m_savedWindows = savedWindows();
    fillPlanNames();
}

void CTourPlanGroup::fillPlanNames()
{
    // The task chosen stays chosen, by its id: the scheme may have renamed it.
    const QVariant chosenId = m_tourPlan->currentData();
    const QString chosen = m_tourPlan->currentText();
    m_tourPlan->clear();
    for (const TourPlan &plan : m_monitor.plans())
        m_tourPlan->addItem(plan.name, plan.taskId);
    const int byId = chosenId.isValid() && chosenId.toInt() >= 0 ? m_tourPlan->findData(chosenId) : -1;
    m_tourPlan->setCurrentIndex(qMax(0, byId >= 0 ? byId : m_tourPlan->findText(chosen)));
    fitPlanNames();
}

void CTourPlanGroup::changeTourPlanState(int state)
{
    switch (state) {
    case Stopped:
        m_monitor.stopMonitor();
        checkTourEntry(false);
        break;
    case Running:
        updateTaskNames();
        m_monitor.startMonitor();
        checkTourEntry(true);
        break;
    case Paused:
        if (m_monitor.runState() == Running)
            m_monitor.setRunState(Paused);
        break;
    case Resume:
        if (m_monitor.runState() == Paused)
            m_monitor.setRunState(Running);
        break;
    default:
        break;
    }
}

void CTourPlanGroup::restoreState()
{
    const int state = readState();
    if (state != NotSaved)
        changeTourPlanState(state);
}

void CTourPlanGroup::addTimeTask()
{
    const QString format = QStringLiteral("hh:mm");
    const int taskId = m_tourPlan->currentIndex() >= 0 ? m_tourPlan->currentData().toInt() : -1;
    m_timePlanList->setModel(m_monitor.addPlanTime(taskId, m_tourPlan->currentText(),
                                                   m_startTime->time().toString(format),
                                                   m_endTime->time().toString(format), TourTime::Added));
    m_startTime->setTime(QTime(0, 0));
    m_endTime->setTime(QTime(0, 0));
}

void CTourPlanGroup::onTimePlanListClick(const QModelIndex &index)
{
    if (index.column() != 3)
        return;
    // The window the row shows now: while the question stands the schedule's walk may list the
    // windows again, another one in this row.
    const quint64 key = index.sibling(index.row(), 0).data(CTourPlanMonitor::WindowKeyRole).toULongLong();
    const int answer = ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text("Title.DeleteTimingTask"),
                                             CInitLanguage::text("Tip.Really delete?"), QMessageBox::Yes | QMessageBox::No, this,
                                             QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return;
    m_timePlanList->setModel(m_monitor.removePlanWindow(key));
}

bool CTourPlanGroup::saveAll()
{
    const int result = m_monitor.savePlans();
    if (result == CTourPlanMonitor::WriteFailed) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.SaveConfig"), CInitLanguage::text("Tip.Save failed!"),
                              QMessageBox::Ok, this);
        return false;
    }
    if (result < 0)
        return false;
    m_savedWindows = savedWindows();
    ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text("Title.SaveConfig"),
                          CInitLanguage::text("Tip.Successfully saved the configuration"), QMessageBox::Ok, this);
    return true;
}

QSet<quint64> CTourPlanGroup::savedWindows() const
{
    QSet<quint64> saved;
    for (const TourPlan &plan : m_monitor.plans())
        for (const TourTime &window : plan.windows)
            if (window.state == TourTime::Saved)
                saved.insert(window.key);
    return saved;
}

bool CTourPlanGroup::hasUnsavedEdits() const
{
    // By window, not by counts: the schedule drops the plan of a task gone from the scheme, and
    // with it windows deleted before, while the operator deletes another.
    for (const TourPlan &plan : m_monitor.plans())
        for (const TourTime &window : plan.windows)
            if (window.state == TourTime::Added || (window.state == TourTime::Deleted && m_savedWindows.contains(window.key)))
                return true;
    return false;
}

bool CTourPlanGroup::settleEdits()
{
    if (!hasUnsavedEdits())
        return true;
    const int answer = ModalSeam::messageBox(
        QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.The scheduled tours have changes that are not saved. Save them?")),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    if (answer == QMessageBox::Save)
        return saveAll();
    if (answer == QMessageBox::Discard) {
        // The plans as the file holds them: windows added go, windows deleted come back.
        updateTaskNames();
        return true;
    }
    return false;
}

bool CTourPlanGroup::settleEditsBeforeQuit()
{
    if (!hasUnsavedEdits())
        return true;
    if (isHidden())
        show();
    raise();
    return settleEdits();
}

void CTourPlanGroup::closeEvent(QCloseEvent *event)
{
    // The program's end closes every window: the quit settled the edits before.
    if (!ProgramEnd::closing() && !settleEdits()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
