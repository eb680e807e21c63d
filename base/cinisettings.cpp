#include "cinisettings.h"

#include "filelock.h"
#include "gbtextcut.h"
#include "savedfile.h"

#include <QAtomicInt>
#include <QCache>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <limits>

// The records IniFileData keeps (the header names that class), so not file-local.
// One entry of a file: the key as written (for writing) and its order.
struct IniEntry
{
    QString original;
    int position = -1;
    QVariant value;
    // The value's text as the file holds it (another writer's quotes, spaces, escapes, UTF-8 or
    // GB18030 bytes): written back as it was until the value is set to another.
    QByteArray raw;
    // The key as the file spells it (spaces, bytes above ASCII), written back so.
    QByteArray rawKey;
    // The header of the key's section as the file spells it ("[My Section]").
    QByteArray rawHeader;
    // Lines that stood before the key in the file and are no keys (comments, blank lines, lines
    // another writer wrote that the format does not take), each ending in LF (the file's line
    // ending when written); an entry of comments only holds those after a section's last key,
    // or, for a lead, those above the section's header.
    QByteArray comments;
    QByteArray lineComment; // ";..." after the value on its line
    bool commentsOnly = false;
    bool lead = false; // the lines above the header of a section read from the file
    // Read from the file: the length of its section's name with the "/" after it, so that the
    // key goes back under the header it was read from ("[a\b]" beside "[a]"); -1 for a new key.
    int sectionLength = -1;
};

// Raw lines of one section, parsed when one of its keys is first needed.
struct IniRawSection
{
    QString original; // section name with a trailing "/", or empty for the top level
    QByteArray header; // its header line as the file spells it; empty for the top level
    int position = 0;
    QByteArray data;
    // The blank and comment lines just above its header, each ending in LF; hasLead for a
    // section whose header the file holds (not the top level, nor a header repeated).
    QByteArray lead;
    bool hasLead = false;
};

// Both maps are keyed by the lower-case key; the order of writing comes from the positions.
using IniEntryMap = QHash<QString, IniEntry>;
using IniRawSectionMap = QMap<QString, IniRawSection>;

namespace {

inline QString lowerKey(const QString &key)
{
    const QChar *p = key.constData();
    const int n = key.size();
    int i = 0;
    for (; i < n; ++i) {
        const ushort c = p[i].unicode();
        if ((c >= 'A' && c <= 'Z') || c >= 0x80)
            break;
    }
    if (i == n)
        return key;
    for (int j = i; j < n; ++j) {
        if (p[j].unicode() >= 0x80)
            return key.toLower();
    }
    QString out(key);
    QChar *o = out.data();
    for (; i < n; ++i) {
        const ushort c = o[i].unicode();
        if (c >= 'A' && c <= 'Z')
            o[i] = QChar(ushort(c + 32));
    }
    return out;
}

// "/a//b/" -> "a/b"
QString normalizedKey(const QString &key)
{
    const QChar *p = key.constData();
    const int n = key.size();
    bool clean = n > 0 && p[0] != QLatin1Char('/') && p[n - 1] != QLatin1Char('/');
    for (int i = 1; clean && i < n; ++i) {
        if (p[i] == QLatin1Char('/') && p[i - 1] == QLatin1Char('/'))
            clean = false;
    }
    if (clean)
        return key;
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (p[i] == QLatin1Char('/')) {
            if (out.isEmpty() || out.endsWith(QLatin1Char('/')))
                continue;
        }
        out += p[i];
    }
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

const char hexDigitsUpper[] = "0123456789ABCDEF";

inline bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(uint c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return int(c - 'A' + 10);
}

void appendEscapedKey(const QString &key, QByteArray &out)
{
    out.reserve(out.size() + key.size() * 3 / 2);
    for (const QChar qc : key) {
        uint ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexDigitsUpper[ch / 16];
            out += hexDigitsUpper[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i) {
                code[i] = hexDigitsUpper[ch % 16];
                ch >>= 4;
            }
            out.append(code, 4);
        }
    }
}

void appendUnescapedKey(const char *data, int from, int to, QString &out)
{
    out.reserve(out.size() + (to - from));
    int i = from;
    while (i < to) {
        const uchar ch = uchar(data[i]);
        if (ch == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch == '%' && i + 1 < to) {
            int first = i + 1;
            int digits = 2;
            if (data[first] == 'U') {
                ++first;
                digits = 4;
            }
            if (first + digits <= to) {
                uint code = 0;
                bool ok = true;
                for (int k = 0; k < digits && ok; ++k) {
                    const uchar d = uchar(data[first + k]);
                    ok = isHexDigit(d);
                    code = code * 16 + (ok ? uint(hexValue(d)) : 0);
                }
                if (ok) {
                    out += QChar(ushort(code));
                    i = first + digits;
                    continue;
                }
            }
        }
        out += QLatin1Char(char(ch));
        ++i;
    }
}

void appendEscapedString(const QString &str, QByteArray &out)
{
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    const int start = out.size();
    out.reserve(start + str.size() * 3 / 2);
    for (const QChar qc : str) {
        const uint ch = qc.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfHex && isHexDigit(ch)) {
            out += "\\x";
            out += QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case 0:
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x";
                out += QByteArray::number(ch, 16);
                escapeNextIfHex = true;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// The variant through QDataStream, as "@Variant(...)".
QString streamedVariant(const QVariant &v)
{
    QByteArray a;
    {
        QDataStream s(&a, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_0);
        s << v;
    }
    return QLatin1String("@Variant(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
}

bool fitsInt(qint64 n) { return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(); }

QString variantToString(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString s = v.toString();
        if (s.startsWith(QLatin1Char('@')))
            s.prepend(QLatin1Char('@'));
        return s;
    }
    case QMetaType::QRect: {
        // A rectangle whose width or height does not fit an int (its corners can lie anywhere)
        // is kept by its corners.
        const QRect r = v.toRect();
        const qint64 width = qint64(r.right()) - r.left() + 1, height = qint64(r.bottom()) - r.top() + 1;
        if (!fitsInt(width) || !fitsInt(height))
            return streamedVariant(v);
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(width).arg(height);
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default:
        return streamedVariant(v);
    }
}

// "1 2 3 4" between the parentheses of "@Name(...)"; open is the index of "(".
bool splitNumbers(const QString &s, int open, int expected, int *out)
{
    const QStringRef inner = s.midRef(open + 1, s.size() - open - 2);
    const QVector<QStringRef> parts = inner.split(QLatin1Char(' '));
    if (parts.size() != expected)
        return false;
    for (int i = 0; i < expected; ++i)
        out[i] = parts.at(i).toInt();
    return true;
}

// A serialised variant is decoded only when its layout has been checked first: every count
// and length fits in the bytes that follow, containers nest at most MaxVariantDepth deep, and
// every type is one of those below. Reading anything else could allocate without bound or
// recurse until the stack runs out; such values stay text.
constexpr int MaxVariantDepth = 64;

class VariantChecker
{
public:
    explicit VariantChecker(const QByteArray &a) : m_p(a.constData()), m_end(a.constData() + a.size()) {}
    bool check() { return variant(0); }

private:
    bool skip(qint64 n)
    {
        if (n < 0 || n > m_end - m_p)
            return false;
        m_p += n;
        return true;
    }
    bool u32(quint32 *v)
    {
        if (m_end - m_p < 4)
            return false;
        const uchar *b = reinterpret_cast<const uchar *>(m_p);
        *v = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
        m_p += 4;
        return true;
    }
    bool bytes() // QString and QByteArray: length, then the data; all ones mean null
    {
        quint32 len;
        if (!u32(&len))
            return false;
        return len == 0xFFFFFFFFu || skip(len);
    }
    bool count(quint32 *n, int minItemSize)
    {
        return u32(n) && qint64(*n) * minItemSize <= m_end - m_p;
    }
    bool variant(int depth)
    {
        if (depth > MaxVariantDepth)
            return false;
        quint32 type;
        if (!u32(&type))
            return false;
        switch (type) {
        case 0:  return bytes(); // invalid: an empty string follows
        case 1:  return skip(1);  // bool
        case 2:  case 3: return skip(4); // int, uint
        case 4:  case 5: case 6: return skip(8); // long long, double
        case 7:  return skip(2);  // QChar
        // The kinds after the first 128 ids: long and unsigned long are written as 64 bits.
        case 129: case 132: return skip(8); // long, unsigned long
        case 130: case 133: return skip(2); // short, unsigned short
        case 131: case 134: case 137: return skip(1); // char, unsigned char, signed char
        case 135: return skip(4); // float
        case 10: case 12: return bytes(); // QString, QByteArray
        case 14: case 15: return skip(4); // QDate, QTime
        case 16: return skip(9);  // QDateTime
        case 19: case 23: return skip(16); // QRect, QLine
        case 20: case 24: return skip(32); // QRectF, QLineF
        case 21: case 25: return skip(8);  // QSize, QPoint
        case 22: case 26: return skip(16); // QSizeF, QPointF
        case 11: { // QStringList
            quint32 n;
            if (!count(&n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!bytes())
                    return false;
            }
            return true;
        }
        case 9: { // QVariantList
            quint32 n;
            if (!count(&n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!variant(depth + 1))
                    return false;
            }
            return true;
        }
        case 8: case 28: { // QVariantMap, QVariantHash
            quint32 n;
            if (!count(&n, 8))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!bytes() || !variant(depth + 1))
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    const char *m_p;
    const char *m_end;
};

// Whether a value set is the one the file's text reads as: the same value, or a flag or number
// set where the file holds a text that the program reads as it ("1" is true, "0300" is 300).
bool readsAsSet(const QVariant &held, const QVariant &set)
{
    if (!(held != set))
        return true;
    if (held.userType() != QMetaType::QString)
        return false;
    switch (set.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        QVariant read = held;
        return read.convert(set.userType()) && read == set;
    }
    default:
        return false;
    }
}

QVariant stringToVariant(const QString &s)
{
    if (!s.startsWith(QLatin1Char('@')))
        return s;
    if (s.endsWith(QLatin1Char(')'))) {
        if (s.startsWith(QLatin1String("@ByteArray("))) {
            return QVariant(s.midRef(11, s.size() - 12).toLatin1());
        } else if (s.startsWith(QLatin1String("@Variant("))) {
            QByteArray a = s.midRef(9, s.size() - 10).toLatin1();
            if (VariantChecker(a).check()) {
                QDataStream stream(&a, QIODevice::ReadOnly);
                stream.setVersion(QDataStream::Qt_4_0);
                QVariant result;
                stream >> result;
                return result;
            }
        } else if (s.startsWith(QLatin1String("@Rect("))) {
            int n[4];
            // Corners beyond an int stay text.
            if (splitNumbers(s, 5, 4, n) && fitsInt(qint64(n[0]) + n[2] - 1) && fitsInt(qint64(n[1]) + n[3] - 1))
                return QRect(n[0], n[1], n[2], n[3]);
        } else if (s.startsWith(QLatin1String("@Size("))) {
            int n[2];
            if (splitNumbers(s, 5, 2, n))
                return QSize(n[0], n[1]);
        } else if (s.startsWith(QLatin1String("@Point("))) {
            int n[2];
            if (splitNumbers(s, 6, 2, n))
                return QPoint(n[0], n[1]);
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

QVariant stringListToVariant(const QStringList &items)
{
    QStringList result = items;
    for (QString &str : result) {
        if (!str.startsWith(QLatin1Char('@')))
            continue;
        if (str.startsWith(QLatin1String("@@"))) {
            str.remove(0, 1);
        } else {
            QVariantList list;
            list.reserve(items.size());
            for (const QString &item : items)
                list.append(stringToVariant(item));
            return list;
        }
    }
    return result;
}

inline void chopTrailingSpaces(QString &str, int limit)
{
    int n = str.size();
    while (n > limit && (str.at(n - 1) == QLatin1Char(' ') || str.at(n - 1) == QLatin1Char('\t')))
        --n;
    str.truncate(n);
}

// The value text from..to: one item (returns false, text in single) or a list of items. Runs
// of bytes from 0x80 up are UTF-8, or GB18030 when gb18030 is set; *nonAscii is set when the
// value holds such a run.
bool unescapeValue(const char *str, int from, int to, QString &single, QStringList &list, bool gb18030 = false,
                   bool *nonAscii = nullptr)
{
    single.reserve(to - from);
    static const char escapes[][2] = {
        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    int chopLimit = 0;

    auto skipSpaces = [&] {
        while (i < to && (str[i] == ' ' || str[i] == '\t'))
            ++i;
        chopLimit = single.size();
    };

    bool chopAtEnd = true;
    skipSpaces();
    while (i < to) {
        const char c = str[i];
        if (c == '\\') {
            ++i;
            if (i >= to) {
                chopAtEnd = false;
                break;
            }
            const char e = str[i++];
            bool done = false;
            for (const auto &esc : escapes) {
                if (e == esc[0]) {
                    single += QLatin1Char(esc[1]);
                    done = true;
                    break;
                }
            }
            if (!done && e == 'x') {
                if (i >= to) {
                    chopAtEnd = false;
                    break;
                }
                if (isHexDigit(uchar(str[i]))) {
                    uint code = 0;
                    while (i < to && isHexDigit(uchar(str[i]))) {
                        code = ((code << 4) | uint(hexValue(uchar(str[i])))) & 0xFFFFFu;
                        ++i;
                    }
                    single += QChar(ushort(code));
                    done = true;
                }
            } else if (!done && e >= '0' && e <= '7') {
                uint code = uint(e - '0');
                while (i < to && str[i] >= '0' && str[i] <= '7') {
                    code = ((code << 3) | uint(str[i] - '0')) & 0xFFFFFu;
                    ++i;
                }
                single += QChar(ushort(code));
                done = true;
            } else if (!done && (e == '\n' || e == '\r')) {
                if (i < to && (str[i] == '\n' || str[i] == '\r') && str[i] != e)
                    ++i;
            }
            // an escaped character is never taken for trailing space; any other escaped
            // character is dropped with its backslash
            chopLimit = single.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(single, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(single);
            single.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            int j = i + 1;
            while (j < to) {
                const char d = str[j];
                if (d == '\\' || d == '"' || d == ',')
                    break;
                ++j;
            }
            bool ascii = true;
            for (int k = i; k < j && ascii; ++k)
                ascii = uchar(str[k]) < 0x80;
            if (ascii) {
                single += QLatin1String(str + i, j - i);
            } else {
                static QTextCodec *const gb = QTextCodec::codecForName("GB18030");
                single += gb18030 ? gb->toUnicode(str + i, j - i) : QString::fromUtf8(str + i, j - i);
                if (nonAscii)
                    *nonAscii = true;
            }
            i = j;
        }
    }
    if (!quoted && chopAtEnd)
        chopTrailingSpaces(single, chopLimit);
    if (isList)
        list.append(single);
    return isList;
}

QVariant valueFromRaw(const char *data, int from, int to, bool gb18030 = false, bool *nonAscii = nullptr)
{
    QString single;
    QStringList list;
    if (unescapeValue(data, from, to, single, list, gb18030, nonAscii))
        return stringListToVariant(list);
    return stringToVariant(single);
}

// Character classes of the line reader.
enum { Space = 1, Special = 2 };
struct CharTraits
{
    uchar t[256] = {};
    constexpr CharTraits()
    {
        t[uchar('\t')] = Space;
        t[uchar(' ')] = Space;
        t[uchar('\n')] = Space | Special;
        t[uchar('\r')] = Space | Special;
        t[uchar('"')] = Special;
        t[uchar(';')] = Special;
        t[uchar('=')] = Special;
        t[uchar('\\')] = Special;
    }
};
constexpr CharTraits charTraits;

// Finds the next logical line from pos; false at the end of the data.
bool readLine(const char *data, int len, int &pos, int &lineStart, int &lineLen, int &equalsPos)
{
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    while (lineStart < len && (charTraits.t[uchar(data[lineStart])] & Space))
        ++lineStart;

    int i = lineStart;
    while (i < len) {
        char ch = data[i];
        while (!(charTraits.t[uchar(ch)] & Special)) {
            if (++i == len)
                goto done;
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < len) {
                const char c1 = data[i++];
                if (i < len) {
                    const char c2 = data[i];
                    if ((c1 == '\n' && c2 == '\r') || (c1 == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < len && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < len && (charTraits.t[uchar(data[i])] & Space))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// One line of a text: [start, end) with its line ending, if it has one.
struct RawLine
{
    int start;
    int end;
    bool blank; // spaces and tabs at most
};

// The lines of data[from, to), from the start of a line; a last piece without a line ending
// counts only when it is not blank (it is the indentation of the line that follows).
QVector<RawLine> rawLines(const char *data, int from, int to)
{
    QVector<RawLine> lines;
    int i = from;
    while (i < to) {
        int end = i;
        bool blank = true;
        for (; end < to && data[end] != '\n' && data[end] != '\r'; ++end) {
            if (data[end] != ' ' && data[end] != '\t')
                blank = false;
        }
        if (end == to) {
            if (!blank)
                lines.append(RawLine{i, end, false});
            break;
        }
        end += data[end] == '\r' && end + 1 < to && data[end + 1] == '\n' ? 2 : 1;
        lines.append(RawLine{i, end, blank});
        i = end;
    }
    return lines;
}

// The lines of data[from, to), from the start of a line, each ending in LF: comments and lines
// that are no keys go back as they were read (without their indentation), blank lines as
// empty ones.
QByteArray layoutLines(const char *data, int from, int to)
{
    QByteArray out;
    for (const RawLine &line : rawLines(data, from, to)) {
        if (!line.blank) {
            int first = line.start;
            while (data[first] == ' ' || data[first] == '\t')
                ++first;
            int end = line.end;
            while (end > first && (data[end - 1] == '\n' || data[end - 1] == '\r'))
                --end;
            out.append(data + first, end - first);
        }
        out.append('\n');
    }
    return out;
}

// Where the line after the one that goes on at data[at] starts (at: its end, or a comment
// after its value).
int nextLineStart(const char *data, int len, int at)
{
    while (at < len && data[at] != '\n' && data[at] != '\r')
        ++at;
    if (at < len)
        at += data[at] == '\r' && at + 1 < len && data[at + 1] == '\n' ? 2 : 1;
    return at;
}

bool standsAlone(const char *data, int from, int to, int end);

// Splits a file into raw sections. False when a section header has no "]". The lines between
// a section's last key and the next header split where the comments just above the header,
// and the blank lines before those, begin: these stand above the header at every write. Blank
// lines at the end of the file go to tail.
bool splitSections(const QByteArray &bytes, IniRawSectionMap &sections, QByteArray *tail)
{
    const char *data = bytes.constData();
    const int len = bytes.size();
    QString current;
    QByteArray currentHeader;
    QByteArray currentLead;
    bool currentHasLead = false;
    int currentStart = 0;
    int gapStart = 0; // the line after the last line that is no comment
    int pos = 0;
    int lineStart = 0, lineLen = 0, equalsPos = 0;
    int position = 0;
    int sectionPosition = 0;
    bool ok = true;

    // Each part of a section starts at the start of a line and ends at the start of one (or at
    // the end of the file), so the parts of a header repeated join line to line.
    auto flush = [&](int to) {
        const QString lower = lowerKey(current);
        auto it = sections.find(lower);
        if (it == sections.end()) {
            IniRawSection s;
            s.original = current;
            s.header = currentHeader;
            s.position = sectionPosition;
            s.lead = currentLead;
            s.hasLead = currentHasLead;
            it = sections.insert(lower, s);
        }
        it->data.append(data + currentStart, to - currentStart);
        sectionPosition = ++position;
    };

    while (readLine(data, len, pos, lineStart, lineLen, equalsPos)) {
        if (data[lineStart] == '[') {
            int end = -1;
            for (int k = lineStart; k < lineStart + lineLen; ++k) {
                if (data[k] == ']') {
                    end = k;
                    break;
                }
            }
            QByteArray name;
            if (end < 0) {
                ok = false;
                name = QByteArray(data + lineStart + 1, lineLen - 1);
            } else {
                name = QByteArray(data + lineStart + 1, end - lineStart - 1);
            }
            name = name.trimmed();
            QString section;
            if (qstricmp(name.constData(), "general") != 0) {
                if (qstricmp(name.constData(), "%general") == 0)
                    section = QLatin1String(name.constData() + 1);
                else
                    appendUnescapedKey(name.constData(), 0, name.size(), section);
                section += QLatin1Char('/');
            }
            int headerLine = lineStart;
            while (headerLine > gapStart && (data[headerLine - 1] == ' ' || data[headerLine - 1] == '\t'))
                --headerLine;
            // A repeated header, or one of the top level, goes; the lines above it stay with
            // the section before it.
            const QString lower = lowerKey(section);
            const bool repeated = section.isEmpty() || lower == lowerKey(current) || sections.contains(lower);
            int cut = headerLine;
            if (!repeated) {
                const QVector<RawLine> gap = rawLines(data, gapStart, headerLine);
                int i = gap.size();
                while (i > 0 && !gap.at(i - 1).blank)
                    --i;
                while (i > 0 && gap.at(i - 1).blank)
                    --i;
                if (i < gap.size())
                    cut = gap.at(i).start;
            }
            flush(cut);
            current = section;
            // A header without its "]", or with text after it that runs on over line breaks, is
            // written whole again.
            const bool headerAlone = end >= 0 && standsAlone(data, end + 1, lineStart + lineLen, lineStart + lineLen);
            currentHeader = headerAlone ? QByteArray(data + lineStart, lineLen).trimmed() : QByteArray();
            currentLead = repeated ? QByteArray() : layoutLines(data, cut, headerLine);
            currentHasLead = !repeated;
            // A comment after the header is the section's first line.
            currentStart = pos < len && data[pos] == ';' ? pos : nextLineStart(data, len, pos);
        }
        ++position;
        gapStart = nextLineStart(data, len, pos);
    }
    const QVector<RawLine> last = rawLines(data, gapStart, len);
    int i = last.size();
    while (i > 0 && last.at(i - 1).blank)
        --i;
    *tail = QByteArray(last.size() - i, '\n');
    flush(i < last.size() ? last.at(i).start : len);
    return ok;
}

// Whether the line data[from, end), a line that is no key, reads as a line of its own when it is
// written back: it lies on one line, and neither a quote left open nor a backslash at its end
// (before a comment that ends it at to) joins the lines after it to it.
bool standsAlone(const char *data, int from, int to, int end)
{
    for (int i = from; i < end; ++i)
        if (data[i] == '\n' || data[i] == '\r')
            return false;
    bool inQuotes = false;
    for (int i = from; i < to; ++i) {
        if (data[i] == '\\') {
            if (++i >= to)
                return false;
        } else if (data[i] == '"') {
            inQuotes = !inQuotes;
        }
    }
    return !inQuotes;
}

// The key under which a section's closing comments are kept: no key of the file can be it.
QString trailingCommentsKey(const QString &section)
{
    return section + QChar(1);
}

// The key under which the lines above a section's header are kept.
QString leadKey(const QString &section)
{
    return section + QChar(2);
}

// Parses the raw lines of one section into entries. False when a line is badly formed.
// gb18030: the file's text is GB18030 (it is not all UTF-8).
bool parseSection(const IniRawSection &section, IniEntryMap &entries, bool gb18030)
{
    const char *data = section.data.constData();
    const int len = section.data.size();
    int pos = 0;
    int lineStart = 0, lineLen = 0, equalsPos = 0;
    int position = section.position;
    bool ok = true;
    int scanned = 0; // comments before a key are the ones after the line before it
    QByteArray kept; // lines since the last key that are no keys and go back as they were

    if (section.hasLead) {
        // Written before the header, in place of the blank line a new section gets; a section
        // without keys keeps its header so.
        const QString key = leadKey(section.original);
        IniEntry e{key, section.position - 1, QVariant(), QByteArray(), QByteArray(), section.header, section.lead};
        e.commentsOnly = true;
        e.lead = true;
        e.sectionLength = section.original.size();
        entries.insert(lowerKey(key), e);
    }

    while (readLine(data, len, pos, lineStart, lineLen, equalsPos)) {
        const char first = data[lineStart];
        // A comment after a value, on its line.
        QByteArray after;
        int lineEnd = pos;
        if (pos < len && data[pos] == ';') {
            while (lineEnd < len && data[lineEnd] != '\n' && data[lineEnd] != '\r')
                ++lineEnd;
            after = QByteArray(data + pos, lineEnd - pos);
        }
        kept += layoutLines(data, scanned, lineStart);
        scanned = nextLineStart(data, len, lineEnd);
        if (equalsPos == -1) {
            if (first != ';')
                ok = false;
            // Not a key: it stays with the comments before the next key, unless written back it
            // would join what follows it (a line that runs on over line breaks).
            if (standsAlone(data, lineStart, pos, lineEnd))
                kept += layoutLines(data, lineStart, lineEnd);
            continue;
        }
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
            --keyEnd;
        QString key = section.original;
        appendUnescapedKey(data, lineStart, keyEnd, key);
        // The value goes back in the bytes it was read from until it is set to another; one that
        // runs on over line breaks (a quote left open, a backslash at its end) goes back as the
        // value it reads as, since written as it was it would hide the lines written after it.
        const QVariant value = valueFromRaw(data, equalsPos + 1, lineStart + lineLen, gb18030);
        const QByteArray raw = standsAlone(data, equalsPos + 1, lineStart + lineLen, lineEnd)
                                   ? QByteArray(data + equalsPos + 1, lineStart + lineLen - equalsPos - 1)
                                   : QByteArray();
        const QByteArray rawKey(data + lineStart, keyEnd - lineStart);

        const QString lower = lowerKey(key);
        const QByteArray comments = kept;
        kept.clear();
        auto it = entries.find(lower);
        if (it == entries.end()) {
            IniEntry e{key, position, value, raw, rawKey, section.header, comments, after};
            e.sectionLength = section.original.size();
            entries.insert(lower, e);
        } else {
            it->value = value; // a repeated key keeps its first spelling and place
            it->raw = raw;
            it->lineComment = after;
            it->comments += comments;
        }
        ++position;
    }
    // Blank lines after the last key are those above a header repeated: they go with it.
    QByteArray closing = kept + layoutLines(data, scanned, len);
    while (closing.endsWith('\n') && (closing.size() == 1 || closing.endsWith("\n\n")))
        closing.chop(1);
    if (!closing.isEmpty()) {
        const QString key = trailingCommentsKey(section.original);
        IniEntry e{key, position, QVariant(), QByteArray(), QByteArray(), section.header, closing};
        e.commentsOnly = true;
        e.sectionLength = section.original.size();
        entries.insert(lowerKey(key), e);
    }
    return ok;
}

struct WriteKey
{
    QString key;
    int position;
    bool operator<(const WriteKey &o) const
    {
        if (position != o.position)
            return position < o.position;
        return key < o.key;
    }
};

struct WriteSection
{
    int position = -1; // -1: not set (sorts last)
    QByteArray rawHeader; // as the file spelt it, when read from it
    QMap<WriteKey, const IniEntry *> keys;
};

// A key named "Password" in any group, with a value that is not empty.
bool holdsPassword(const IniEntryMap &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &key = it.key();
        const int slash = key.lastIndexOf(QLatin1Char('/'));
        if (key.midRef(slash + 1) == QLatin1String("password") && !it->value.toString().isEmpty())
            return true;
    }
    return false;
}

// The line ending of the text: its first one; CR LF for a text without one.
QByteArray lineEnding(const QByteArray &text)
{
    const int at = text.indexOf('\n');
    const int cr = text.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at))
        return text.mid(cr, 2) == "\r\n" ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
    return at >= 0 ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}

// Lines ending in LF, ending in eol.
inline QByteArray withLineEnding(const QByteArray &lines, const QByteArray &eol)
{
    return eol == "\n" ? lines : QByteArray(lines).replace('\n', eol);
}

// The file's text, each line ending in eol. A section read from the file has the lines that
// stood above its header there; a new one, a blank line. tail: the blank lines that ended the
// file, which end it again.
QByteArray formatFile(const IniEntryMap &entries, const QByteArray &eol, const QByteArray &tail)
{
    QMap<QString, WriteSection> sectionMap;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const IniEntry &e = it.value();
        QString section;
        QString key = e.original;
        const int slash = e.sectionLength > 0 ? e.sectionLength - 1 : key.indexOf(QLatin1Char('/'));
        if (slash != -1) {
            section = key.left(slash);
            key.remove(0, slash + 1);
        }
        WriteSection &ws = sectionMap[section];
        if (uint(e.position) < uint(ws.position))
            ws.position = e.position;
        if (ws.rawHeader.isEmpty())
            ws.rawHeader = e.rawHeader;
        ws.keys[WriteKey{key, e.position}] = &e;
    }

    QVector<WriteKey> order;
    order.reserve(sectionMap.size());
    for (auto it = sectionMap.cbegin(); it != sectionMap.cend(); ++it)
        order.append(WriteKey{it.key(), it.value().position});
    std::sort(order.begin(), order.end());

    QByteArray out;
    out.reserve(entries.size() * 32);
    bool first = true;
    for (const WriteKey &sk : order) {
        const WriteSection &ws = sectionMap[sk.key];
        QByteArray header;
        appendEscapedKey(sk.key, header);
        if (!ws.rawHeader.isEmpty())
            header = ws.rawHeader;
        else if (header.isEmpty())
            header = "[General]";
        else if (qstricmp(header.constData(), "general") == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        // Comments before the first section stay without a section header of their own.
        const bool commentsAlone = sk.key.isEmpty() && ws.keys.size() == 1 && ws.keys.first()->commentsOnly
                                   && !ws.keys.first()->lead;
        auto k = ws.keys.cbegin();
        if (k.value()->lead)
            out += withLineEnding((k++).value()->comments, eol);
        else if (!first)
            out += eol;
        first = false;
        if (!commentsAlone) {
            out += header;
            out += eol;
        }
        for (; k != ws.keys.cend(); ++k) {
            const IniEntry &e = *k.value();
            out += withLineEnding(e.comments, eol);
            if (e.commentsOnly)
                continue;
            if (e.rawKey.isEmpty())
                appendEscapedKey(k.key().key, out);
            else
                out += e.rawKey;
            out += '=';
            if (e.raw.isNull()) {
                out += CIniSettings::escapedValue(e.value);
                if (!e.lineComment.isEmpty())
                    out += ' ' + e.lineComment;
            } else {
                out += e.raw; // up to the comment, as read
                out += e.lineComment;
            }
            out += eol;
        }
    }
    out += withLineEnding(tail, eol);
    return out;
}

} // namespace

class IniFileData
{
public:
    QString path;
    qint64 size = 0; // 0: not read
    // The hash of the bytes read or written last: the file changed since when its bytes hash
    // otherwise (its size and time can stay as they were across another writer's rewrite).
    QByteArray digest;
    IniEntryMap fileEntries;
    IniRawSectionMap rawSections;
    IniEntryMap added;
    IniEntryMap removed; // no removal operation; kept for the merge rule
    QAtomicInt ref;
    bool ownerOnly = true;
    // The file's text is not all UTF-8: every value of it is GB18030 (decided for the file, never
    // per value).
    bool gb18030 = false;
    // The line ending the file has, which a write keeps; CR LF for a new file.
    QByteArray eol = QByteArrayLiteral("\r\n");
    // The UTF-8 byte-order mark the file starts with, which a write keeps.
    QByteArray bom;
    QByteArray tail; // blank lines at the end of the file, each an LF
    QMutex mutex;

    void parseAll(bool *ok)
    {
        for (auto it = rawSections.cbegin(); it != rawSections.cend(); ++it) {
            if (!parseSection(it.value(), fileEntries, gb18030))
                *ok = false;
        }
        rawSections.clear();
    }

    // Parses the raw sections that may hold the lower-case key.
    void ensureParsed(const QString &lower, bool *ok)
    {
        if (rawSections.isEmpty())
            return;
        auto parseOne = [&](const QString &name) {
            auto it = rawSections.find(name);
            if (it == rawSections.end())
                return;
            if (!parseSection(it.value(), fileEntries, gb18030))
                *ok = false;
            rawSections.erase(it);
        };
        parseOne(QString());
        for (int slash = lower.indexOf(QLatin1Char('/')); slash != -1 && !rawSections.isEmpty();
             slash = lower.indexOf(QLatin1Char('/'), slash + 1))
            parseOne(lower.left(slash + 1));
    }
};

namespace {

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The hash of the file's bytes as they are now; empty when it cannot be read.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return digestOf(file.readAll());
}

QBasicMutex s_iniMutex;
using FileHash = QHash<QString, IniFileData *>;
Q_GLOBAL_STATIC(FileHash, s_filesInUse)
using FileCache = QCache<QString, IniFileData>;
Q_GLOBAL_STATIC_WITH_ARGS(FileCache, s_releasedFiles, (100))

} // namespace

CIniSettings::CIniSettings(const QString &fileName)
{
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    {
        QMutexLocker locker(&s_iniMutex);
        m_data = s_filesInUse->value(path);
        if (m_data) {
            m_data->ref.ref();
        } else {
            m_data = s_releasedFiles->take(path);
            if (!m_data) {
                m_data = new IniFileData;
                m_data->path = path;
            }
            m_data->ref.storeRelaxed(1);
            s_filesInUse->insert(path, m_data);
        }
    }
    sync(false);
}

CIniSettings::~CIniSettings()
{
    if (m_pending)
        sync(true);
    QMutexLocker locker(&s_iniMutex);
    if (s_filesInUse.isDestroyed() || s_releasedFiles.isDestroyed()) {
        // A settings object that outlives the shared tables (a static one, at exit).
        if (!m_data->ref.deref())
            delete m_data;
        return;
    }
    if (!m_data->ref.deref()) {
        s_filesInUse->remove(m_data->path);
        // Changes that could not be written go with the last object that held them: kept, the
        // next writer of the file would write them unasked.
        m_data->added.clear();
        m_data->removed.clear();
        if (m_data->size == 0) {
            delete m_data;
        } else {
            const int cost = 10 + m_data->fileEntries.size() / 4;
            s_releasedFiles->insert(m_data->path, m_data, cost); // deletes it when too costly
        }
    }
}

bool CIniSettings::commit()
{
    if (!m_pending)
        return true;
    if (!sync(true))
        return false;
    m_pending = false;
    return true;
}

QString CIniSettings::fileName() const
{
    return m_data->path;
}

void CIniSettings::setStatus(Status s) const
{
    if (m_status == NoError)
        m_status = s;
}

QVariant CIniSettings::value(const QString &key, const QVariant &defaultValue) const
{
    const QString k = normalizedKey(m_group + key);
    if (k.isEmpty())
        return defaultValue;
    const QString lower = lowerKey(k);
    QMutexLocker locker(&m_data->mutex);
    auto a = m_data->added.constFind(lower);
    if (a != m_data->added.constEnd())
        return a->value;
    auto f = m_data->fileEntries.constFind(lower);
    if (f == m_data->fileEntries.constEnd() && !m_data->rawSections.isEmpty()) {
        bool ok = true;
        m_data->ensureParsed(lower, &ok);
        if (!ok)
            setStatus(FormatError);
        f = m_data->fileEntries.constFind(lower);
    }
    if (f != m_data->fileEntries.constEnd() && !m_data->removed.contains(lower))
        return f->value;
    return defaultValue;
}

void CIniSettings::setValue(const QString &key, const QVariant &value)
{
    const QString k = normalizedKey(m_group + key);
    if (k.isEmpty())
        return;
    const QString lower = lowerKey(k);
    QMutexLocker locker(&m_data->mutex);
    m_data->removed.remove(lower);
    auto it = m_data->added.find(lower);
    if (it != m_data->added.end())
        it->value = value;
    else
        m_data->added.insert(lower, IniEntry{k, m_nextPosition, value});
    ++m_nextPosition;
    m_pending = true;
}

bool CIniSettings::sync(bool write)
{
    IniFileData *d = m_data;
    QMutexLocker locker(&d->mutex);
    write = write && !(d->added.isEmpty() && d->removed.isEmpty());

    QFileInfo fi(d->path);
    if (!write && d->size > 0 && fi.exists() && fi.size() == d->size && fileDigest(d->path) == d->digest)
        return true;

    bool writable = false;
    if (write) {
        if (fi.exists())
            writable = fi.isFile() && fi.isWritable();
        else
            writable = QDir().mkpath(fi.absolutePath());
    }

    platform::FileLock lock(d->path);
    if (!lock.lock(writable ? platform::FileLock::Write : platform::FileLock::Read)) {
        setStatus(AccessError);
        return !write;
    }

    fi.refresh();
    const bool existed = fi.exists();
    const bool mustRead = !writable || d->size != fi.size() || (d->size != 0 && fileDigest(d->path) != d->digest);
    if (mustRead) {
        d->rawSections.clear();
        d->fileEntries.clear();
        d->gb18030 = false;
        d->eol = QByteArrayLiteral("\r\n");
        d->bom.clear();
        d->tail.clear();
        d->size = 0;
        d->digest.clear();
        if (existed) {
            QFile file(d->path);
            if (!file.open(QIODevice::ReadOnly)) {
                setStatus(AccessError);
            } else {
                const QByteArray data = file.readAll();
                // Editors may start the file with a UTF-8 byte-order mark; it is not part of the text.
                const int bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
                d->bom = data.left(bom);
                const QByteArray text = QByteArray::fromRawData(data.constData() + bom, data.size() - bom);
                d->gb18030 = !gbtext::wholeUtf8(text.constData(), size_t(text.size()));
                d->eol = lineEnding(text);
                if (!text.isEmpty() && !splitSections(text, d->rawSections, &d->tail))
                    setStatus(FormatError);
                d->size = data.size();
                d->digest = digestOf(data);
            }
        }
    }

    if (!write)
        return true;
    if (!writable) {
        setStatus(AccessError);
        return false;
    }

    bool ok = true;
    d->parseAll(&ok);
    if (!ok)
        setStatus(FormatError);
    IniEntryMap merged = d->fileEntries;
    for (auto it = d->removed.cbegin(); it != d->removed.cend(); ++it)
        merged.remove(it.key());
    for (auto it = d->added.cbegin(); it != d->added.cend(); ++it) {
        auto m = merged.find(it.key());
        if (m != merged.end()) {
            // Keeps the spelling and place already in the file, and its bytes while the value is
            // the one they read as.
            if (!readsAsSet(m->value, it->value))
                m->raw = QByteArray();
            m->value = it->value;
        } else {
            merged.insert(it.key(), it.value());
        }
    }

    // Written beside the file and renamed over it, so the file is never half written. A new
    // file, and any file that holds a password, is for its owner only.
    QByteArray bytes = d->bom + formatFile(merged, d->eol, d->tail);
    // GB18030 values kept in their bytes where nothing left in the file shows it is not UTF-8
    // would read back as other text: they are written as the program writes values instead.
    if (d->gb18030 && gbtext::wholeUtf8(bytes.constData(), size_t(bytes.size()))) {
        bool kept = false;
        for (IniEntry &e : merged) {
            const bool ascii = std::all_of(e.raw.cbegin(), e.raw.cend(), [](char c) { return uchar(c) < 0x80; });
            if (!ascii) {
                kept = true;
                e.raw = QByteArray();
            }
        }
        if (kept)
            bytes = d->bom + formatFile(merged, d->eol, d->tail);
    }
    const bool ownerOnly = d->ownerOnly && (!existed || holdsPassword(merged));
    const QFileDevice::Permissions ownerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!SavedFile::write(d->path, bytes, ownerOnly)) {
        setStatus(AccessError);
        return false;
    }
    if (ownerOnly)
        QFile::setPermissions(d->path, ownerRW);

    d->rawSections.clear();
    d->fileEntries = merged;
    d->gb18030 = !gbtext::wholeUtf8(bytes.constData(), size_t(bytes.size()));
    d->added.clear();
    d->removed.clear();
    d->size = bytes.size();
    d->digest = digestOf(bytes);
    return true;
}

QByteArray CIniSettings::escapedKey(const QString &key)
{
    QByteArray out;
    appendEscapedKey(key, out);
    return out;
}

QString CIniSettings::unescapedKey(const QByteArray &raw)
{
    QString out;
    appendUnescapedKey(raw.constData(), 0, raw.size(), out);
    return out;
}

QByteArray CIniSettings::escapedValue(const QVariant &value)
{
    QByteArray out;
    const int type = value.userType();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty()) {
            out = "@Invalid()";
        } else {
            for (int i = 0; i < items.size(); ++i) {
                if (i)
                    out += ", ";
                appendEscapedString(variantToString(items.at(i)), out);
            }
        }
    } else {
        appendEscapedString(variantToString(value), out);
    }
    return out;
}

QVariant CIniSettings::unescapedValue(const QByteArray &raw)
{
    return valueFromRaw(raw.constData(), 0, raw.size());
}

bool CIniSettings::readsAs(const QVariant &held, const QVariant &set)
{
    return readsAsSet(held, set);
}
