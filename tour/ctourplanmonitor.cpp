#include "ctourplanmonitor.h"

#include <QAction>
#include <QActionGroup>
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTimer>

#include <climits>
#include <cmath>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "modalseam.h"
#include "savedfile.h"
#include "serverport.h"
#include "textbytes.h"
#include "tourlog.h"
#include "xmlread.h"

namespace {

const QString kStateKey = QStringLiteral("state");
const QString kTimeFormat = QStringLiteral("hh:mm");
const int kTickSliceMs = 50;

QTextCodec *taskCodec()
{
    return QTextCodec::codecForName("GB18030");
}

QByteArray taskBytes(const QString &name)
{
    QTextCodec *codec = taskCodec();
    return codec ? codec->fromUnicode(name) : name.toLocal8Bit();
}

QString taskText(const char *name)
{
    QTextCodec *codec = taskCodec();
    return codec ? codec->toUnicode(name) : QString::fromLocal8Bit(name);
}

// A file name part from a login value as older versions made it: no separators, no parent
// steps.
QString safePart(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    text.replace(QStringLiteral(".."), QStringLiteral("__"));
    return text;
}

// One login value in the plan file's name: '%', what ends the part, what a file name cannot
// hold and a dot after a dot (no parent step) as '%' and two hex digits; the rest as it is.
QString namePart(const QString &text, QChar end)
{
    static const QString unsafe = QStringLiteral("%/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool secondDot = c == QLatin1Char('.') && i > 0 && text.at(i - 1) == QLatin1Char('.');
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || unsafe.contains(c) || c == end || secondDot)
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The login whose plans are kept: the one in effect, which a login without a saved password
// leaves out of Config.ini; before any login, the last saved one.
void planLogin(QString *user, QString *server, QString *port)
{
    const LocalSettings &login = CClient::instance()->localSettings();
    if (!login.UserName.isEmpty()) {
        *user = login.UserName;
        *server = login.ServerIP;
        *port = login.ServerPort;
        return;
    }
    CIniSettings config(CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"));
    *user = config.value(QStringLiteral("Login_Info/UserName")).toString();
    *server = config.value(QStringLiteral("Login_Info/ServerIP")).toString();
    *port = config.value(QStringLiteral("Login_Info/ServerPort")).toString();
}

// The plan file's text as UTF-8. A file another writer saved in GB18030 (a hand edit under a
// Chinese code page) is read as that when its bytes are exactly GB18030 text; any other bytes
// stay as they are (and do not read as JSON).
QByteArray planText(const QByteArray &bytes)
{
    if (XmlRead::validUtf8(bytes.constData(), size_t(bytes.size())))
        return bytes;
    QTextCodec *gb18030 = TextBytes::gb18030();
    QTextCodec::ConverterState state;
    const QString text = gb18030->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0 || gb18030->fromUnicode(text) != bytes)
        return bytes;
    return text.toUtf8();
}

// The plan file's text (UTF-8) and what it reads as; false when it is missing or not JSON.
bool readPlanFile(QJsonDocument *doc, QByteArray *text = nullptr)
{
    QFile file(CTourPlanMonitor::planReadPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = planText(file.readAll());
    QJsonParseError error;
    *doc = QJsonDocument::fromJson(bytes, &error);
    if (text)
        *text = bytes;
    return error.error == QJsonParseError::NoError && !doc->isNull();
}

// Places in the text of a JSON document that reads as JSON: a save writes back the text of
// what it did not change (another writer's layout, keys and forms of numbers) and puts its
// own changes in between.
struct Span
{
    int begin = -1;
    int end = -1;
    bool isValid() const { return begin >= 0; }
};

bool jsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int skipSpace(const QByteArray &t, int i)
{
    while (i < t.size() && jsonSpace(t.at(i)))
        ++i;
    return i;
}

// The end of the value that starts at i.
int valueEnd(const QByteArray &t, int i)
{
    const int n = t.size();
    if (i >= n)
        return n;
    if (t.at(i) == '"') {
        for (++i; i < n && t.at(i) != '"'; ++i)
            if (t.at(i) == '\\')
                ++i;
        return qMin(i + 1, n);
    }
    if (t.at(i) == '[' || t.at(i) == '{') {
        int depth = 0;
        for (; i < n; ++i) {
            const char c = t.at(i);
            if (c == '"')
                i = valueEnd(t, i) - 1;
            else if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && --depth == 0)
                return i + 1;
        }
        return n;
    }
    while (i < n && !jsonSpace(t.at(i)) && t.at(i) != ',' && t.at(i) != ']' && t.at(i) != '}')
        ++i;
    return i;
}

// The top-level value, after a byte-order mark.
Span rootSpan(const QByteArray &t)
{
    const int i = skipSpace(t, t.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    return i < t.size() ? Span{i, valueEnd(t, i)} : Span();
}

// The elements of the array at a.
QVector<Span> arrayItems(const QByteArray &t, Span a)
{
    QVector<Span> items;
    if (!a.isValid() || t.at(a.begin) != '[')
        return items;
    int i = skipSpace(t, a.begin + 1);
    while (i < a.end && t.at(i) != ']') {
        const int end = valueEnd(t, i);
        if (end <= i)
            break;
        items.append({i, end});
        i = skipSpace(t, end);
        if (i < a.end && t.at(i) == ',')
            i = skipSpace(t, i + 1);
    }
    return items;
}

// The members of the object at o: the value of the last one of that key (the one a reader
// takes), where the first key begins and where the last value ends.
struct Members
{
    Span value;
    int firstKey = -1;
    QByteArray colon; // between the first key and its value
    int secondKey = -1;
    int firstEnd = -1;
    int lastEnd = -1;
};

Members objectMembers(const QByteArray &t, Span o, const QString &key)
{
    Members m;
    if (!o.isValid() || t.at(o.begin) != '{')
        return m;
    int i = skipSpace(t, o.begin + 1);
    while (i < o.end && t.at(i) == '"') {
        const int keyEnd = valueEnd(t, i);
        const QByteArray raw = t.mid(i + 1, keyEnd - i - 2);
        const QString name = raw.contains('\\')
            ? QJsonDocument::fromJson('[' + t.mid(i, keyEnd - i) + ']').array().at(0).toString()
            : QString::fromUtf8(raw);
        const int key0 = i;
        i = skipSpace(t, keyEnd);
        if (i >= o.end || t.at(i) != ':')
            break;
        i = skipSpace(t, i + 1);
        if (m.firstKey < 0) {
            m.firstKey = key0;
            m.colon = t.mid(keyEnd, i - keyEnd);
        } else if (m.secondKey < 0) {
            m.secondKey = key0;
        }
        const int end = valueEnd(t, i);
        if (name == key)
            m.value = {i, end};
        if (m.firstEnd < 0)
            m.firstEnd = end;
        m.lastEnd = end;
        i = skipSpace(t, end);
        if (i >= o.end || t.at(i) != ',')
            break;
        i = skipSpace(t, i + 1);
    }
    return m;
}

QByteArray spanText(const QByteArray &t, Span s)
{
    return t.mid(s.begin, s.end - s.begin);
}

// A text as a JSON string.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The object's text with the member of that key set to value: the last one of the key (the one
// a reader takes) replaced, or a member added after the last one, parted from it as the members
// are.
QByteArray withMember(QByteArray text, const QString &key, const QByteArray &value)
{
    const Span object = rootSpan(text);
    const Members members = objectMembers(text, object, key);
    if (members.value.isValid())
        return text.replace(members.value.begin, members.value.end - members.value.begin, value);
    if (!object.isValid() || text.at(object.begin) != '{')
        return text;
    if (members.firstKey < 0)
        return text.insert(object.begin + 1, jsonString(key) + ": " + value);
    const QByteArray separator = members.secondKey >= 0
        ? text.mid(members.firstEnd, members.secondKey - members.firstEnd)
        : ',' + text.mid(object.begin + 1, members.firstKey - object.begin - 1);
    return text.insert(members.lastEnd, separator + jsonString(key) + members.colon + value);
}

// The task id a plan object carries: a whole number from 0 on; -1 for none.
int objectTaskId(const QJsonObject &object)
{
    const QJsonValue value = object.value(CTourPlanMonitor::TaskIdKey);
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    return d == std::floor(d) && d >= 0 && d <= double(INT_MAX) ? int(d) : -1;
}

// How the elements of an array stand: what opens and closes it, what parts them, and whether
// they stand on lines of their own (then indented so much).
struct Layout
{
    QByteArray open;
    QByteArray close;
    QByteArray separator;
    QByteArray indent;
    bool lines = false;
};

QByteArray lineIndent(const QByteArray &t, int i)
{
    const int start = i > 0 ? t.lastIndexOf('\n', i - 1) + 1 : 0;
    int end = start;
    while (end < t.size() && (t.at(end) == ' ' || t.at(end) == '\t'))
        ++end;
    return t.mid(start, end - start);
}

Layout arrayLayout(const QByteArray &t, Span a, const QVector<Span> &old)
{
    Layout l;
    if (old.isEmpty()) {
        // The program's own form: elements on lines of their own, one step in, in a text of
        // lines; in one line, none.
        const QByteArray indent = lineIndent(t, a.begin);
        l.lines = t.trimmed().contains('\n');
        l.indent = l.lines ? indent + "    " : QByteArray();
        l.open = l.lines ? "[\n" + l.indent : QByteArray("[");
        l.close = l.lines ? "\n" + indent + ']' : QByteArray("]");
    } else {
        l.open = t.mid(a.begin, old.first().begin - a.begin);
        l.close = t.mid(old.last().end, a.end - old.last().end);
        for (const Span &item : old)
            l.lines = l.lines || spanText(t, item).contains('\n');
        l.indent = l.open.contains('\n') ? l.open.mid(l.open.lastIndexOf('\n') + 1) : lineIndent(t, old.first().begin);
    }
    l.separator = old.size() > 1 ? t.mid(old.at(0).end, old.at(1).begin - old.at(0).end) : ',' + l.open.mid(1);
    return l;
}

// A new element as the layout writes them: on lines of its own, indented, or in one line.
QByteArray newElement(const QJsonObject &object, const Layout &l)
{
    if (!l.lines)
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.chop(1);
    return text.replace("\n", "\n" + l.indent);
}

// One element of an array written again: the text of its old element at (kept with the
// separator before it), or a text of its own (at -1: a new element, parted as the layout says).
struct Item
{
    int at = -1;
    QByteArray text;
};

// The text of the array at a with those elements.
QByteArray joinItems(const QByteArray &t, Span a, const QVector<Span> &old, const Layout &l, const QList<Item> &items)
{
    if (items.isEmpty())
        return old.isEmpty() ? spanText(t, a) : '[' + l.close;
    QByteArray out = l.open;
    for (int j = 0; j < items.size(); ++j) {
        const Item &item = items.at(j);
        if (j > 0)
            out += item.at > 0 ? t.mid(old.at(item.at - 1).end, old.at(item.at).begin - old.at(item.at - 1).end)
                               : l.separator;
        out += item.text.isNull() ? spanText(t, old.at(item.at)) : item.text;
    }
    return out + l.close;
}

// The plan file's bytes when it holds something that does not read as plans (not JSON, or
// not an array); empty when it is missing, empty or readable.
QByteArray unreadablePlanFile()
{
    QFile file(CTourPlanMonitor::planReadPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(planText(bytes), &error);
    if (bytes.trimmed().isEmpty() || (error.error == QJsonParseError::NoError && doc.isArray()))
        return QByteArray();
    return bytes;
}

bool writePlanFile(const QByteArray &text)
{
    return SavedFile::write(CTourPlanMonitor::planFilePath(), text);
}

// The items of an element's "time" array as written; none where it is no array of as many
// elements as the text parts it into.
QList<QByteArray> timeItems(const QByteArray &element)
{
    const Span times = objectMembers(element, rootSpan(element), QStringLiteral("time")).value;
    if (!times.isValid() || element.at(times.begin) != '[')
        return {};
    const QVector<Span> items = arrayItems(element, times);
    if (items.size() != QJsonDocument::fromJson(element).object().value(QStringLiteral("time")).toArray().size())
        return {};
    QList<QByteArray> texts;
    for (const Span &item : items)
        texts << spanText(element, item);
    return texts;
}

// The plan's element of the file: its text as the file holds it now (current), or as read
// when the file holds it no more, with the windows deleted here taken out of its "time" array
// and those added here put at its end. A window is found by its begin and end: another writer
// may have put windows before it since the read. A plan the file did not hold is written as the
// program writes plans, in the layout of the array it goes in. The windows of the plan's
// further elements in the file now (further: their "time" items as written) go into it once.
QByteArray planElement(const TourPlan &plan, const Layout &outer, const QByteArray &current,
                       const QList<QByteArray> &further)
{
    QByteArray text = current.isEmpty() ? plan.text : current;
    if (text.isEmpty()) {
        QJsonObject object{{QStringLiteral("name"), plan.name}, {QStringLiteral("time"), QJsonArray()}};
        if (plan.taskId >= 0)
            object.insert(CTourPlanMonitor::TaskIdKey, plan.taskId);
        text = newElement(object, outer);
    } else {
        // The plan's task and its name now: the id once, the name after a rename.
        const QJsonObject object = QJsonDocument::fromJson(text).object();
        if (plan.taskId >= 0 && objectTaskId(object) != plan.taskId)
            text = withMember(text, CTourPlanMonitor::TaskIdKey, QByteArray::number(plan.taskId));
        if (object.value(QStringLiteral("name")).toString() != plan.name)
            text = withMember(text, QStringLiteral("name"), jsonString(plan.name));
    }
    // The windows the element holds; none where its "time" is no array of as many elements as
    // the text parts it into.
    QJsonArray windows;
    {
        const Span times = objectMembers(text, rootSpan(text), QStringLiteral("time")).value;
        if (times.isValid() && text.at(times.begin) == '[') {
            windows = QJsonDocument::fromJson(text).object().value(QStringLiteral("time")).toArray();
            if (arrayItems(text, times).size() != windows.size())
                windows = QJsonArray();
        }
    }
    QSet<int> gone;
    const auto held = [&windows, &gone](const TourTime &w) {
        for (int k = 0; k < windows.size(); ++k) {
            const QJsonObject o = windows.at(k).toObject();
            if (!gone.contains(k) && windows.at(k).isObject()
                && QTime::fromString(o.value(QStringLiteral("begin")).toString(), kTimeFormat) == w.begin
                && QTime::fromString(o.value(QStringLiteral("end")).toString(), kTimeFormat) == w.end)
                return k;
        }
        return -1;
    };
    for (const TourTime &w : plan.windows) {
        const int k = w.state == TourTime::Deleted ? held(w) : -1;
        if (k >= 0)
            gone.insert(k);
    }
    // Added here, or read from a further object of the plan: written once, where the element
    // lacks it.
    QList<QPair<QByteArray, QJsonObject>> added;
    for (const TourTime &w : plan.windows) {
        if (w.state != TourTime::Deleted && (w.state == TourTime::Added || !w.text.isEmpty()) && held(w) < 0)
            added.append({w.text, QJsonObject{{QStringLiteral("begin"), w.begin.toString(kTimeFormat)},
                                              {QStringLiteral("end"), w.end.toString(kTimeFormat)}}});
    }
    for (const QByteArray &refused : plan.refused) {
        const QJsonValue value = QJsonDocument::fromJson('[' + refused + ']').array().at(0);
        bool there = false;
        for (int k = 0; k < windows.size() && !there; ++k)
            there = !gone.contains(k) && windows.at(k) == value;
        if (!there)
            added.append({refused, QJsonObject()});
    }
    // A further element's window (another writer's, put there since the read; or one read from
    // it, added above): written once, but for a window deleted here. A window is its begin and
    // end; what reads as none is compared as written.
    const auto span = [](const QJsonValue &value) {
        const QJsonObject o = value.toObject();
        return qMakePair(QTime::fromString(o.value(QStringLiteral("begin")).toString(), kTimeFormat),
                         QTime::fromString(o.value(QStringLiteral("end")).toString(), kTimeFormat));
    };
    const auto sameWindow = [&span](const QJsonValue &a, const QJsonValue &b) {
        const auto x = span(a), y = span(b);
        return x.first.isValid() && x.second.isValid() ? x == y : a == b;
    };
    for (const QByteArray &item : further) {
        const QJsonValue value = QJsonDocument::fromJson('[' + item + ']').array().at(0);
        bool there = false;
        for (const TourTime &w : plan.windows)
            there = there || (w.state == TourTime::Deleted && span(value) == qMakePair(w.begin, w.end));
        for (int k = 0; k < windows.size() && !there; ++k)
            there = !gone.contains(k) && sameWindow(windows.at(k), value);
        for (int k = 0; k < added.size() && !there; ++k) {
            const auto &entry = added.at(k);
            there = sameWindow(entry.first.isNull() ? QJsonValue(entry.second)
                                                    : QJsonDocument::fromJson('[' + entry.first + ']').array().at(0),
                               value);
        }
        if (!there)
            added.append({item, QJsonObject()});
    }
    if (gone.isEmpty() && added.isEmpty())
        return text;
    // No "time" yet: one after the last key. A "time" that is no array holds no windows: the
    // windows added take its place.
    Members members = objectMembers(text, rootSpan(text), QStringLiteral("time"));
    if (!members.value.isValid() || text.at(members.value.begin) != '[')
        text = withMember(text, QStringLiteral("time"), "[]");
    members = objectMembers(text, rootSpan(text), QStringLiteral("time"));
    const Span times = members.value;
    const QVector<Span> old = arrayItems(text, times);
    const Layout layout = arrayLayout(text, times, old);
    QList<Item> items;
    for (int k = 0; k < old.size(); ++k)
        if (!gone.contains(k))
            items.append({k, QByteArray()});
    for (const auto &window : qAsConst(added))
        items.append({-1, window.first.isNull() ? newElement(window.second, layout) : window.first});
    return text.left(times.begin) + joinItems(text, times, old, layout, items) + text.mid(times.end);
}

// A "state" that is not a whole number within int range reads as 0.
int stateValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return 0;
    return int(d);
}

// The position in the facade's scheme of the task of that id: the plans need not stand in the
// scheme's order. -1 when the scheme has no such task.
int schemePosition(int taskId)
{
    const XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
    for (int i = 0; taskId >= 0 && i < scheme->TaskCount(); ++i)
        if (scheme->TaskAt(i)->Id() == taskId)
            return i;
    return -1;
}

// The id of the task the runner runs; -1 when none runs.
int runningTaskId()
{
    const CGlobalRegistry *reg = CGlobalRegistry::instance();
    return reg->m_planState == 1 ? reg->m_planTaskId : -1;
}

void checkScheduledEntry()
{
    if (!CClient::isRunning())
        return;
    if (QAction *entry = CClient::instance()->tourPlanActions()->actions().value(2))
        entry->setChecked(true);
}

} // namespace

const QString CTourPlanMonitor::TaskIdKey = QStringLiteral("taskId");

CTourPlanMonitor::CTourPlanMonitor()
{
    m_model = new QStandardItemModel(this);
    m_switchPause = new QTimer(this);
    m_switchPause->setSingleShot(true);
    m_switchPause->setInterval(1000);
    connect(m_switchPause, &QTimer::timeout, this, &CTourPlanMonitor::runSwitches);
    // Queued always: the worker ticks with the plans locked.
    connect(this, &CTourPlanMonitor::sendTimingTask, this, &CTourPlanMonitor::onTimingTask, Qt::QueuedConnection);
    clearPlans();
    loadPlans();
    updateModel();
}

CTourPlanMonitor::~CTourPlanMonitor()
{
    stopMonitor();
    m_stopRequested.storeRelease(1);
    wait();
}

QString CTourPlanMonitor::planFilePath()
{
    QString user;
    QString server;
    QString port;
    planLogin(&user, &server, &port);
    return planFilePath(user, server, port);
}

QString CTourPlanMonitor::planFilePath(const QString &user, const QString &server, const QString &port)
{
    // user@server_port.json: the user holds no '@' and the port no '_' (escaped), so that no
    // two logins meet in one name; the port in one spelling.
    return CInitLanguage::instance()->appPath() + QLatin1Char('/') + namePart(user, QLatin1Char('@')) + QLatin1Char('@')
        + namePart(server, QChar()) + QLatin1Char('_') + namePart(ServerPort::canonical(port), QLatin1Char('_'))
        + QStringLiteral(".json");
}

QString CTourPlanMonitor::olderPlanFilePath(const QString &user, QString server, const QString &port)
{
    server.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString portPart = port.trimmed().isEmpty() ? QString() : QLatin1Char('_') + safePart(port.trimmed());
    return CInitLanguage::instance()->appPath() + QLatin1Char('/') + safePart(user) + QLatin1Char('_') + safePart(server)
        + portPart + QStringLiteral(".json");
}

QString CTourPlanMonitor::planReadPath()
{
    QString user;
    QString server;
    QString port;
    planLogin(&user, &server, &port);
    const QString own = planFilePath(user, server, port);
    if (QFile::exists(own))
        return own;
    // The login's file of the name older versions gave it (its port as typed, or as a number)
    // is moved over to its name now, once; while it cannot be, it is read where it is.
    QStringList ports{port.trimmed(), ServerPort::canonical(port)};
    ports.removeDuplicates();
    ports.removeAll(QString());
    for (const QString &older : ports) {
        const QString path = olderPlanFilePath(user, server, older);
        if (!QFile::exists(path))
            continue;
        if (QFile::rename(path, own))
            return own;
        qCWarning(lcTour) << "the tour plan file" << path << "could not be moved to" << own;
        return path;
    }
    // The one named without the port stays for every port of the address: read until the
    // login's own is written.
    const QString shared = olderPlanFilePath(user, server, QString());
    return QFile::exists(shared) ? shared : own;
}

int CTourPlanMonitor::minutesOfDay(const QTime &time)
{
    return time.hour() * 60 + time.minute();
}

int CTourPlanMonitor::endMinute(const QTime &end)
{
    // 23:59, the latest end a window can have, runs to the day's end: a night plan of 22:00 -
    // 23:59 and 00:00 - 06:00 runs through midnight, and the minute 23:59 is the plan's.
    const int minute = minutesOfDay(end);
    return minute == 23 * 60 + 59 ? 24 * 60 : minute;
}

void CTourPlanMonitor::run()
{
    while (!m_stopRequested.loadAcquire()) {
        tick();
        for (int waited = 0; waited < TickMs && !m_stopRequested.loadAcquire(); waited += kTickSliceMs)
            platform::clock()->sleepMs(kTickSliceMs);
    }
    m_stopRequested.storeRelease(0);
}

void CTourPlanMonitor::tick()
{
    const int now = minutesOfDay(platform::clock()->now().time());
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_plans.size() && runState() == 3; ++i) {
            TourPlan &plan = m_plans[i];
            if (!m_taskIds.contains(plan.taskId))
                continue;
            // Whether a window of the plan holds this minute: an end then leaves the task on.
            bool asked = false;
            for (const TourTime &window : qAsConst(plan.windows))
                asked = asked
                    || (window.state == TourTime::Saved && minutesOfDay(window.begin) <= now
                        && now < endMinute(window.end));
            // What holds now decides, not the minutes passed: after the clock went back (the
            // night summer time ends, a clock set by hand) a window runs again or ends by it.
            for (TourTime &window : plan.windows) {
                // A window deleted while it runs holds no more: its task ends at this tick, not
                // at the schedule's stop.
                const bool deletedRunning = window.state == TourTime::Deleted && window.running;
                if (window.state != TourTime::Saved && !deletedRunning)
                    continue;
                const bool holds = window.state == TourTime::Saved && minutesOfDay(window.begin) <= now
                    && now < endMinute(window.end);
                if (holds && !window.running) {
                    m_timedPlans.enqueue(plan.taskId);
                    emit sendTimingTask(i, true);
                    window.running = true;
                    changed = true;
                } else if (!holds && window.running) {
                    if (!asked) {
                        m_timedPlans.enqueue(plan.taskId);
                        emit sendTimingTask(i, false);
                    }
                    window.running = false;
                    changed = true;
                }
            }
        }
    }
    // Models and the scheme belong to the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [this, changed] {
            // Not after the facade has shut down at the end of the run.
            const bool synced = CClient::isRunning() && syncPlans();
            if (changed || synced)
                updateModel();
            if (synced)
                emit plansChanged();
        },
        Qt::QueuedConnection);
}

void CTourPlanMonitor::onTimingTask(int pos, bool start)
{
    // The plan the tick meant, by its task: the plan list may have been reloaded or changed
    // since, so that pos stands for another plan now.
    int task = -1;
    {
        QMutexLocker lock(&m_mutex);
        if (m_timedPlans.isEmpty()) {
            if (pos < 0 || pos >= m_plans.size())
                return;
            task = m_plans.at(pos).taskId;
        } else {
            task = m_timedPlans.dequeue();
        }
    }
    // A tick's switch that arrives after the schedule was stopped or paused (a stop at quit or
    // at a lost server link) switches nothing: the stop has switched off what ran.
    if (runState() != 3)
        return;
    switchPlan(task, start, true);
}

void CTourPlanMonitor::monitorPlan(int pos, bool start)
{
    int own = -1;
    {
        QMutexLocker lock(&m_mutex);
        if (pos < 0 || pos >= m_plans.size())
            return;
        own = m_plans.at(pos).taskId;
    }
    switchPlan(own, start, false);
}

void CTourPlanMonitor::setSwitchPauseMs(int ms)
{
    m_switchPause->setInterval(qMax(0, ms));
}

bool CTourPlanMonitor::switchPending() const
{
    return m_switchPause->isActive() || !m_switches.isEmpty();
}

void CTourPlanMonitor::switchPlan(int own, bool start, bool timed)
{
    PlanSwitch asked;
    asked.plan = own;
    asked.start = start;
    asked.timed = timed;
    asked.serial = m_nextSwitch++;
    m_switches.enqueue(asked);
    runSwitches();
}

void CTourPlanMonitor::runSwitches()
{
    // A task switched off lets its windows close before the next one opens them: the next step
    // waits for the pause, on the timer, while the program goes on.
    while (!m_switchPause->isActive() && !m_switches.isEmpty()) {
        // Not after the facade has shut down at the end of the run.
        if (!CClient::isRunning()) {
            m_switches.clear();
            return;
        }
        // A copy: switching off stops the runner, and whatever runs inside that call (a box's
        // event loop, a queued tick) may take the head from the queue.
        const PlanSwitch next = m_switches.head();
        if (next.timed && runState() != 3) {
            // The schedule stopped or paused meanwhile: a start it asked for waits for a tick
            // of a running schedule.
            const PlanSwitch dropped = m_switches.dequeue();
            if (dropped.start)
                unmarkRunning(dropped.plan);
            continue;
        }
        if (!next.offDone) {
            m_switches.head().offDone = true;
            const OffResult off = switchOff(next.plan, next.start);
            // Found again by its serial: a call inside may have carried it out already.
            int at = -1;
            for (int i = 0; i < m_switches.size() && at < 0; ++i)
                if (m_switches.at(i).serial == next.serial)
                    at = i;
            if (at < 0) {
                if (off == OffResult::SwitchedOff && !m_switchPause->isActive())
                    m_switchPause->start();
                continue;
            }
            if (off == OffResult::Finished || !next.start) {
                m_switches.removeAt(at);
                if (off == OffResult::SwitchedOff)
                    m_switchPause->start();
                continue;
            }
            if (off == OffResult::SwitchedOff) {
                m_switchPause->start();
                continue;
            }
        }
        const PlanSwitch on = m_switches.dequeue();
        switchOn(on.plan);
    }
}

CTourPlanMonitor::OffResult CTourPlanMonitor::switchOff(int own, bool start)
{
    const int running = runningTaskId();
    // A beginning of the plan whose task already runs (a window meeting the one before it)
    // leaves the task running rather than restarting the tour.
    if (start && running >= 0 && running == own) {
        if (schemePosition(own) >= 0)
            checkScheduledEntry();
        return OffResult::Finished;
    }
    // A beginning first switches off whatever other plan task runs; an end switches
    // off only its own task, so that a window of another plan beginning at that minute goes on.
    if (running < 0 || (!start && running != own))
        return OffResult::NothingOff;
    bool planned = false;
    {
        QMutexLocker lock(&m_mutex);
        planned = m_idIndex.contains(running);
    }
    const int position = planned ? schemePosition(running) : -1;
    if (position >= 0) {
        CClient::instance()->onMonitorPlan(position);
    } else if (!start && !planned && schemePosition(running) < 0) {
        // Its task went from the scheme: the runner stops under the name it runs by.
        CClient::instance()->onMonitorPlan(CGlobalRegistry::instance()->m_planTaskName);
        return OffResult::SwitchedOff;
    }
    // A plan switched off by another's beginning no longer runs: its windows are marked so,
    // and one that holds again later begins again.
    if (start && running != own) {
        bool marked = false;
        {
            QMutexLocker lock(&m_mutex);
            for (TourPlan &plan : m_plans) {
                if (plan.taskId != running)
                    continue;
                for (TourTime &window : plan.windows) {
                    marked = marked || window.running;
                    window.running = false;
                }
            }
        }
        if (marked)
            updateModel();
    }
    return position >= 0 ? OffResult::SwitchedOff : OffResult::NothingOff;
}

void CTourPlanMonitor::switchOn(int own)
{
    // Started meanwhile (from the Tour menu while the pause ran): switching it again would
    // switch it off.
    if (own >= 0 && runningTaskId() == own) {
        if (schemePosition(own) >= 0)
            checkScheduledEntry();
        return;
    }
    const int position = schemePosition(own);
    if (position >= 0) {
        CClient::instance()->onMonitorPlan(position);
        checkScheduledEntry();
    }
}

void CTourPlanMonitor::unmarkRunning(int taskId)
{
    bool marked = false;
    {
        QMutexLocker lock(&m_mutex);
        for (TourPlan &plan : m_plans) {
            if (plan.taskId != taskId)
                continue;
            for (TourTime &window : plan.windows) {
                marked = marked || window.running;
                window.running = false;
            }
        }
    }
    if (marked)
        updateModel();
}

int CTourPlanMonitor::startMonitor()
{
    if (runState() == 3)
        return 0;
    m_stopRequested.storeRelease(0);
    QThread::start();
    setRunState(3);
    saveState(3);
    return 0;
}

int CTourPlanMonitor::stopMonitor()
{
    if (runState() == 0)
        return 0;
    m_stopRequested.storeRelease(1);
    for (int i = 0; i < 10 && m_stopRequested.loadAcquire() && isRunning(); ++i)
        platform::clock()->sleepMs(kTickSliceMs);
    // Switches the schedule asked for and not carried out yet go with it: what runs is
    // switched off below, at once.
    m_switches.clear();
    m_switchPause->stop();
    QList<int> running;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_plans.size(); ++i) {
            for (TourTime &window : m_plans[i].windows) {
                if (window.running) {
                    window.running = false;
                    running << i;
                    break;
                }
            }
        }
    }
    for (int i : running)
        monitorPlan(i, false);
    setRunState(0);
    saveState(0);
    updateModel();
    return 0;
}

QStandardItemModel *CTourPlanMonitor::addPlanTime(const QString &name, const QString &beginText,
                                                  const QString &endText, int state)
{
    return addPlanTime(-1, name, beginText, endText, state);
}

QStandardItemModel *CTourPlanMonitor::addPlanTime(int taskId, const QString &name, const QString &beginText,
                                                  const QString &endText, int state)
{
    int plan = -1;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_plans.size() && plan < 0; ++i)
            if (taskId >= 0 ? m_plans.at(i).taskId == taskId : m_plans.at(i).name == name)
                plan = i;
    }
    if (!insertPlanTime(plan, beginText, endText, state)) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.AddTaskTime"),
                              CInitLanguage::text("Tip.Time conflict or time resolution error"), QMessageBox::Yes, m_boxParent);
        return m_model;
    }
    updateModel();
    return m_model;
}

bool CTourPlanMonitor::insertPlanTime(int plan, const QString &beginText, const QString &endText,
                                      int state, const QByteArray &text, int at)
{
    const QTime beginTime = QTime::fromString(beginText, kTimeFormat);
    const QTime endTime = QTime::fromString(endText, kTimeFormat);
    const int b = beginTime.isValid() ? minutesOfDay(beginTime) : -61;
    const int e = endTime.isValid() ? minutesOfDay(endTime) : -61;
    bool refused = e <= b || b < 0 || e < 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_keptStale) {
            m_keptWindows.clear();
            for (const TourPlan &plan : qAsConst(m_plans))
                for (const TourTime &w : plan.windows)
                    if (w.state != TourTime::Deleted)
                        m_keptWindows.append({minutesOfDay(w.begin), minutesOfDay(w.end)});
            m_keptStale = false;
        }
        for (int i = 0; i < m_keptWindows.size() && !refused; ++i) {
            const int wb = m_keptWindows.at(i).first;
            const int we = m_keptWindows.at(i).second;
            if ((wb <= b && b < we) || (wb < e && e <= we) || (b <= wb && e >= we))
                refused = true;
        }
        if (!refused) {
            if (plan >= 0 && plan < m_plans.size()) {
                TourTime window;
                window.state = state;
                window.begin = beginTime;
                window.end = endTime;
                window.key = m_nextKey++;
                window.text = text;
                window.at = at;
                m_plans[plan].windows.append(window);
                m_keptWindows.append({b, e});
            }
        }
    }
    return !refused;
}

QStandardItemModel *CTourPlanMonitor::removePlanTime(int row)
{
    // The window the row shows, by its key: the plans may have changed since the table was
    // built (a task gone from the scheme takes its plan along), so that the row's number
    // counts another plan's window now.
    const QModelIndex shown = row >= 0 ? m_model->index(row, 0) : QModelIndex();
    return removePlanWindow(shown.isValid() ? shown.data(WindowKeyRole).toULongLong() : 0);
}

QStandardItemModel *CTourPlanMonitor::removePlanWindow(quint64 key)
{
    if (key != 0) {
        QMutexLocker lock(&m_mutex);
        bool done = false;
        for (TourPlan &plan : m_plans) {
            for (int w = 0; w < plan.windows.size() && !done; ++w) {
                if (plan.windows.at(w).state == TourTime::Deleted || plan.windows.at(w).key != key)
                    continue;
                if (plan.windows.at(w).state == TourTime::Added)
                    plan.windows.removeAt(w);
                else
                    plan.windows[w].state = TourTime::Deleted;
                done = true;
            }
            if (done)
                break;
        }
        m_keptStale = m_keptStale || done;
    }
    updateModel();
    return m_model;
}

void CTourPlanMonitor::updateModel()
{
    m_model->removeRows(0, m_model->rowCount());
    m_model->setColumnCount(4);
    m_model->setHorizontalHeaderLabels({CInitLanguage::text("TourPlanGroup.PlanName"), CInitLanguage::text("TourPlanGroup.Time"),
                                        CInitLanguage::text("TourPlanGroup.Playing"), QString()});
    const QList<TourPlan> plans = this->plans();
    for (const TourPlan &plan : plans) {
        for (const TourTime &w : plan.windows) {
            if (w.state == TourTime::Deleted)
                continue;
            auto *playing = new QStandardItem;
            if (w.running) {
                playing->setText(CInitLanguage::text("TourPlanGroup.Playing"));
                playing->setForeground(QBrush(QColor(0, 139, 0)));
            } else {
                playing->setText(CInitLanguage::text("TourPlanGroup.NotPlaying"));
            }
            auto *name = new QStandardItem(plan.name);
            name->setData(w.key, WindowKeyRole);
            m_model->appendRow({name,
                                new QStandardItem(w.begin.toString(kTimeFormat) + QStringLiteral(" - ")
                                                  + w.end.toString(kTimeFormat)),
                                playing, new QStandardItem(CInitLanguage::text("TourPlanGroup.Delete"))});
        }
    }
}

void CTourPlanMonitor::reindex()
{
    m_idIndex.clear();
    m_nameIndex.clear();
    for (int i = 0; i < m_plans.size(); ++i) {
        const TourPlan &plan = m_plans.at(i);
        if (plan.taskId >= 0)
            m_idIndex.insert(plan.taskId, i);
        else if (!m_nameIndex.contains(plan.name))
            m_nameIndex.insert(plan.name, i);
    }
}

int CTourPlanMonitor::planForObject(int taskId, const QString &name)
{
    const int found = taskId >= 0 ? m_idIndex.value(taskId, -1) : m_nameIndex.value(name, -1);
    if (found >= 0)
        return found;
    TourPlan plan;
    plan.name = name;
    plan.taskId = taskId;
    m_plans.append(plan);
    if (taskId >= 0)
        m_idIndex.insert(taskId, m_plans.size() - 1);
    else
        m_nameIndex.insert(name, m_plans.size() - 1);
    return m_plans.size() - 1;
}

void CTourPlanMonitor::removePlan(int taskId)
{
    QMutexLocker lock(&m_mutex);
    const int i = m_idIndex.value(taskId, -1);
    if (taskId < 0 || i < 0)
        return;
    m_keptStale = m_keptStale || !m_plans.at(i).windows.isEmpty();
    m_plans.removeAt(i);
    reindex();
}

bool CTourPlanMonitor::syncPlans()
{
    XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
    QSet<int> ids;
    // Plans read by their name that now know their task: the file learns the ids.
    QHash<QString, int> learnt;
    // Tasks gone from the scheme whose plan had a window running.
    QSet<int> goneRunning;
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        int k = 0;
        for (MonitorTask *task = scheme->FirstTask(); task; task = scheme->NextTask(), ++k) {
            const int id = task->Id();
            const QString name = taskText(task->Name());
            ids.insert(id);
            const int own = m_idIndex.value(id, -1);
            if (own >= 0) {
                // A rename keeps the task's plan.
                if (m_plans.at(own).name != name) {
                    m_plans[own].name = name;
                    changed = true;
                }
                continue;
            }
            const int named = m_nameIndex.value(name, -1);
            if (named >= 0) {
                m_plans[named].taskId = id;
                learnt.insert(m_plans.at(named).fileName, id);
                reindex();
                changed = true;
                continue;
            }
            TourPlan plan;
            plan.name = name;
            plan.taskId = id;
            if (k >= m_plans.size())
                m_plans.append(plan);
            else
                m_plans.insert(k, plan);
            reindex();
            changed = true;
        }
        // The plans of tasks no longer in the scheme go, in one pass.
        m_taskIds = ids;
        QList<TourPlan> kept;
        kept.reserve(m_plans.size());
        for (const TourPlan &plan : qAsConst(m_plans)) {
            if (ids.contains(plan.taskId)) {
                kept.append(plan);
                continue;
            }
            m_keptStale = m_keptStale || !plan.windows.isEmpty();
            for (const TourTime &w : plan.windows)
                if (w.running)
                    goneRunning.insert(plan.taskId);
        }
        if (kept.size() != m_plans.size()) {
            m_plans = kept;
            reindex();
            changed = true;
        }
    }
    learnt.remove(QString());
    if (!learnt.isEmpty())
        writeTaskIds(learnt);
    endGoneTasks(goneRunning);
    return changed;
}

void CTourPlanMonitor::endGoneTasks(const QSet<int> &ran)
{
    // A task deleted elsewhere while its window ran here (the scheme read again holds it no
    // more): its plan is gone, so no window's end would switch it off; it ends now.
    for (int id : ran)
        if (id >= 0 && !m_taskIds.contains(id) && runningTaskId() == id)
            switchPlan(id, false, false);
}

void CTourPlanMonitor::writeTaskIds(const QHash<QString, int> &ids)
{
    QJsonDocument doc;
    QByteArray text;
    if (!readPlanFile(&doc, &text) || !doc.isArray())
        return;
    const QJsonArray array = doc.array();
    const Span root = rootSpan(text);
    const QVector<Span> old = arrayItems(text, root);
    if (old.size() != array.size())
        return;
    QList<Item> items;
    bool any = false;
    for (int k = 0; k < old.size(); ++k) {
        const QJsonObject object = array.at(k).toObject();
        const auto id = ids.constFind(object.value(QStringLiteral("name")).toString());
        if (!array.at(k).isObject() || object.contains(kStateKey) || objectTaskId(object) >= 0 || id == ids.constEnd()) {
            items.append({k, QByteArray()});
            continue;
        }
        items.append({k, withMember(spanText(text, old.at(k)), TaskIdKey, QByteArray::number(id.value()))});
        any = true;
    }
    if (!any)
        return;
    const QString path = planFilePath();
    QStringList tried;
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
        tried << it.key() + QLatin1Char('=') + QString::number(it.value());
    std::sort(tried.begin(), tried.end());
    const QString attempt = path + QLatin1Char('\n') + tried.join(QLatin1Char('\n'));
    if (m_idWritesFailed.contains(attempt))
        return;
    // Nobody asked for this write: a failure is a notice, and the ids are asked for again at
    // the next reading of the file.
    if (!writePlanFile(text.left(root.begin) + joinItems(text, root, old, arrayLayout(text, root, old), items)
                       + text.mid(root.end))) {
        m_idWritesFailed.insert(attempt);
        WriteFailures::report(path);
    }
}

QStringList CTourPlanMonitor::planNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const TourPlan &plan : m_plans)
        names << plan.name;
    return names;
}

QList<TourPlan> CTourPlanMonitor::plans() const
{
    QMutexLocker lock(&m_mutex);
    return m_plans;
}

int CTourPlanMonitor::savePlans()
{
    // The plans held, in list order.
    QList<TourPlan> held;
    {
        QMutexLocker lock(&m_mutex);
        bool running = false;
        for (const TourPlan &plan : qAsConst(m_plans))
            for (const TourTime &w : plan.windows)
                running = running || w.running;
        if (running) {
            lock.unlock();
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.SaveConfig"),
                                  CInitLanguage::text("Tip.A task is being executed Save failed!"), QMessageBox::Yes, m_boxParent);
            return -1;
        }
        held = m_plans;
    }
    const QString path = planFilePath();
    // A file the plans could not be read from is kept beside the new one, never replaced unseen.
    if (planReadPath() == path && !unreadablePlanFile().isEmpty()
        && !SavedFile::keepAside(path, unreadableCopyPath())) {
        qCWarning(lcTour) << "the unreadable tour plan file could not be kept as" << unreadableCopyPath();
        return WriteFailed;
    }
    // What the file holds besides the plans held here stays as written, where it stands: the
    // state, plans of tasks the scheme lacks at this moment, elements another writer put in.
    // The slots of the plans held take them in list order; plans new to the file follow the
    // last of those slots.
    QJsonDocument doc;
    QByteArray text;
    QJsonArray before;
    if (readPlanFile(&doc, &text) && doc.isArray())
        before = doc.array();
    else
        text = QJsonDocument(QJsonArray()).toJson(QJsonDocument::Indented);
    const Span root = rootSpan(text);
    const QVector<Span> old = arrayItems(text, root);
    if (old.size() != before.size()) {
        qCWarning(lcTour) << "the tour plan file" << planReadPath() << "was not taken apart as it reads; not written";
        return WriteFailed;
    }
    const Layout layout = arrayLayout(text, root, old);
    // The objects of the plans held: those of their tasks' ids, and those without an id that
    // they were read from by name.
    QSet<int> heldIds;
    QSet<QString> heldNames;
    for (const TourPlan &plan : qAsConst(held)) {
        heldIds.insert(plan.taskId);
        if (plan.fileTaskId < 0 && !plan.fileName.isNull())
            heldNames.insert(plan.fileName);
        else if (plan.taskId < 0)
            heldNames.insert(plan.name);
    }
    // Each plan's elements as the file holds them now: what another writer put in them since the
    // read stays. The first is the plan's; the windows of the others go into it.
    const auto current = [&before, &text, &old](const TourPlan &plan) {
        QList<QByteArray> found;
        for (int k = 0; k < before.size(); ++k) {
            const QJsonObject object = before.at(k).toObject();
            if (!before.at(k).isObject() || object.contains(kStateKey))
                continue;
            const int taskId = objectTaskId(object);
            const QString name = object.value(QStringLiteral("name")).toString();
            const bool same = taskId >= 0 ? taskId == plan.taskId
                : plan.fileTaskId < 0 && !plan.fileName.isNull() ? name == plan.fileName
                                                                  : plan.taskId < 0 && name == plan.name;
            if (same)
                found << spanText(text, old.at(k));
        }
        return found;
    };
    QVector<QByteArray> written(held.size());
    const auto elementOf = [&](int index) {
        const QList<QByteArray> elements = current(held.at(index));
        QList<QByteArray> further;
        for (int e = 1; e < elements.size(); ++e)
            further += timeItems(elements.at(e));
        written[index] = planElement(held.at(index), layout, elements.value(0), further);
        return written.at(index);
    };
    QList<Item> items;
    int next = 0;
    int after = -1;
    for (int k = 0; k < before.size(); ++k) {
        const QJsonValue element = before.at(k);
        const QJsonObject object = element.toObject();
        const int taskId = objectTaskId(object);
        const bool heldPlan = element.isObject() && !object.contains(kStateKey)
            && (taskId >= 0 ? heldIds.contains(taskId) : heldNames.contains(object.value(QStringLiteral("name")).toString()));
        if (!heldPlan) {
            items.append({k, QByteArray()});
            continue;
        }
        // A second object of a plan held was read into that plan: it is written once.
        if (next < held.size()) {
            items.append({k, elementOf(next++)});
            after = items.size();
        }
    }
    for (int at = after < 0 ? items.size() : after; next < held.size(); ++at)
        items.insert(at, {-1, elementOf(next++)});
    if (!writePlanFile(text.left(root.begin) + joinItems(text, root, old, layout, items) + text.mid(root.end))) {
        qCWarning(lcTour) << "the tour plans could not be written to" << path;
        return WriteFailed;
    }
    // Saved only once the file holds them: windows that were not written are not switched.
    // The file holds each plan as written: the windows deleted are gone from it, and what was
    // read from further objects is in the plan's own; a later save finds them there.
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_plans.size(); ++i) {
        TourPlan &plan = m_plans[i];
        const bool same = i < held.size() && held.at(i).name == plan.name && held.at(i).taskId == plan.taskId;
        for (int w = plan.windows.size() - 1; w >= 0; --w) {
            TourTime &window = plan.windows[w];
            if (window.state != TourTime::Deleted) {
                window.state = TourTime::Saved;
                if (same)
                    window.text.clear();
            } else if (same && !window.running) {
                plan.windows.removeAt(w);
            }
        }
        if (same) {
            plan.text = written.at(i);
            plan.refused.clear();
        }
    }
    m_keptStale = true;
    return 0;
}

QString CTourPlanMonitor::unreadableCopyPath()
{
    return planFilePath() + QStringLiteral(".unread");
}

void CTourPlanMonitor::loadPlans()
{
    QJsonDocument doc;
    QByteArray text;
    if (!readPlanFile(&doc, &text) || !doc.isArray()) {
        // Told once for the same content: the plans are missing from the list for a reason.
        const QByteArray unreadable = unreadablePlanFile();
        const QString readPath = planReadPath();
        const QString load = readPath + QStringLiteral("\nunreadable\n") + QString::number(qHash(unreadable));
        if (unreadable.isEmpty() || m_noticedLoads.contains(load))
            return;
        m_noticedLoads.insert(load);
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                              CInitLanguage::text("Tip.The tour plan file %1 could not be read: it is kept as %2 when the plans are saved")
                                  .arg(QDir::toNativeSeparators(readPath),
                                       // A file of the older name is not written over: it stays.
                                       QDir::toNativeSeparators(readPath == planFilePath()
                                                                    ? SavedFile::asidePath(readPath, unreadableCopyPath())
                                                                    : readPath)),
                              QMessageBox::Yes, m_boxParent);
        return;
    }
    QStringList refused;
    const QJsonArray elements = doc.array();
    // Each plan and window keeps the text the file spells it in, for the save.
    QVector<Span> spans = arrayItems(text, rootSpan(text));
    if (spans.size() != elements.size())
        spans.clear();
    for (int k = 0; k < elements.size(); ++k) {
        const QJsonValue element = elements.at(k);
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        if (object.contains(kStateKey))
            continue;
        const QString name = object.value(QStringLiteral("name")).toString();
        const int taskId = objectTaskId(object);
        const QByteArray objectText = spans.isEmpty() ? QJsonDocument(object).toJson(QJsonDocument::Compact)
                                                      : spanText(text, spans.at(k));
        // Plans are found by their task's id; objects written before they carried it, by name.
        bool first = false;
        int plan = -1;
        {
            QMutexLocker lock(&m_mutex);
            plan = planForObject(taskId, name);
            if (m_plans.at(plan).text.isEmpty()) {
                TourPlan &read = m_plans[plan];
                read.text = objectText;
                read.fileName = name;
                read.fileTaskId = taskId;
                first = true;
            }
        }
        const QJsonArray times = object.value(QStringLiteral("time")).toArray();
        QVector<Span> timeSpans = arrayItems(objectText, objectMembers(objectText, rootSpan(objectText), QStringLiteral("time")).value);
        if (timeSpans.size() != times.size())
            timeSpans.clear();
        for (int j = 0; j < times.size(); ++j) {
            const QJsonObject window = times.at(j).toObject();
            const QByteArray windowText = timeSpans.isEmpty() ? QJsonDocument(window).toJson(QJsonDocument::Compact)
                                                              : spanText(objectText, timeSpans.at(j));
            // The item model is rebuilt once, by the callers, after the whole file.
            const QString begin = window.value(QStringLiteral("begin")).toString();
            const QString end = window.value(QStringLiteral("end")).toString();
            if (!insertPlanTime(plan, begin, end, TourTime::Saved, first ? QByteArray() : windowText, first ? j : -1)) {
                refused << name + QLatin1Char('\t') + begin + QLatin1Char('\t') + end;
                // Those of the plan's text stay in it.
                if (first)
                    continue;
                QMutexLocker lock(&m_mutex);
                m_plans[plan].refused.append(windowText);
            }
        }
    }
    if (refused.isEmpty())
        return;
    // One notice for the whole file, however many windows it refused, and once: the same
    // windows of the same file refused again (at login, at each start of the schedule, at each
    // showing of the dialog) bring no new notice. They stay in the file as they are.
    const QString load = planReadPath() + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    if (m_noticedLoads.contains(load))
        return;
    m_noticedLoads.insert(load);
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.AddTaskTime"),
                          CInitLanguage::text("Tip.%1 time windows of the plan file were left out").arg(refused.size()),
                          QMessageBox::Yes, m_boxParent);
}

void CTourPlanMonitor::clearPlans()
{
    QMutexLocker lock(&m_mutex);
    m_plans.clear();
    m_idIndex.clear();
    m_nameIndex.clear();
    m_keptWindows.clear();
    m_keptStale = false;
}

QStandardItemModel *CTourPlanMonitor::reloadPlans()
{
    // A window that runs keeps running through the reload (the dialog shown while the schedule
    // runs): its end still switches its task off, and the table shows it playing.
    // By the plan's task, known after the synchronisation.
    const auto windowKey = [](const TourPlan &plan, const TourTime &w) {
        return QString::number(plan.taskId) + QLatin1Char('\n') + w.begin.toString(kTimeFormat) + QLatin1Char('-')
            + w.end.toString(kTimeFormat);
    };
    QSet<QString> running;
    QSet<int> runningTasks;
    {
        QMutexLocker lock(&m_mutex);
        for (const TourPlan &plan : qAsConst(m_plans))
            for (const TourTime &w : plan.windows)
                if (w.running) {
                    running.insert(windowKey(plan, w));
                    runningTasks.insert(plan.taskId);
                }
    }
    clearPlans();
    loadPlans();
    // A task id the file could not take is asked for again at each reading.
    m_idWritesFailed.clear();
    syncPlans();
    endGoneTasks(runningTasks);
    if (!running.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        for (TourPlan &plan : m_plans)
            for (TourTime &w : plan.windows)
                w.running = w.state == TourTime::Saved && running.contains(windowKey(plan, w));
    }
    updateModel();
    return m_model;
}

void CTourPlanMonitor::saveState(int state)
{
    QJsonDocument doc;
    QByteArray text;
    // A top level that is not an array is a file the plans cannot be read from: it is kept as it
    // is, for the operator's save to set aside, not replaced by a state nobody asked to write.
    if (!readPlanFile(&doc, &text) || !doc.isArray())
        return;
    // Only the state's value changes; the rest of the file stays as written.
    const QJsonArray array = doc.array();
    const Span root = rootSpan(text);
    const QVector<Span> old = arrayItems(text, root);
    if (old.size() != array.size()) {
        qCWarning(lcTour) << "the tour plan file" << planReadPath() << "was not taken apart as it reads; no state written";
        return;
    }
    bool found = false;
    for (int i = 0; i < array.size() && !found; ++i) {
        const QJsonObject object = array.at(i).toObject();
        if (!array.at(i).isObject() || !object.contains(kStateKey))
            continue;
        found = true;
        // A value that reads as this state already (3.0 for 3) stays as written.
        const QJsonValue value = object.value(kStateKey);
        if (value.isDouble() && value.toDouble() == state)
            break;
        const Span at = objectMembers(text, old.at(i), kStateKey).value;
        text.replace(at.begin, at.end - at.begin, QByteArray::number(state));
    }
    if (!found) {
        const Layout layout = arrayLayout(text, root, old);
        QList<Item> items;
        for (int k = 0; k < old.size(); ++k)
            items.append({k, QByteArray()});
        items.append({-1, newElement(QJsonObject{{kStateKey, state}}, layout)});
        text = text.left(root.begin) + joinItems(text, root, old, layout, items) + text.mid(root.end);
    }
    // The state follows a start or stop, not a save the operator asked for: a failure is a notice.
    if (!writePlanFile(text))
        WriteFailures::report(planFilePath());
}

int CTourPlanMonitor::readState()
{
    QJsonDocument doc;
    if (!readPlanFile(&doc) || !doc.isArray())
        return 4;
    for (const QJsonValue &element : doc.array()) {
        const QJsonObject object = element.toObject();
        if (object.contains(kStateKey))
            return stateValue(object.value(kStateKey));
    }
    return 4;
}
