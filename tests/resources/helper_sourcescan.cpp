#include "helper_sourcescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Read once, when the program's statics are set up; every place reported below is made relative to
// it.
const QString kSource = clienttest::sourceDir();

// Turns C escapes back into the characters the compiled string holds, so a key written as a\"b\n
// is stored as a"b followed by a newline; \n and \t become newline and tab, any other escaped
// character stands for itself, and a lone backslash at the end is kept.
QString unescapeC(const QString &s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Keeps the first place each key is met: files come in the given sorted order and patterns in list
// order within a file, and a key already in found is skipped, as is an empty capture. A file that
// cannot be opened is passed over.
void collect(const QList<QRegularExpression> &patterns, const QStringList &files,
             QMap<QString, QString> &found, bool unescape)
{
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (const QRegularExpression &re : patterns) {
            auto m = re.globalMatch(text);
            while (m.hasNext()) {
                const auto hit = m.next();
                const QString key = unescape ? unescapeC(hit.captured(1)) : hit.captured(1);
                if (key.isEmpty() || found.contains(key))
                    continue;
                // One more than the count of newlines before the match, so a match on the file's
                // first line gives 1.
                const int line = text.left(hit.capturedStart()).count('\n') + 1;
                found.insert(key, QDir(kSource).relativeFilePath(file) + ":" + QString::number(line));
            }
        }
    }
}

} // namespace

QStringList programSources(const QStringList &patterns)
{
    static const QStringList skipped{"tests", "standins", "decoderlib", "bench", "resources"};
    QStringList files;
    QDirIterator it(kSource, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString top = QDir(kSource).relativeFilePath(path).section('/', 0, 0);
        // A path is left out when its first folder is in the skipped list, starts with build or
        // starts with a dot; sorting afterwards makes the first-use places the same on every run.
        if (skipped.contains(top) || top.startsWith("build") || top.startsWith('.'))
            continue;
        files << path;
    }
    files.sort();
    return files;
}

QMap<QString, QString> usedLanguageKeys()
{
    // Captures the body of a one-line C string literal: any character but a quote, backslash or
    // newline, or a backslash with the character after it; litSkip matches the same without
    // capturing, for the title argument that comes before showMessageBox's text.
    const QString lit = QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
    const QString litSkip = QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"");
    const QString wrap = QStringLiteral(
        "(?:QStringLiteral\\(|QString\\(|QLatin1String\\(|QString::fromUtf8\\()?\\s*");
    const QList<QRegularExpression> patterns{
        // translate("key") of the language object, not QCoreApplication::translate("Context", ...)
        QRegularExpression("(?<![\\w:])translate\\(\\s*" + wrap + lit),
        QRegularExpression("(?:->|\\.)translate\\(\\s*" + wrap + lit),
        QRegularExpression("CInitLanguage::translate\\(\\s*" + wrap + lit),
        QRegularExpression("LANGKEY\\(\\s*" + lit),
        // local shorthands for the language object's translate
        QRegularExpression("(?<![\\w:.>])tr\\(\\s*" + wrap + lit),
        QRegularExpression("CInitLanguage::text\\(\\s*" + wrap + lit),
        // CErrorMessager::showMessageBox("title", "text", type) translates both
        QRegularExpression("showMessageBox\\(\\s*" + lit),
        QRegularExpression("showMessageBox\\(\\s*" + litSkip + "\\s*,\\s*" + lit),
    };
    QMap<QString, QString> keys;
    collect(patterns, programSources({"*.cpp", "*.h"}), keys, true);

    QFile errors(clienttest::appDir("/errors.ini"));
    if (errors.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : errors.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            const int eq = line.indexOf('=');
            // A name=value line outside comments and section headers makes its value a key, noted
            // as errors.ini:name; QMap::insert replaces a place already found in the sources for
            // the same key.
            if (eq > 0 && !line.startsWith(';') && !line.startsWith('['))
                keys.insert(QString::fromUtf8(line.mid(eq + 1)),
                            "errors.ini:" + QString::fromUtf8(line.left(eq)));
        }
    }
    return keys;
}

QMap<QString, QString> namedPictures()
{
    // The literal may not hold quotes, whitespace or %, and the character before the extension
    // must be a word character or hyphen: "icon/close.png" matches, "%1.png" does not.
    const QList<QRegularExpression> patterns{
        // Names built from a template ("%1") are left to the code that fills them in.
        QRegularExpression("\"([^\"\\s%]*[\\w-]\\.(?:png|gif|ico|jpg|svg))\"")};
    QMap<QString, QString> names;
    collect(patterns, programSources({"*.cpp", "*.h", "*.ui"}), names, false);
    return names;
}
