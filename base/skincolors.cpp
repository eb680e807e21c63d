/*
 * Keeps two process-wide tables filled from a skin file: variable names mapped to their text, and
 * the four colour indices mapped to colours. loadSkinColors fills the variables from the Color
 * element's entries, then parses four of them into the colour table. skinColor, skinVariableColor
 * and applySkinVariables only read the tables, so before a load they answer with defaults or leave
 * names unreplaced. skinStyleSheet reads the current style sheet, replaces its variables and
 * scales its indicator sizes for the primary screen.
 */
#include "skincolors.h"

#include "cinitlanguage.h"
#include "modalseam.h"
#include "xmlread.h"

#include <tinyxml.h>

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QtMath>

#include <algorithm>

namespace {

// Shared by every function here: filled by loadSkinColors and emptied only by resetSkinTables, so
// a second load adds to and overwrites the first.
QMap<QString, QString> &variables()
{
    static QMap<QString, QString> v;
    return v;
}

QMap<int, QColor> &colors()
{
    static QMap<int, QColor> c;
    return c;
}

// Text that is not a number in the base reads as 0, so "#zz0000" gives black.
int channel(const QString &text, int base)
{
    bool ok = false;
    const int v = text.toInt(&ok, base);
    return ok ? v : 0;
}

// A channel outside 0..255 yields an invalid colour, which skinColor and skinVariableColor treat
// as none.
QColor rgbColor(int r, int g, int b)
{
    QColor c;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return c; // invalid
    c.setRgb(r, g, b);
    return c;
}

} // namespace

void parseSkinColor(const QString &text, QColor &color)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) {
        if (t.length() != 7)
            return;
        color = rgbColor(channel(t.mid(1, 2), 16), channel(t.mid(3, 2), 16),
                         channel(t.mid(5, 2), 16));
        return;
    }
    if (t.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        QString rest = t;
        // Dropping the brackets and the first three letters leaves "1,2,3" from "rgb(1,2,3)";
        // "rgba(1,2,3,4)" gives four parts and is ignored.
        rest.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList parts = rest.mid(3).split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.size() != 3)
            return;
        color = rgbColor(channel(parts[0].trimmed(), 10), channel(parts[1].trimmed(), 10),
                         channel(parts[2].trimmed(), 10));
    }
}

void loadSkinColors(const QString &path)
{
    TiXmlDocument doc;
    // On a load failure both tables stay as they were.
    if (XmlRead::load(doc, path) != XmlRead::State::Loaded) {
        CInitLanguage *lang = CInitLanguage::instance();
        ModalSeam::messageBox(QMessageBox::Warning, lang->translate("Prompt"),
                              lang->translate("file:%1 load failed!").arg(path), QMessageBox::Ok);
        return;
    }
    const TiXmlElement *root = doc.FirstChildElement();
    if (!root)
        return;
    const TiXmlElement *group = root->FirstChildElement("Color");
    if (!group)
        return;
    for (const TiXmlElement *e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char *name = e->Attribute("name");
        const char *value = e->Attribute("value");
        // A later entry of the same name replaces an earlier one.
        if (name && value)
            variables()[QString::fromUtf8(name)] = QString::fromUtf8(value);
    }

    // Each colour from its own entry: a missing one is no colour (the default answers), never
    // the colour of another entry.
    const struct { const char *name; int index; } order[] = {
        {"#Text", SkinText}, {"#Title", SkinTitle}, {"#Video", SkinVideo}, {"#CtrlBack", SkinCtrlBack}};
    for (const auto &o : order) {
        QColor c;
        parseSkinColor(variables().value(QString::fromLatin1(o.name)), c);
        // Written even when invalid, so a colour of an earlier skin does not survive.
        colors()[o.index] = c;
    }
}

QColor skinColor(int index)
{
    const auto it = colors().constFind(index);
    if (it != colors().constEnd() && it->isValid())
        return *it;
    // Also the answer before any load.
    return QColor(Qt::darkGreen);
}

QColor textColor() { return skinColor(SkinText); }
QColor titleColor() { return skinColor(SkinTitle); }

QColor skinVariableColor(const QString &name, const QColor &fallback)
{
    QColor c;
    parseSkinColor(variables().value(name), c);
    return c.isValid() ? c : fallback;
}

void applySkinVariables(QString &styleSheet)
{
    // Longer names first, so that a name that begins another one does not cut into it.
    QStringList names = variables().keys();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : qAsConst(names)) {
        if (!name.isEmpty()) // an empty name would insert the value between every character
            styleSheet.replace(name, variables().value(name), Qt::CaseSensitive);
    }
    // Replaced last, so a variable value that contains "@skinpath" still gets the path.
    styleSheet.replace(QLatin1String("@skinpath"), CInitLanguage::instance()->skinPath(),
                       Qt::CaseSensitive);
}

void scaleSkinIndicators(QString &styleSheet, int logicalDpi)
{
    if (logicalDpi <= 100)
        return;
    // One rule as selector text and a body without braces; nested braces are not matched.
    static const QRegularExpression rule(QStringLiteral("([^{}]*)\\{([^{}]*)\\}"));
    // A property name preceded by the start, ';' or a blank, so "min-width" is left alone,
    // followed by its whole pixel number.
    static const QRegularExpression size(QStringLiteral("((?:^|[;\\s])(?:width|height|border-radius)\\s*:\\s*)(\\d+)px"));
    QString out;
    int from = 0;
    for (auto rules = rule.globalMatch(styleSheet); rules.hasNext();) {
        const QRegularExpressionMatch r = rules.next();
        // Text between rules is copied as it stands.
        out += styleSheet.midRef(from, r.capturedStart() - from);
        from = r.capturedEnd();
        if (!r.captured(1).contains(QLatin1String("::indicator"))) {
            out += r.captured(0);
            continue;
        }
        QString body = r.captured(2);
        QString scaled;
        int at = 0;
        for (auto sizes = size.globalMatch(body); sizes.hasNext();) {
            const QRegularExpressionMatch s = sizes.next();
            // Rounded up: 13px at 120 DPI is 16.25 and is written as 17px; 16px at 144 DPI becomes
            // 24px.
            scaled += body.midRef(at, s.capturedStart() - at) + s.captured(1)
                      + QString::number(qCeil(s.captured(2).toInt() * logicalDpi / 96.0)) + QLatin1String("px");
            at = s.capturedEnd();
        }
        scaled += body.midRef(at);
        out += r.captured(1) + QLatin1Char('{') + scaled + QLatin1Char('}');
    }
    out += styleSheet.midRef(from);
    styleSheet = out;
}

QString skinStyleSheet()
{
    QFile file(CInitLanguage::instance()->styleSheetPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString sheet = QString::fromUtf8(file.readAll());
    applySkinVariables(sheet);
    // Without a primary screen the sizes stay as they are.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        scaleSkinIndicators(sheet, qRound(screen->logicalDotsPerInchX()));
    return sheet;
}

// A copy, so callers cannot change the table.
QMap<QString, QString> skinVariables() { return variables(); }

void resetSkinTables()
{
    variables().clear();
    colors().clear();
}
