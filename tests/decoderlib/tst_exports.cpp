// The shared library exports exactly the functions its public header declares.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

// Checks both ways that bramlin.h's declared function names and the defined dynamic symbols of
// libBramlin.so match.
class TestExports : public QObject {
    Q_OBJECT

private:
    static QStringList declared()
    {
        QFile header(clienttest::sourceDir("/decoderlib/include/bramlin.h"));
        if (!header.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(header.readAll());
        QStringList names;
        // Matches lines starting with BRAMLIN_API and captures the last word before the first "(",
        // e.g. "BRAMLIN_API int32_t NetworkHdFoo(" gives NetworkHdFoo.
        QRegularExpression declaration(QStringLiteral("^BRAMLIN_API[^;{(]*?\\b(\\w+)\\s*\\("),
                                       QRegularExpression::MultilineOption);
        for (auto it = declaration.globalMatch(text); it.hasNext();)
            names << it.next().captured(1);
        names.sort();
        return names;
    }

    // Defined dynamic symbols of the built library ("name type" pairs).
    static QStringList exported(QString *error)
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                       clienttest::appDir("/libBramlin.so")});
        // A run that fails or outlasts 120 s returns an empty list with nm's stderr as the error.
        if (!nm.waitForFinished(120000) || nm.exitCode() != 0) {
            *error = QString::fromLocal8Bit(nm.readAllStandardError());
            return {};
        }
        QStringList out;
        for (const QString &line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            // nm lines read "address type name"; shorter lines are skipped and the rest stored as
            // "name type".
            if (f.size() >= 3)
                out << f[2] + " " + f[1];
        }
        out.sort();
        return out;
    }

private slots:
    void headerAndLibraryAgree()
    {
        QStringList names = declared();
        // More than 100 names guards against a wrong header path or a pattern that matches
        // nothing.
        QVERIFY(names.size() > 100);
        // removeDuplicates returns how many it removed, so a function declared twice fails here.
        QCOMPARE(names.removeDuplicates(), 0);
        QString error;
        const QStringList symbols = exported(&error);
        QVERIFY2(!symbols.isEmpty(), qPrintable(error));
        QStringList functions;
        QStringList accidental;
        for (const QString &s : symbols) {
            const QStringList f = s.split(' ');
            // Only text-section (T) symbols named in the header count; any other defined symbol is
            // reported.
            if (f[1] == "T" && names.contains(f[0]))
                functions << f[0];
            else
                accidental << s;
        }
        QStringList missing;
        for (const QString &n : names)
            if (!functions.contains(n))
                missing << n;
        QVERIFY2(missing.isEmpty(), qPrintable("declared but not exported: " + missing.join(", ")));
        QVERIFY2(accidental.isEmpty(), qPrintable("exported but not declared: " + accidental.join(", ")));
        qInfo("%d functions exported", int(functions.size()));
    }
};

QTEST_GUILESS_MAIN(TestExports)
#include "tst_exports.moc"
