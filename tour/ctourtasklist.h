#pragma once
// The tour tasks on the left of the tour task editor: one row per task of the monitor scheme,
// each with its own working copy, and a last row that creates a task on a double click.
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>

#include <memory>

#include "clistwidget.h"

class MonitorTask;
class XMLMonitorScheme;

class CTourTasListDelegate : public CListDelegate
{
    Q_OBJECT
public:
    using CListDelegate::CListDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void editorCreated(QLineEdit *editor) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class CTourTaskList : public CListWidget
{
    Q_OBJECT
public:
    explicit CTourTaskList(QWidget *parent = nullptr);
    ~CTourTaskList() override;

    QTreeWidgetItem *insertItem(const QString &text, const QVariant &value);
    void loadTasks();
    // Save all: the server's scheme read again, with every task edited, added or removed here
    // put onto it, uploaded; tells the outcome; true when uploaded, or when the server held the
    // tasks as they are here (nothing sent, nothing told).
    bool uploadTasks();
    // Save current: the server's scheme read again with this working copy's task put onto it,
    // and nothing else of the list: 1 uploaded, 2 nothing sent as the server held it so already,
    // 0 failed, -1 kept back (the operator kept what another client changed, or a name it takes
    // is held there by another task this save leaves: told). Tells nothing else but a question
    // about another client's change.
    int uploadTask(MonitorTask *copy);
    // "Upload failed", with the reason when the server's scheme could not be read.
    static QString uploadFailedText();
    int addTask(MonitorTask *task);
    MonitorTask *findTask(int id) const;
    // Mode 0: the scheme holds the name; else any row has it (mode 2 skips the current row).
    bool isNameUsed(const QString &name, int mode) const;
    // Whether a row other than `skipped` shows that name.
    bool isNameUsedBesides(const QString &name, const QTreeWidgetItem *skipped) const;
    // Whether the working copy stands for the monitor plan task that runs now.
    bool isRunningTask(const MonitorTask *copy) const;
    // The name with the suffix, the name cut at a whole character so that both fit in the
    // record's 63 bytes.
    static QString fittedName(QString name, const QString &suffix);
    static MonitorTask *taskOf(const QModelIndex &index);
    static MonitorTask *taskOf(const QTreeWidgetItem *item);
    // The window count of the default task for that many online channels.
    static int windowCountFor(int online);
    // The list's own copy of the server's scheme, with the tasks removed here taken out; its
    // saves put what they send onto the server's scheme read again. What runs stays the
    // facade's until an upload succeeds.
    XMLMonitorScheme *scheme() const { return m_pScheme; }
    // Whether a row holds what the server's scheme lacks: a working copy changed since the
    // task was read or uploaded, a task not uploaded yet, or a task removed here and not
    // uploaded.
    bool hasUnsavedEdits() const;

signals:
    void itemCreated();
    void newTaskName(QString name);
    void clearModifyState();
    void setModifyState();
    // The rows followed a new read of the scheme; `kept` when edits made here were kept over it.
    void schemeFollowed(bool kept);

public slots:
    virtual void removeItem(const QModelIndex &index);
    void newTask(const QModelIndex &index);
    void onSaveTasks() { uploadTasks(); }
    void setTempEditor(QLineEdit *editor) { m_pTempEditor = editor; }
    void closeItem(const QModelIndex &index) override;
    // The rows follow the scheme read anew: a row without edits shows its task as read (or
    // goes with it), a row with edits keeps them (its task gone from the scheme, it becomes a
    // new task), and a task removed here and not uploaded stays removed.
    void followScheme();

protected:
    void showEvent(QShowEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // At the first load: a scheme without a default task gets one built here.
    void makeDefaultTask();
    // At a new read: the default task built here and not stored stays as built while the
    // scheme holds none (one it holds now stands for it); none is built anew, so one the server
    // held and another client removed stays removed.
    void keepBuiltDefault();
    // Gives a task whose id an earlier task of the scheme holds a new one.
    void takeOwnIds();
    bool hasEdits(const MonitorTask *copy) const;
    // The printed form of each task of the scheme, by id, as the server holds it; a task
    // removed here, or one whose edits were kept over a new read, keeps the form its edit
    // started from, so that a save sees what another client changed since.
    void rememberRead(const QHash<int, QByteArray> &started = {});
    // Whether the copy stands for a task the server held when the list read it.
    bool readFromServer(const MonitorTask *copy) const;
    // The rows follow the scheme read (or uploaded) now; `tell` for the notice of edits kept.
    void follow(bool tell);
    // Puts the working copies (and the tasks removed here, when `removals`) onto the server's
    // scheme as it is now and uploads it; asks first where another client changed the same task
    // since it was read. 1, 2, 0 or -1 as uploadTask.
    int uploadOnto(const QList<MonitorTask *> &copies, bool removals);
    // The copies to send onto the server's scheme read now, without the default task built here
    // when it holds no edit and the scheme holds a default task (another program stored its
    // own): that one stands, and the row follows it after the upload.
    QList<MonitorTask *> yieldBuiltDefault(const QList<MonitorTask *> &copies, const XMLMonitorScheme &onto) const;
    // An id that neither the scheme given, the list's scheme nor another row holds.
    int freeTaskId(XMLMonitorScheme &onto, const MonitorTask *own) const;

    // Takes the facade's scheme as read into the list's copy.
    void copyReadScheme();

    std::unique_ptr<XMLMonitorScheme> m_edited;
    XMLMonitorScheme *m_pScheme = nullptr;
    bool m_bFirstShow = true;
    QPointer<QLineEdit> m_pTempEditor;
    // What the server held of each task at the last read or upload (printed, by id).
    QHash<int, QByteArray> m_readTasks;
    // Tasks removed here since then.
    QSet<int> m_removedIds;
    // The default task the list built at its first load for a scheme without one (never
    // uploaded), or -1; and that task as built.
    int m_madeDefaultId = -1;
    QByteArray m_builtDefault;
};
