#pragma once
// The monitor scheme (server document type 1): tour tasks, each a set of live windows with an
// ordered list of channels and their dwell times, the day plans of tasks and the on-screen text
// settings. Owned by the facade and used on the GUI thread; other threads work on copies.
// Names and ids live in fixed fields and are cut to fit (task names are GB18030 bytes).
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>

#include "xmlmerge.h"

class TiXmlDocument;

// What a text held in an element that the records do not know (its other attributes and
// child elements), printed as read, so that it is written back unchanged.
struct KeptXml
{
    QByteArray attributes; // each with its leading blank
    QByteArray children;   // whole elements at the depth they are printed at
    bool isEmpty() const { return attributes.isEmpty() && children.isEmpty(); }

    // The texts of known attributes that their fields did not take as written (a number beyond
    // the field or written in another form, a text longer than the field), with what the field
    // was read as: each goes back while its field still holds that.
    struct AsRead
    {
        QByteArray attribute;
        QByteArray text;
        QByteArray stored;
    };
    std::vector<AsRead> asRead;
    // Keeps text when the field, printed, is not it; always when present is set (an attribute
    // printed only when it differs from its default goes back while it holds what was read).
    void keepText(const char *attribute, const char *text, const QByteArray &stored, bool present = false);
    // true when the attribute was read and its field holds what it was read as.
    bool holds(const char *attribute, const QByteArray &current) const;
    // The attribute's text to print for a field that holds current.
    QByteArray text(const char *attribute, const QByteArray &current) const;
};

struct MonitorChannel
{
    MonitorChannel();
    MonitorChannel *Clone() const;
    void SetId(const char *text);
    void SetDeviceId(const char *text);
    void SetText(const char *text);
    void SetDevInfo(const char *text);

    char id[32];
    int32_t subStream;
    int32_t timeSpan;
    int32_t presetPos;
    char deviceId[32];
    int32_t no;
    int32_t devType;
    char text[256];
    char devInfo[256];
    KeptXml kept;
    // A dwell time beyond 32 bits as written, and the value it was read as: the text goes back
    // while timeSpan still holds that value.
    QByteArray spanText;
    int32_t spanRead = 0;
};

class MonitorWindow
{
public:
    explicit MonitorWindow(int number);
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow &) = delete;
    MonitorWindow &operator=(const MonitorWindow &) = delete;

    int Number() const { return m_number; }
    MonitorChannel *AddChannel(const char *id, int subStream, int timeSpan, int presetPos);
    // Takes the channel over; -1 for none.
    int PushChannel(MonitorChannel *channel);
    // Deletes the first channel with that id; -1 when there is none.
    int RemoveChannel(const char *id);
    void ClearChannels();
    int ChannelCount() const { return int(m_channels.size()); }
    MonitorChannel *Channel(int index) const;
    MonitorChannel *FirstChannel();
    MonitorChannel *NextChannel();
    // The channel after the current one in list order, wrapping; the first when id is empty.
    MonitorChannel *NextRotationChannel(const char *currentId);
    MonitorWindow *Clone() const;
    KeptXml &Kept() { return m_kept; }
    const KeptXml &Kept() const { return m_kept; }

private:
    KeptXml m_kept;
    int32_t m_number;
    std::vector<std::unique_ptr<MonitorChannel>> m_channels;
    size_t m_walk;
    size_t m_rotation;
};

class MonitorTask
{
public:
    static constexpr int MaxWindows = 64;

    MonitorTask(int id, const char *name, int windowCount);
    ~MonitorTask();
    MonitorTask(const MonitorTask &) = delete;
    MonitorTask &operator=(const MonitorTask &) = delete;

    int Id() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const char *Name() const { return m_name; }
    void SetName(const char *name);
    int WindowCount() const { return m_windowCount; }
    // The window count bounded to the slots that exist (0..64).
    int WindowSlots() const;
    // The window in slot index (0-based); none outside 0..63 or for an empty slot.
    MonitorWindow *Window(int index) const;
    // -1 above 64; else stores the count and fills every empty slot below it.
    int SetWindowCount(int count);
    // -1 above 64; else deletes the windows from count up and fills the slots below it.
    int ResizeWindows(int count);
    // Takes the window over into the slot of its number; -1 for none or a number outside 0..63.
    int PutWindow(MonitorWindow *window);
    void ClearWindows();
    int CopyFrom(const MonitorTask *other);
    MonitorTask *Clone() const;
    // The Window elements of a text that no slot holds (all of them when its window count lies
    // outside 0..64), printed as read: written back unchanged until the windows are set.
    const QByteArray &KeptWindows() const { return m_keptWindows; }
    void KeepWindows(const QByteArray &printed) { m_keptWindows = printed; }
    KeptXml &Kept() { return m_kept; }
    const KeptXml &Kept() const { return m_kept; }

private:
    // The windows are set here: what was kept as read goes, and the count fits the slots.
    void DropKeptWindows();

    char m_name[64];
    int32_t m_windowCount;
    int32_t m_id;
    std::unique_ptr<MonitorWindow> m_windows[MaxWindows];
    QByteArray m_keptWindows;
    KeptXml m_kept;
};

struct MonitorProjectItem
{
    int32_t taskId = 0;
    int32_t beginTime = 0; // minute of the day
    int32_t endTime = 0;
    KeptXml kept;
    MonitorProjectItem *Clone() const { return new MonitorProjectItem(*this); }
};

class MonitorProject
{
public:
    explicit MonitorProject(const char *name);
    ~MonitorProject();
    MonitorProject(const MonitorProject &) = delete;
    MonitorProject &operator=(const MonitorProject &) = delete;

    const char *Name() const { return m_name; }
    MonitorProjectItem *AddItem(int taskId, int beginTime, int endTime);
    bool ItemExists(int taskId, int beginTime) const { return FindItem(taskId, beginTime) != nullptr; }
    MonitorProjectItem *FindItem(int taskId, int beginTime) const;
    int RemoveItem(int taskId, int beginTime);
    int RemoveItemsOfTask(int taskId);
    void ClearItems();
    int ItemCount() const { return int(m_items.size()); }
    MonitorProjectItem *Item(int index) const;
    MonitorProjectItem *FirstItem();
    MonitorProjectItem *NextItem();
    int CopyFrom(const MonitorProject *other);
    MonitorProject *Clone() const;
    KeptXml &Kept() { return m_kept; }
    const KeptXml &Kept() const { return m_kept; }

private:
    KeptXml m_kept;
    char m_name[64];
    std::vector<std::unique_ptr<MonitorProjectItem>> m_items;
    size_t m_cursor;
};

struct MonitorOsdText
{
    int32_t enable = 0;
    uint16_t posX = 0;
    uint16_t posY = 0;
    int32_t color = 0;
    int32_t fontSize = 0;
    int32_t font = 0;
    int32_t bold = 0;
    int32_t transparent = 0;
    int32_t bkcolor = 0;
    KeptXml kept;
    void CopyFrom(const MonitorOsdText &other) { *this = other; }
    MonitorOsdText *Clone() const { return new MonitorOsdText(*this); }
};

class XMLMonitorScheme
{
public:
    // What the facade's upload buffer holds.
    static constexpr int UploadBufferSize = 2048000;

    XMLMonitorScheme();
    ~XMLMonitorScheme();
    XMLMonitorScheme(const XMLMonitorScheme &) = delete;
    XMLMonitorScheme &operator=(const XMLMonitorScheme &) = delete;

    // Replaces tasks and projects by those of the text: 0; -101 without text; -102 for empty or
    // malformed text; -201 without a "MonitorScheme" root; -202 for a missing attribute. On any
    // failure the document keeps what it held.
    int Parse(const char *text);
    // Prints the document into the buffer with its terminating zero: 0 with *length set;
    // -101 without buffer or counter; -102 when text and zero do not fit (buffer[0] zeroed).
    int Serialize(char *buffer, int size, int *length);
    // The printed form.
    QByteArray Print() const;
    int LoadFile(const char *path);
    int SaveFile(const char *path);
    const char *LastError() const { return m_lastError; }

    // Earlier names of the facade.
    int parse(const char *text) { return Parse(text); }
    int serialize(char *buffer, int size, int *length) { return Serialize(buffer, size, length); }

    // Walks with the one task cursor of the document; null at the end.
    MonitorTask *FirstTask();
    MonitorTask *NextTask();
    int TaskCount() const { return int(m_tasks.size()); }
    // The task at that position, or null; leaves the cursor alone.
    MonitorTask *TaskAt(int index) const;
    bool TaskExists(const char *name) const { return FindTask(name) != nullptr; }
    MonitorTask *FindTask(const char *name) const;
    MonitorTask *FindTaskById(int id) const;
    MonitorTask *AddTask(const char *name, int windowCount);
    int PushTask(MonitorTask *task);
    int RemoveTask(const char *name);
    int RemoveTaskById(int id);
    void ClearTasks();
    // The next id after the last handed out that no task holds (a text's idCreator may lag
    // behind the ids of its tasks).
    int NextTaskId();
    int IdCreator() const { return m_idCreator; }

    MonitorProject *FirstProject();
    MonitorProject *NextProject();
    int ProjectCount() const { return int(m_projects.size()); }
    bool ProjectExists(const char *name) const { return FindProject(name) != nullptr; }
    MonitorProject *FindProject(const char *name) const;
    MonitorProject *AddProject(const char *name);
    int PushProject(MonitorProject *project);
    int RemoveProject(const char *name);
    void ClearProjects();
    void RemoveTaskFromProjects(int taskId);

    MonitorOsdText &OsdText() { return m_osd; }

    // What one operator edits in a task, for a merge of one task's print with another's: each of
    // its own attributes and of a channel's, a window found by its number, a channel in it by its id.
    static xmlmerge::Rules TaskMergeRules();

private:
    int ReadXml(const TiXmlDocument &doc);
    void SetError(const char *text);
    int TakeTask(std::vector<std::unique_ptr<MonitorTask>>::iterator it);

    // What the root, "Tasks" and "Projects" held that the reader does not know.
    KeptXml m_keptRoot;
    KeptXml m_keptTasks;
    KeptXml m_keptProjects;
    std::vector<std::unique_ptr<MonitorProject>> m_projects;
    size_t m_projectCursor;
    std::vector<std::unique_ptr<MonitorTask>> m_tasks;
    size_t m_taskCursor;
    int32_t m_idCreator;
    char m_lastError[1024];
    MonitorOsdText m_osd;
};
