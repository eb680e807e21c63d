#include "ctourtasklist.h"

#include "documentupload.h"

#include <QRegExp>
#include <QSet>
#include <QTextCodec>
#include <algorithm>
#include <tinyxml2.h>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "skincolors.h"
#include "tourlog.h"
#include "xmlmerge.h"
#include "xmlmonitorscheme.h"

namespace {

const char *const kEditedRow = "editedRow";

// The windows a lowered count hid, with their channels: kept in the copy until it is saved, then
// gone with the server's.
void dropWindowsPastCount(MonitorTask *task)
{
    if (!task)
        return;
    for (int i = task->WindowSlots(); i < MonitorTask::MaxWindows; ++i) {
        if (task->Window(i)) {
            task->ResizeWindows(task->WindowCount());
            return;
        }
    }
}

// A task's fields in the scheme's printed form (whatever its id): two equal prints hold the
// same task.
QByteArray printedTask(const MonitorTask *task)
{
    XMLMonitorScheme one;
    one.PushTask(task->Clone());
    return one.Print();
}

// The one task of a printed task (printedTask), held by the scheme given; null when unread.
MonitorTask *taskOfPrint(const QByteArray &text, XMLMonitorScheme &holder)
{
    return !text.isEmpty() && holder.Parse(text.constData()) == 0 && holder.TaskCount() == 1 ? holder.TaskAt(0) : nullptr;
}

// Ids are the keys the saves find tasks by: a task whose id an earlier task of the text holds
// already takes a new one, so that its edits are not saved over that other task. The same text
// gives the same ids, at each read.
void giveOwnIds(XMLMonitorScheme *scheme)
{
    QSet<int> ids;
    for (int i = 0; i < scheme->TaskCount(); ++i) {
        MonitorTask *task = scheme->TaskAt(i);
        if (ids.contains(task->Id()))
            task->SetId(scheme->NextTaskId());
        ids.insert(task->Id());
    }
}

// A window's channels in their order, one of an id met again told apart by its place among
// those of that id.
QList<QPair<QByteArray, int>> channelOrder(const MonitorWindow *window)
{
    QList<QPair<QByteArray, int>> order;
    QHash<QByteArray, int> seen;
    for (int c = 0; c < window->ChannelCount(); ++c) {
        const QByteArray id(window->Channel(c)->id);
        order << qMakePair(id, seen[id]++);
    }
    return order;
}

const MonitorWindow *windowNumbered(const MonitorTask *task, int number)
{
    for (int i = 0; task && i < task->WindowSlots(); ++i)
        if (task->Window(i) && task->Window(i)->Number() == number)
            return task->Window(i);
    return nullptr;
}

// The channels of one order that another order holds too, in the first one's order.
QList<QPair<QByteArray, int>> sharedOrder(const QList<QPair<QByteArray, int>> &order,
                                          const QList<QPair<QByteArray, int>> &other)
{
    QList<QPair<QByteArray, int>> shared;
    for (const auto &key : order)
        if (other.contains(key))
            shared << key;
    return shared;
}

// Whether two windows hold the channels they share in another order.
bool otherOrder(const MonitorWindow *a, const MonitorWindow *b)
{
    const auto aOrder = channelOrder(a), bOrder = channelOrder(b);
    return sharedOrder(aOrder, bOrder) != sharedOrder(bOrder, aOrder);
}

// The windows (by number) that both sides put in another order since the read, each in an
// order of its own: one value both changed.
QList<int> windowsBothReordered(const MonitorTask *read, const MonitorTask *mine, const MonitorTask *theirs)
{
    QList<int> numbers;
    for (int i = 0; mine && i < mine->WindowSlots(); ++i) {
        const MonitorWindow *here = mine->Window(i);
        const MonitorWindow *was = here ? windowNumbered(read, here->Number()) : nullptr;
        const MonitorWindow *there = here ? windowNumbered(theirs, here->Number()) : nullptr;
        if (was && there && otherOrder(was, here) && otherOrder(was, there) && otherOrder(here, there))
            numbers << here->Number();
    }
    return numbers;
}

// A window the merge kept above the task's count (one side lowered the count while the other
// changed that window, and the answer kept the change) would stay on the server where no read
// shows it: the count goes with the window, that of the side whose count holds it. Windows above
// both sides' counts (another writer's, kept as read) are left as they are.
std::string countHoldingKeptWindows(const std::string &text, int mineCount, int theirsCount)
{
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.c_str()) != tinyxml2::XML_SUCCESS)
        return text;
    tinyxml2::XMLElement *tasks = doc.RootElement() ? doc.RootElement()->FirstChildElement("Tasks") : nullptr;
    tinyxml2::XMLElement *task = tasks ? tasks->FirstChildElement("Task") : nullptr;
    if (!task)
        return text;
    const int count = task->IntAttribute("windows", 0);
    int highest = 0;
    for (const tinyxml2::XMLElement *w = task->FirstChildElement("Window"); w; w = w->NextSiblingElement("Window")) {
        const int number = w->IntAttribute("wndNO", 0);
        if (number > count && number <= std::max(mineCount, theirsCount))
            highest = std::max(highest, number);
    }
    if (highest == 0)
        return text;
    const int lower = std::min(mineCount, theirsCount), higher = std::max(mineCount, theirsCount);
    task->SetAttribute("windows", lower >= highest ? lower : higher);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

// The merge finds channels by id and keeps the server's order; a window's order is its tour, so
// one put in another order here keeps that order: its channels go as set here, those the other
// side added after them. Windows in theirsKept keep the server's order (both sides reordered
// them, and the operator kept the other's).
void keepOrderSetHere(MonitorTask *merged, const MonitorTask *read, const MonitorTask *mine, const QList<int> &theirsKept)
{
    for (int i = 0; i < merged->WindowSlots(); ++i) {
        MonitorWindow *window = merged->Window(i);
        const MonitorWindow *was = window ? windowNumbered(read, window->Number()) : nullptr;
        const MonitorWindow *here = window ? windowNumbered(mine, window->Number()) : nullptr;
        if (!was || !here || theirsKept.contains(window->Number()) || !otherOrder(was, here))
            continue;
        const auto hereOrder = channelOrder(here);
        const auto mergedOrder = channelOrder(window);
        QList<int> placed;
        for (const auto &key : hereOrder) {
            const int at = mergedOrder.indexOf(key);
            if (at >= 0)
                placed << at;
        }
        for (int c = 0; c < mergedOrder.size(); ++c)
            if (!placed.contains(c))
                placed << c;
        QList<MonitorChannel *> channels;
        for (int at : qAsConst(placed))
            channels << window->Channel(at)->Clone();
        window->ClearChannels();
        for (MonitorChannel *channel : qAsConst(channels))
            window->PushChannel(channel);
    }
}

bool nodeOnline(CChannel *node)
{
    if (node->status() == 1 || node->status() == 2)
        return true;
    CDevice *device = node->getDevice();
    return device && device->isSingleChannel() && device->status() == 1;
}

} // namespace

QWidget *CTourTasListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && index.sibling(index.row(), 0).data(CListWidget::FixedRowRole).toInt() == 0) {
        line->setMaxLength(63);
        // The row it names: the current row may move while a refused name keeps it open.
        line->setProperty(kEditedRow, QVariant::fromValue(QPersistentModelIndex(index.sibling(index.row(), 0))));
        emit editorCreated(line);
    }
    return editor;
}

void CTourTasListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    CListDelegate::initStyleOption(option, index);
    // The view makes its first row current when it takes the focus: until a task is chosen no
    // row is marked, so that none looks chosen.
    if (!(option->state & QStyle::State_Selected))
        option->state &= ~QStyle::State_HasFocus;
}

CTourTaskList::CTourTaskList(QWidget *parent)
    : CListWidget(parent)
{
    auto *delegate = new CTourTasListDelegate(this);
    setItemDelegate(delegate);
    QTreeWidgetItem *placeholder = CListWidget::addItem(CInitLanguage::text("Tour.Double clicked to add a new plan"), QVariant());
    placeholder->setTextAlignment(0, Qt::AlignCenter);
    // The hint row has no close mark: its text takes the whole row.
    placeholder->setFirstColumnSpanned(true);
    placeholder->setData(0, FixedRowRole, 1);
    // Dimmed, in the skin's colour for texts that stand back.
    placeholder->setForeground(0, QBrush(skinVariableColor(QStringLiteral("$muted"), Qt::gray)));
    connect(delegate, &CTourTasListDelegate::editorCreated, this, &CTourTaskList::setTempEditor);
    connect(this, &QTreeWidget::doubleClicked, this, &CTourTaskList::newTask);
    connect(CClient::instance(), &CClient::monitorSchemeLoaded, this, &CTourTaskList::followScheme);
}

CTourTaskList::~CTourTaskList()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        delete taskOf(topLevelItem(i));
}

MonitorTask *CTourTaskList::taskOf(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<MonitorTask *>(item->data(0, ValueRole).toULongLong()) : nullptr;
}

MonitorTask *CTourTaskList::taskOf(const QModelIndex &index)
{
    return reinterpret_cast<MonitorTask *>(index.sibling(index.row(), 0).data(ValueRole).toULongLong());
}

QTreeWidgetItem *CTourTaskList::insertItem(const QString &text, const QVariant &value)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, ValueRole, value);
    item->setTextAlignment(0, Qt::AlignCenter);
    insertTopLevelItem(qMax(0, topLevelItemCount() - 1), item);
    return item;
}

void CTourTaskList::showEvent(QShowEvent *event)
{
    if (m_bFirstShow) {
        CClient::instance()->loadMonitorProject();
        m_edited.reset(new XMLMonitorScheme);
        m_pScheme = m_edited.get();
        copyReadScheme();
        loadTasks();
        m_bFirstShow = false;
    }
    CListWidget::showEvent(event);
}

void CTourTaskList::copyReadScheme()
{
    const QByteArray read = CClient::instance()->monitorScheme()->Print();
    if (m_pScheme->Parse(read.constData()) != 0)
        qCWarning(lcTour) << "the tour tasks read could not be copied for editing";
}

int CTourTaskList::windowCountFor(int online)
{
    const int counts[] = {64, 36, 16, 9, 4, 1};
    for (int c : counts)
        if (c < online)
            return c;
    return 1;
}

void CTourTaskList::makeDefaultTask()
{
    // The operator's saved default task stays as saved: it is built only for a scheme without one.
    m_madeDefaultId = -1;
    m_builtDefault.clear();
    if (m_pScheme->FindTask("Default Task"))
        return;
    QList<CChannel *> online;
    const auto &channels = DeviceMaps::instance().channels;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        CChannel *node = it.value();
        CDevice *device = node->getDevice();
        qCDebug(lcTour).noquote() << "Device: " << (device ? device->name() : QString()) << " Channel: " << node->name()
                                  << " isOnline: " << (node->status() == 1 || node->status() == 2 ? "true" : "false");
        // Alarm inputs share the map but have no video to show.
        if (!node->isAlarmInput() && nodeOnline(node))
            online << node;
    }
    const int windows = windowCountFor(online.size());
    auto *task = new MonitorTask(0, "Default Task", windows);
    task->SetWindowCount(windows);
    for (int k = 0; k < online.size(); ++k)
        task->Window(k % windows)->AddChannel(online.at(k)->id().toLocal8Bit().constData(), 2, 300, 0);
    m_pScheme->PushTask(task);
    m_madeDefaultId = task->Id();
    m_builtDefault = printedTask(task);
}

void CTourTaskList::keepBuiltDefault()
{
    if (m_madeDefaultId == -1)
        return;
    XMLMonitorScheme holder;
    const MonitorTask *built = m_pScheme->FindTask("Default Task") ? nullptr : taskOfPrint(m_builtDefault, holder);
    if (!built) {
        // The server's default task stands for it from now on.
        m_madeDefaultId = -1;
        m_builtDefault.clear();
        return;
    }
    const MonitorTask *own = nullptr;
    for (int i = 0; i < topLevelItemCount() && !own; ++i)
        if (taskOf(topLevelItem(i)) && taskOf(topLevelItem(i))->Id() == m_madeDefaultId)
            own = taskOf(topLevelItem(i));
    const int id = m_pScheme->FindTaskById(m_madeDefaultId) ? freeTaskId(*m_pScheme, own) : m_madeDefaultId;
    auto *task = built->Clone();
    m_pScheme->PushTask(task);
    task->SetId(id);
    m_madeDefaultId = id;
}

void CTourTaskList::loadTasks()
{
    if (!m_pScheme)
        return;
    takeOwnIds();
    makeDefaultTask();
    for (MonitorTask *task = m_pScheme->FirstTask(); task; task = m_pScheme->NextTask()) {
        auto *copy = new MonitorTask(0, "", 0);
        copy->CopyFrom(task);
        QTreeWidgetItem *item = insertItem(deviceText(task->Name()), QVariant::fromValue(quint64(quintptr(copy))));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    rememberRead();
}

void CTourTaskList::takeOwnIds()
{
    giveOwnIds(m_pScheme);
}

void CTourTaskList::rememberRead(const QHash<int, QByteArray> &started)
{
    m_readTasks.clear();
    for (int i = 0; m_pScheme && i < m_pScheme->TaskCount(); ++i)
        m_readTasks.insert(m_pScheme->TaskAt(i)->Id(), printedTask(m_pScheme->TaskAt(i)));
    for (auto it = started.cbegin(); it != started.cend(); ++it)
        m_readTasks.insert(it.key(), it.value());
}

bool CTourTaskList::readFromServer(const MonitorTask *copy) const
{
    // The default task built here is none of the server's.
    return copy && copy->Id() != -1 && copy->Id() != m_madeDefaultId && m_readTasks.contains(copy->Id());
}

bool CTourTaskList::hasEdits(const MonitorTask *copy) const
{
    if (!copy)
        return false;
    const auto read = m_readTasks.constFind(copy->Id());
    return copy->Id() == -1 || read == m_readTasks.constEnd() || read.value() != printedTask(copy);
}

bool CTourTaskList::hasUnsavedEdits() const
{
    if (!m_removedIds.isEmpty())
        return true;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (hasEdits(taskOf(topLevelItem(i))))
            return true;
    return false;
}

void CTourTaskList::followScheme()
{
    follow(true);
}

void CTourTaskList::follow(bool tell)
{
    // Before the first show the rows are not loaded: that show reads them.
    if (!m_pScheme || m_bFirstShow)
        return;
    copyReadScheme();
    takeOwnIds();
    bool kept = false;
    QSet<int> removed;
    // What the edits kept over this read started from.
    QHash<int, QByteArray> started;
    for (int id : qAsConst(m_removedIds)) {
        if (m_pScheme->FindTaskById(id)) {
            m_pScheme->RemoveTaskById(id);
            removed.insert(id);
            started.insert(id, m_readTasks.value(id));
            kept = true;
        }
    }
    m_removedIds = removed;
    const int madeBefore = m_madeDefaultId;
    keepBuiltDefault();

    // The owner hears of it once, when the rows are in place.
    QSignalBlocker quiet(this);
    QTreeWidgetItem *current = itemFromIndex(currentRowIndex());
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (taskOf(topLevelItem(i)))
            rows << topLevelItem(i);
    QHash<QTreeWidgetItem *, bool> edited;
    QTreeWidgetItem *madeRow = nullptr;
    for (QTreeWidgetItem *row : qAsConst(rows)) {
        edited.insert(row, hasEdits(taskOf(row)));
        if (madeBefore != -1 && taskOf(row)->Id() == madeBefore)
            madeRow = row;
    }
    // The default task built here before was never the server's: its row stands for the
    // default task the scheme holds now, whatever id that has. Any other row stands for a task
    // of the scheme by an id it was read under; other ids are the list's own (a new task an
    // upload that failed numbered), which a task of the server may hold now.
    const MonitorTask *defaultTask = m_pScheme->FindTask("Default Task");
    auto rowFor = [&](const MonitorTask *task) -> QTreeWidgetItem * {
        if (madeRow && task == defaultTask)
            return madeRow;
        for (QTreeWidgetItem *row : qAsConst(rows))
            if (row != madeRow && taskOf(row)->Id() == task->Id() && m_readTasks.contains(task->Id()))
                return row;
        return nullptr;
    };
    QList<QTreeWidgetItem *> order;
    for (MonitorTask *task = m_pScheme->FirstTask(); task; task = m_pScheme->NextTask()) {
        QTreeWidgetItem *row = rowFor(task);
        if (row && edited.value(row)) {
            kept = true;
            // The default task built here was none of the server's: a save of its edits asks
            // before it replaces the one the server holds now. Kept as built (the server holds
            // none), its edits are those made over what was built.
            if (row != madeRow)
                started.insert(task->Id(), m_readTasks.value(task->Id()));
            else if (task->Id() != m_madeDefaultId)
                started.insert(task->Id(), QByteArray());
            taskOf(row)->SetId(task->Id());
        } else if (row && printedTask(taskOf(row)) == printedTask(task)) {
            // The row holds the task as read already (uploaded from it): its copy stays, for
            // the editors that show it.
            taskOf(row)->SetId(task->Id());
            row->setText(0, deviceText(task->Name()));
        } else {
            auto *copy = new MonitorTask(0, "", 0);
            copy->CopyFrom(task);
            if (!row) {
                row = new QTreeWidgetItem;
                row->setTextAlignment(0, Qt::AlignCenter);
                row->setFlags(row->flags() | Qt::ItemIsEditable);
            }
            delete taskOf(row);
            row->setData(0, ValueRole, QVariant::fromValue(quint64(quintptr(copy))));
            row->setText(0, deviceText(task->Name()));
        }
        order << row;
    }
    // The other rows: those with edits stay, as new tasks; the rest went with their tasks.
    QList<QTreeWidgetItem *> dropped;
    for (QTreeWidgetItem *row : qAsConst(rows)) {
        if (order.contains(row))
            continue;
        MonitorTask *copy = taskOf(row);
        if (edited.value(row)) {
            kept = true;
            copy->SetId(-1);
            order << row;
        } else {
            dropped << row;
        }
    }
    for (QTreeWidgetItem *row : qAsConst(dropped)) {
        delete taskOf(row);
        delete takeTopLevelItem(indexOfTopLevelItem(row));
    }
    // Rows move only where the order differs, so that a row in place keeps an open editor.
    for (int k = 0; k < order.size(); ++k) {
        QTreeWidgetItem *row = order.at(k);
        if (topLevelItem(k) == row)
            continue;
        const int at = indexOfTopLevelItem(row);
        if (at >= 0)
            takeTopLevelItem(at);
        insertTopLevelItem(k, row);
    }
    const int shown = current ? indexOfTopLevelItem(current) : -1;
    setCurrentRow(shown);
    rememberRead(started);
    quiet.unblock();
    emit schemeFollowed(kept && tell);
}

void CTourTaskList::newTask(const QModelIndex &index)
{
    if (!m_pScheme || index.sibling(index.row(), 0).data(FixedRowRole).toInt() == 0)
        return;
    const QString name = CInitLanguage::text("New Task");
    QTreeWidgetItem *item = insertItem(name, QVariant());
    auto *task = new MonitorTask(-1, deviceBytes(name).constData(), 0);
    task->ResizeWindows(1);
    item->setData(0, ValueRole, QVariant::fromValue(quint64(quintptr(task))));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    emit itemCreated();
    setCurrentRow(topLevelItemCount() - 2);
    editItem(item, 0);
}

bool CTourTaskList::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return CListWidget::edit(index, trigger, event);
}

void CTourTaskList::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Escape cancels the edit: the row keeps its task's name, whatever was typed (a name refused
    // before was written into the row as the editor stayed open).
    if (editor && editor == m_pTempEditor && hint == QAbstractItemDelegate::RevertModelCache) {
        const QPersistentModelIndex edited = m_pTempEditor->property(kEditedRow).value<QPersistentModelIndex>();
        QTreeWidgetItem *target = edited.isValid() ? itemFromIndex(edited) : itemFromIndex(currentRowIndex());
        if (const MonitorTask *task = target ? taskOf(target) : nullptr)
            target->setText(0, deviceText(task->Name()));
        m_pTempEditor.clear();
    }
    if (editor && editor == m_pTempEditor) {
        QString text = m_pTempEditor->text();
        // A name of blanks only names nothing either: it would show as an empty row.
        if (text.trimmed().isEmpty()) {
            FancyMessageBox::showMessage(CInitLanguage::text("task name can't empty"));
            return;
        }
        if (text.contains(QLatin1Char('\\')) || text.contains(QRegExp(QStringLiteral("[?!@#$%^&*()_|/.,-]")))) {
            FancyMessageBox::showMessage(CInitLanguage::text("Illegal character"));
            return;
        }
        const QPersistentModelIndex edited = m_pTempEditor->property(kEditedRow).value<QPersistentModelIndex>();
        QTreeWidgetItem *target = edited.isValid() ? itemFromIndex(edited) : itemFromIndex(currentRowIndex());
        // The record holds at most 63 bytes: the GB18030 form is cut at a whole character first,
        // and a counter that makes it unique is given room in those bytes, so that two long
        // names do not end up equal.
        const QString typed = text;
        text = fittedName(typed, QString());
        for (int n = 1; isNameUsedBesides(text, target); ++n)
            text = fittedName(typed, QStringLiteral(" %1").arg(n));
        const QByteArray bytes = deviceBytes(text);
        if (QTreeWidgetItem *item = target) {
            if (MonitorTask *task = taskOf(item))
                task->SetName(bytes.constData());
            item->setText(0, text);
            emit newTaskName(text);
        }
        m_pTempEditor.clear();
    }
    CListWidget::closeEditor(editor, hint);
}

QString CTourTaskList::fittedName(QString name, const QString &suffix)
{
    while (!name.isEmpty() && deviceBytes(name + suffix).size() > 63)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name + suffix;
}

bool CTourTaskList::isRunningTask(const MonitorTask *copy) const
{
    const CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (!copy || reg->m_planState != 1)
        return false;
    // The runner knows the task by its id, which a rename keeps; a task never uploaded has none.
    return copy->Id() != -1 && copy->Id() == reg->m_planTaskId;
}

void CTourTaskList::closeItem(const QModelIndex &index)
{
    if (!index.isValid() || index.sibling(index.row(), 0).data(FixedRowRole).toInt() != 0)
        return;
    removeItem(index);
    CListWidget::closeItem(index);
}

void CTourTaskList::removeItem(const QModelIndex &index)
{
    MonitorTask *task = taskOf(index);
    if (m_pScheme && task && task->Id() != -1) {
        if (isRunningTask(task)) {
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                                  CInitLanguage::text("Tip.This task is now running!Can't be deleted!"), QMessageBox::Ok);
            return;
        }
        m_pScheme->RemoveTaskById(task->Id());
        // Only a task the server holds is to stay removed from a later read; the default task
        // built here is gone with its row.
        if (m_readTasks.contains(task->Id()) && task->Id() != m_madeDefaultId)
            m_removedIds.insert(task->Id());
        if (task->Id() == m_madeDefaultId) {
            m_madeDefaultId = -1;
            m_builtDefault.clear();
        }
        emit setModifyState();
    }
    delete task;
    removeRow(index);
}

bool CTourTaskList::uploadTasks()
{
    if (!m_pScheme)
        return false;
    // Every row with edits, every new task and the default task built here; the tasks the
    // server holds unchanged here go as the server holds them now.
    QList<MonitorTask *> copies;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        MonitorTask *copy = taskOf(topLevelItem(i));
        if (copy && (hasEdits(copy) || copy->Id() == m_madeDefaultId))
            copies << copy;
    }
    const int sent = uploadOnto(copies, true);
    if (sent < 0)
        return false;
    if (sent == 0) {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text("System.Prompt"), uploadFailedText(), QMessageBox::Ok);
        return false;
    }
    // Nothing went up (the server held it so already): no success to tell, as when No left
    // nothing to send; nothing is left unsaved either.
    if (sent == 2) {
        emit clearModifyState();
        return true;
    }
    ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.Upload successfully!"),
                          QMessageBox::Ok | QMessageBox::Cancel);
    emit clearModifyState();
    return true;
}

int CTourTaskList::uploadTask(MonitorTask *copy)
{
    if (!m_pScheme || !copy)
        return 0;
    return uploadOnto({copy}, false);
}

int CTourTaskList::freeTaskId(XMLMonitorScheme &onto, const MonitorTask *own) const
{
    for (;;) {
        const int id = onto.NextTaskId();
        bool held = m_pScheme->FindTaskById(id) || m_removedIds.contains(id) || m_readTasks.contains(id);
        for (int i = 0; i < topLevelItemCount() && !held; ++i) {
            const MonitorTask *copy = taskOf(topLevelItem(i));
            held = copy && copy != own && copy->Id() == id;
        }
        if (!held)
            return id;
    }
}

QList<MonitorTask *> CTourTaskList::yieldBuiltDefault(const QList<MonitorTask *> &copies, const XMLMonitorScheme &onto) const
{
    if (m_madeDefaultId == -1 || !onto.FindTask("Default Task"))
        return copies;
    QList<MonitorTask *> sent;
    for (MonitorTask *copy : copies)
        if (copy->Id() != m_madeDefaultId || hasEdits(copy))
            sent << copy;
    return sent;
}

namespace {

// Where one working copy went in a round of the upload, and what goes for it at either answer.
struct CopyPlan
{
    int id = -1;
    bool onServer = false;   // the server's copy holds a task it replaces (of its id or name)
    bool whole = false;      // the task is one unit both changed: No keeps the server's
    QByteArray server;       // that task as the server holds it
    QByteArray keepMine;     // the task that goes, at Yes (or when nothing is asked)
    QByteArray keepTheirs;   // at No
};

} // namespace

int CTourTaskList::uploadOnto(const QList<MonitorTask *> &given, bool removals)
{
    QList<MonitorTask *> copies = given;
    MonitorTask *made = nullptr;
    for (MonitorTask *copy : given)
        if (m_madeDefaultId != -1 && copy->Id() == m_madeDefaultId)
            made = copy;
    // A round's answer numbers the copies for the next round; an upload that ends without a
    // store gives them their ids back, so a task new here is still new to the next save.
    QHash<MonitorTask *, int> idsBefore;
    for (MonitorTask *copy : given)
        idsBefore.insert(copy, copy->Id());
    const auto idsBack = [&idsBefore] {
        for (auto it = idsBefore.cbegin(); it != idsBefore.cend(); ++it)
            it.key()->SetId(it.value());
    };
    // Each round puts this program's tasks (mine, from what was read: base) onto the server's
    // scheme as it reads then; after a question, the next round starts from the server's tasks
    // merged onto and the tasks chosen.
    QHash<MonitorTask *, QByteArray> mineOf, baseOf;
    for (MonitorTask *copy : copies) {
        mineOf.insert(copy, printedTask(copy));
        if (readFromServer(copy))
            baseOf.insert(copy, m_readTasks.value(copy->Id()));
    }
    QHash<int, QByteArray> removedBase;
    if (removals)
        for (int id : qAsConst(m_removedIds))
            removedBase.insert(id, m_readTasks.value(id));
    // Tasks and removals the operator left to the other client (No at a task both changed whole).
    QSet<MonitorTask *> leftToThem;
    QSet<int> removalsLeft;
    QHash<MonitorTask *, CopyPlan> plans;
    QHash<int, bool> removalWhole; // removal -> both changed it
    QHash<int, QByteArray> removalServer; // removal -> the task as the server holds it
    bool reached = false;               // a round read the server's scheme
    // Tasks of the other client that gave their name way to one named here at Yes, as the
    // server held them then: a later round does not ask again while they stay so.
    QHash<int, QByteArray> yieldedNames, roundYielded;
    QByteArray roundMine;
    // A name a copy would take on the server beside another task that keeps it: nothing goes.
    QByteArray keptName;

    DocumentUpload upload(P_CLIENT_DOC_MONITOR_SCHEME);
    upload.name = CInitLanguage::text(LANGKEY("Document.Tour tasks"));
    upload.parent = this;
    // Enter keeps what another client stored: going over it is the operator's choice.
    upload.defaultAnswer = QMessageBox::No;
    upload.question = [](const QStringList &records) {
        return CInitLanguage::text(LANGKEY("Tip.Another client changed these tour tasks on the server since they were read (%1). Save the changes made here over them?"))
            .arg(records.join(QStringLiteral(", ")));
    };
    upload.merge = [&](const QByteArray &theirText) {
        DocumentUpload::Merged out;
        XMLMonitorScheme onto;
        reached = true;
        const int read = CClient::instance()->readMonitorSchemeText(theirText.isEmpty() ? 0 : 1, theirText, &onto);
        if (read != 0) {
            out.code = read;
            return out;
        }
        // As the server holds it, printed as what goes is: where that is what would go, nothing goes.
        if (!theirText.isEmpty())
            out.server = onto.Print();
        giveOwnIds(&onto);
        // Read again after every answer: a default task another program stored meanwhile counts too.
        copies = yieldBuiltDefault(copies, onto);
        plans.clear();
        removalWhole.clear();
        removalServer.clear();
        QStringList changed;
        // A task both changed is merged window by window, channel by channel: what only one side
        // changed goes, and only a value both changed is asked about. Else the task is one unit,
        // and No keeps it as the server holds it; the other tasks go either way.
        for (MonitorTask *copy : copies) {
            if (leftToThem.contains(copy))
                continue;
            XMLMonitorScheme mineHolder;
            MonitorTask *mine = taskOfPrint(mineOf.value(copy), mineHolder);
            if (!mine) {
                out.code = -1;
                return out;
            }
            CopyPlan plan;
            plan.keepMine = plan.keepTheirs = mineOf.value(copy);
            MonitorTask *held = nullptr;
            if (baseOf.contains(copy)) {
                const QByteArray base = baseOf.value(copy);
                held = onto.FindTaskById(copy->Id());
                if (held && printedTask(held) != base) {
                    const QByteArray theirs = printedTask(held);
                    const xmlmerge::Result merged = xmlmerge::merge(base.constData(), plan.keepMine.constData(), theirs.constData(),
                                                                    XMLMonitorScheme::TaskMergeRules(), xmlmerge::Side::Mine);
                    const xmlmerge::Result kept = merged.ok && !merged.conflicts.empty()
                        ? xmlmerge::merge(base.constData(), plan.keepMine.constData(), theirs.constData(), XMLMonitorScheme::TaskMergeRules(), xmlmerge::Side::Theirs)
                        : merged;
                    XMLMonitorScheme probe;
                    if (merged.ok && kept.ok && probe.Parse(merged.text.c_str()) == 0 && probe.TaskCount() == 1
                        && probe.Parse(kept.text.c_str()) == 0 && probe.TaskCount() == 1) {
                        const int mineCount = mine->WindowCount(), theirsCount = held->WindowCount();
                        XMLMonitorScheme readHolder;
                        const MonitorTask *read = taskOfPrint(base, readHolder);
                        const QList<int> both = read ? windowsBothReordered(read, mine, held) : QList<int>();
                        const auto sent = [&](const std::string &text, const QList<int> &theirsKept) {
                            XMLMonitorScheme one;
                            if (one.Parse(countHoldingKeptWindows(text, mineCount, theirsCount).c_str()) != 0 || one.TaskCount() != 1)
                                return QByteArray();
                            if (read)
                                keepOrderSetHere(one.TaskAt(0), read, mine, theirsKept);
                            return printedTask(one.TaskAt(0));
                        };
                        plan.keepMine = sent(merged.text, {});
                        plan.keepTheirs = sent(kept.text, both);
                        for (const auto &steps : merged.conflictSteps) {
                            const QString unit = CClient::instance()->tourUnitName(deviceText(mine->Name()), steps);
                            if (!changed.contains(unit))
                                changed << unit;
                        }
                        // A window's order is one value: asked about where both sides set one.
                        for (int number : both) {
                            const QString unit = CInitLanguage::text(LANGKEY("Tip.Tour task %1, window %2"))
                                                     .arg(deviceText(mine->Name()), QString::number(number + 1));
                            if (!changed.contains(unit))
                                changed << unit;
                        }
                    } else {
                        changed << deviceText(mine->Name());
                        plan.whole = true;
                    }
                } else if (!held) {
                    // Deleted there, edited here.
                    changed << deviceText(mine->Name());
                    plan.whole = true;
                }
            } else {
                // A task new to the server: one of its name that another client added since is the
                // one it replaces. One the list read is another task: where another client renamed
                // it so, the name given on both sides is asked about below.
                held = onto.FindTask(mine->Name());
                if (held && m_readTasks.contains(held->Id()) && held->Id() != m_madeDefaultId)
                    held = nullptr;
                if (held) {
                    changed << deviceText(mine->Name());
                    plan.whole = true;
                }
            }
            if (plan.keepMine.isEmpty() || plan.keepTheirs.isEmpty()) {
                out.code = -1;
                return out;
            }
            plan.onServer = held;
            if (held) {
                plan.id = held->Id();
                plan.server = printedTask(held);
            } else {
                // A copy keeps an id the server does not hold (its own, or the one it was read
                // under); else it takes one that nothing here holds.
                plan.id = copy->Id() != -1 && !onto.FindTaskById(copy->Id()) ? copy->Id() : freeTaskId(onto, copy);
            }
            plans.insert(copy, plan);
        }
        for (auto it = removedBase.cbegin(); it != removedBase.cend(); ++it) {
            if (removalsLeft.contains(it.key()))
                continue;
            const MonitorTask *held = onto.FindTaskById(it.key());
            if (!held)
                continue;
            const bool both = printedTask(held) != it.value();
            removalServer.insert(it.key(), printedTask(held));
            if (both)
                changed << deviceText(held->Name());
            removalWhole.insert(it.key(), both);
        }
        // A name given on both sides to two tasks: one task named here (new here, or renamed
        // since the read) and another named so there (added there, or renamed since the read).
        // Asked about with both; the answer's side keeps the name, and the other task goes back
        // to the name it was read under (at No, to the server's), or, new on that side, does not
        // stay. Never two tasks of one name in silence.
        struct Named
        {
            int id = -1;
            bool here = false, there = false;
            bool added = false;  // new on the side that named it
            QByteArray back;     // the name it goes back to
            QString was;         // as the question names it
        };
        const auto nameOf = [](const QByteArray &print) {
            XMLMonitorScheme holder;
            const MonitorTask *task = taskOfPrint(print, holder);
            return task ? QByteArray(task->Name()) : QByteArray();
        };
        const QString newTask = CInitLanguage::text(LANGKEY("Tip.a new task"));
        const auto settleNames = [&](XMLMonitorScheme &scheme, bool mineKept, const QHash<int, MonitorTask *> &sentCopies,
                                     QStringList *units, QHash<int, QByteArray> *yielded) {
            QHash<QByteArray, QList<Named>> byName;
            for (int i = 0; i < scheme.TaskCount(); ++i) {
                const MonitorTask *task = scheme.TaskAt(i);
                const QByteArray name(task->Name());
                Named n;
                n.id = task->Id();
                const MonitorTask *server = onto.FindTaskById(n.id);
                if (MonitorTask *copy = sentCopies.value(n.id)) {
                    const CopyPlan &plan = plans[copy];
                    if (!baseOf.contains(copy)) {
                        n.here = n.added = !plan.onServer;
                        n.was = newTask;
                    } else {
                        const QByteArray read = nameOf(baseOf.value(copy));
                        const QByteArray serverName = plan.onServer && server ? QByteArray(server->Name()) : read;
                        n.here = name != read && name == nameOf(mineOf.value(copy));
                        n.there = !n.here && name != read && name == serverName;
                        n.back = n.here ? serverName : read;
                        n.was = deviceText(read.constData());
                    }
                } else {
                    const QByteArray read = n.id == m_madeDefaultId ? QByteArray() : nameOf(m_readTasks.value(n.id));
                    n.added = read.isEmpty();
                    n.there = n.added || read != name;
                    n.back = read;
                    n.was = n.added ? newTask : deviceText(read.constData());
                }
                byName[name] << n;
            }
            for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
                QList<Named> here, there;
                for (const Named &n : it.value())
                    (n.here ? here : there) << n;
                there.erase(std::remove_if(there.begin(), there.end(), [](const Named &n) { return !n.there; }), there.end());
                if (here.isEmpty() || there.isEmpty())
                    continue;
                // Kept here at an answer before, and the other's task not changed since.
                bool answered = true;
                for (const Named &n : qAsConst(there))
                    answered = answered && yieldedNames.contains(n.id) && onto.FindTaskById(n.id)
                        && yieldedNames.value(n.id) == printedTask(onto.FindTaskById(n.id));
                if (!answered) {
                    const QString unit = CInitLanguage::text(LANGKEY("Tip.The tour task name %1, given here to %2 and by another client to %3"))
                                             .arg(deviceText(it.key().constData()), here.first().was, there.first().was);
                    if (!units->contains(unit))
                        *units << unit;
                }
                for (const Named &n : (mineKept || answered ? there : here)) {
                    if (n.added) {
                        scheme.RemoveTaskById(n.id);
                    } else if (MonitorTask *task = scheme.FindTaskById(n.id)) {
                        task->SetName(n.back.constData());
                    }
                    if (yielded && (mineKept || answered) && onto.FindTaskById(n.id))
                        yielded->insert(n.id, printedTask(onto.FindTaskById(n.id)));
                }
            }
        };
        // A name a copy took here (new here, or renamed since its read) that a task this save
        // does not send holds in the scheme that goes: that task keeps the name on the server
        // (its rename or removal here waits for its own save, or was left to the other client).
        const auto nameKeptByAnother = [&](const XMLMonitorScheme &scheme, const QHash<int, MonitorTask *> &sentCopies) {
            for (int i = 0; i < scheme.TaskCount(); ++i) {
                const MonitorTask *task = scheme.TaskAt(i);
                MonitorTask *copy = sentCopies.value(task->Id());
                if (!copy || (baseOf.contains(copy) && nameOf(baseOf.value(copy)) == task->Name()))
                    continue;
                for (int k = 0; k < scheme.TaskCount(); ++k) {
                    const MonitorTask *other = scheme.TaskAt(k);
                    if (k != i && !sentCopies.contains(other->Id()) && qstrcmp(other->Name(), task->Name()) == 0)
                        return QByteArray(task->Name());
                }
            }
            return QByteArray();
        };
        // The two schemes that may go: the server's with the tasks put on it at either answer.
        const auto build = [&](bool mineKept, QStringList *units, QHash<int, QByteArray> *yielded) {
            XMLMonitorScheme scheme;
            if (scheme.Parse(onto.Print().constData()) != 0)
                return QByteArray();
            giveOwnIds(&scheme);
            QHash<int, MonitorTask *> sentCopies;
            for (MonitorTask *copy : copies) {
                if (!plans.contains(copy))
                    continue;
                const CopyPlan &plan = plans[copy];
                if (!mineKept && plan.whole)
                    continue; // as the server holds it
                XMLMonitorScheme holder;
                const MonitorTask *sent = taskOfPrint(mineKept ? plan.keepMine : plan.keepTheirs, holder);
                if (!sent)
                    return QByteArray();
                if (MonitorTask *held = plan.onServer ? scheme.FindTaskById(plan.id) : nullptr) {
                    held->CopyFrom(sent);
                    held->SetId(plan.id);
                } else {
                    auto *task = sent->Clone();
                    scheme.PushTask(task);
                    task->SetId(plan.id);
                }
                sentCopies.insert(plan.id, copy);
            }
            for (auto it = removalWhole.cbegin(); it != removalWhole.cend(); ++it)
                if (mineKept || !it.value())
                    scheme.RemoveTaskById(it.key());
            settleNames(scheme, mineKept, sentCopies, units, yielded);
            if (mineKept && keptName.isEmpty())
                keptName = nameKeptByAnother(scheme, sentCopies);
            return scheme.Print();
        };
        QStringList named;
        roundYielded.clear();
        out.keepMine = build(true, &named, &roundYielded);
        for (const QString &unit : qAsConst(named))
            if (!changed.contains(unit))
                changed << unit;
        named.clear();
        out.keepTheirs = changed.isEmpty() ? out.keepMine : build(false, &named, nullptr);
        for (const QString &unit : qAsConst(named))
            if (!changed.contains(unit))
                changed << unit;
        roundMine = out.keepMine;
        // The scheme that goes (with nothing asked, or at Yes) would hold two tasks of one name:
        // nothing goes. At No, the next round sees what it keeps.
        if (!keptName.isEmpty())
            out.code = -1;
        else if (out.keepMine.isEmpty() || out.keepTheirs.isEmpty())
            out.code = -1;
        else if (out.keepMine.size() >= XMLMonitorScheme::UploadBufferSize || out.keepTheirs.size() >= XMLMonitorScheme::UploadBufferSize)
            out.code = -1;
        out.asked = changed;
        return out;
    };
    QByteArray chosenText;
    upload.take = [&](const QByteArray &chosen, const QByteArray &) {
        chosenText = chosen;
        if (chosen == roundMine)
            for (auto it = roundYielded.cbegin(); it != roundYielded.cend(); ++it)
                yieldedNames.insert(it.key(), it.value());
        // The answer: No where the scheme chosen is the one that keeps the server's.
        XMLMonitorScheme scheme;
        if (scheme.Parse(chosen.constData()) != 0)
            return;
        for (MonitorTask *copy : copies) {
            if (!plans.contains(copy))
                continue;
            const CopyPlan &plan = plans[copy];
            copy->SetId(plan.id);
            const MonitorTask *now = scheme.FindTaskById(plan.id);
            // A task new here that gave its name way (No) goes with the server's as a whole
            // task left to the other client does.
            const bool gaveWay = !now && !plan.onServer;
            if (gaveWay || (plan.whole && (!now || printedTask(now) == plan.server) && plan.keepMine != plan.server)) {
                leftToThem.insert(copy);
                continue;
            }
            // The next round puts the task chosen onto the server's as read now.
            mineOf.insert(copy, now ? printedTask(now) : plan.keepMine);
            if (plan.onServer)
                baseOf.insert(copy, plan.server);
            else
                baseOf.remove(copy);
        }
        for (auto it = removalWhole.cbegin(); it != removalWhole.cend(); ++it) {
            if (scheme.FindTaskById(it.key()))
                removalsLeft.insert(it.key());
            else
                removedBase.insert(it.key(), removalServer.value(it.key()));
        }
    };
    upload.stored = [&](const QByteArray &text) { CClient::instance()->monitorSchemeStored(text); };
    const DocumentUpload::Outcome outcome = upload.run();
    if (!keptName.isEmpty()) {
        idsBack();
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Another tour task holds the name %1 on the server and keeps it at this save: give this task another name, or save that task's change too (Save all)"))
                                  .arg(deviceText(keptName.constData())),
                              QMessageBox::Ok, this);
        return -1;
    }
    // A fetch that failed: the reason goes with the refusal (uploadFailedText).
    if (outcome == DocumentUpload::NotRead && !reached)
        CClient::instance()->readMonitorSchemeText(upload.code(), QByteArray(), nullptr);
    if (outcome == DocumentUpload::HeldBack || outcome == DocumentUpload::KeptChanging) {
        idsBack();
        return -1;
    }
    if (outcome != DocumentUpload::Stored && outcome != DocumentUpload::Failed && outcome != DocumentUpload::Unchanged) {
        idsBack();
        return 0;
    }

    // The list's scheme holds what was written, whatever the upload's outcome: a later upload
    // finds each task by its id.
    XMLMonitorScheme held;
    held.Parse(chosenText.constData());
    for (MonitorTask *copy : copies) {
        if (leftToThem.contains(copy))
            continue;
        const MonitorTask *sent = held.FindTaskById(copy->Id());
        if (MonitorTask *own = m_pScheme->FindTaskById(copy->Id())) {
            if (sent) {
                const int id = copy->Id();
                own->CopyFrom(sent);
                own->SetId(id);
            }
        } else if (sent) {
            auto *task = sent->Clone();
            m_pScheme->PushTask(task);
            task->SetId(copy->Id());
        }
    }
    if (outcome == DocumentUpload::Failed)
        return 0;

    // The server holds the copies sent as they are now, and none of the tasks removed; the rows
    // follow what it holds, those not sent keeping their edits. A task left to the other client
    // follows the server's, and a removal left undone brings the task back.
    for (MonitorTask *copy : copies) {
        dropWindowsPastCount(copy);
        dropWindowsPastCount(m_pScheme->FindTaskById(copy->Id()));
        m_readTasks.insert(copy->Id(), printedTask(copy));
    }
    for (int id : qAsConst(removalsLeft)) {
        m_removedIds.remove(id);
        if (!m_pScheme->FindTaskById(id))
            if (const MonitorTask *back = held.FindTaskById(id)) {
                auto *task = back->Clone();
                m_pScheme->PushTask(task);
                task->SetId(id);
            }
    }
    if (removals)
        for (auto it = removedBase.cbegin(); it != removedBase.cend(); ++it)
            if (!removalsLeft.contains(it.key()))
                m_removedIds.remove(it.key());
    // The default task built here went up (under whatever id and name the save gave it): the
    // server's stands for it from now on.
    if (made && copies.contains(made) && !leftToThem.contains(made)) {
        m_madeDefaultId = -1;
        m_builtDefault.clear();
    }
    // Every task and removal left to the other client: nothing of this save went up.
    const bool nothingSent = leftToThem.size() == copies.size() && removalsLeft.size() == removedBase.size();
    follow(false);
    if (nothingSent && !(copies.isEmpty() && removedBase.isEmpty()))
        return -1;
    // The server held what would go (nothing edited here, or the other client's kept at the
    // question): nothing went up.
    return outcome == DocumentUpload::Unchanged ? 2 : 1;
}

QString CTourTaskList::uploadFailedText()
{
    // A scheme that could not be read is not uploaded: the reason goes with the refusal.
    const QString reason = CClient::instance()->monitorSchemeReadFailure();
    const QString failed = CInitLanguage::text(LANGKEY("Tip.Upload Failed!"));
    return reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
}

int CTourTaskList::addTask(MonitorTask *task)
{
    if (!task || !m_pScheme)
        return -1;
    return m_pScheme->PushTask(task);
}

MonitorTask *CTourTaskList::findTask(int id) const
{
    return m_pScheme ? m_pScheme->FindTaskById(id) : nullptr;
}

bool CTourTaskList::isNameUsed(const QString &name, int mode) const
{
    if (mode == 0)
        return m_pScheme && m_pScheme->TaskExists(deviceBytes(name).constData());
    return isNameUsedBesides(name, mode == 2 ? itemFromIndex(currentRowIndex()) : nullptr);
}

bool CTourTaskList::isNameUsedBesides(const QString &name, const QTreeWidgetItem *skipped) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = topLevelItem(i);
        if (item != skipped && item->text(0) == name)
            return true;
    }
    return false;
}
