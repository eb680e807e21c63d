/*
 * Reads a camera's cruise document into cruises and their pre-points, changes that list for one
 * PTZ cruise command, and writes the whole list back as XML. applyCruiseCommand parses the
 * document, finds the cruise by id and applies command 19, 20 or 21, then serialises the result. A
 * document that fails to parse, a missing cruise for 20 or 21, or any other command returns the
 * input unchanged.
 */
#include "cruiseedit.h"

#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct Point
{
    int id = 0;
    int code = 0;
    int stay = 0;
};

struct Cruise
{
    int id = 0;
    QString name;
    // The id the next added pre-point gets; it grows by one on each add and is written back, so
    // ids stay distinct across calls.
    int pointId = 0;
    QList<Point> points;
};

bool parse(const QByteArray &document, QList<Cruise> *out)
{
    // A blank document holds no cruises, so command 19 on it builds a new document with one
    // cruise.
    if (document.trimmed().isEmpty())
        return true;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("Cruise")) {
            Cruise c;
            c.id = a.value(QLatin1String("id")).toInt();
            c.name = a.value(QLatin1String("name")).toString();
            c.pointId = a.value(QLatin1String("pointId")).toInt();
            out->append(c);
        } else if (xml.name() == QLatin1String("PrePoint") && !out->isEmpty()) {
            Point p;
            p.id = a.value(QLatin1String("id")).toInt();
            p.code = a.value(QLatin1String("code")).toInt();
            p.stay = a.value(QLatin1String("stay")).toInt();
            out->last().points.append(p);
        }
    }
    // On a read error the cruises gathered so far are in out, but the caller then discards them.
    return !xml.hasError();
}

QByteArray write(const QList<Cruise> &cruises)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("CruiseConfig"));
    for (const Cruise &c : cruises) {
        xml.writeStartElement(QStringLiteral("Cruise"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(c.id));
        xml.writeAttribute(QStringLiteral("name"), c.name);
        xml.writeAttribute(QStringLiteral("pointId"), QString::number(c.pointId));
        for (const Point &p : c.points) {
            xml.writeEmptyElement(QStringLiteral("PrePoint"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(p.id));
            xml.writeAttribute(QStringLiteral("code"), QString::number(p.code));
            xml.writeAttribute(QStringLiteral("stay"), QString::number(p.stay));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace

QByteArray applyCruiseCommand(const QByteArray &document, int command, int cruise, int preset, int stay)
{
    QList<Cruise> cruises;
    if (!parse(document, &cruises))
        return document;
    int at = -1;
    // The first cruise with a matching id is used.
    for (int i = 0; i < cruises.size() && at < 0; ++i)
        if (cruises.at(i).id == cruise)
            at = i;
    switch (command) {
    case 19: {
        if (at < 0) {
            Cruise c;
            c.id = cruise;
            // Names count from one: cruise 0 is named "1".
            c.name = QString::number(cruise + 1);
            // Kept in id order, as the device lists them.
            at = 0;
            while (at < cruises.size() && cruises.at(at).id < cruise)
                ++at;
            cruises.insert(at, c);
        }
        Cruise &c = cruises[at];
        Point p;
        // With pointId 3 the point gets id 3 and the cruise keeps 4.
        p.id = c.pointId++;
        p.code = preset;
        p.stay = stay;
        c.points.append(p);
        break;
    }
    case 20:
        if (at < 0)
            return document;
        for (int i = 0; i < cruises.at(at).points.size(); ++i) {
            const Point &p = cruises.at(at).points.at(i);
            // Only the first match goes; a cruise left empty stays in the list.
            if (p.code == preset && p.stay == stay) {
                cruises[at].points.removeAt(i);
                break;
            }
        }
        break;
    case 21:
        if (at < 0)
            return document;
        cruises.removeAt(at);
        break;
    default:
        return document;
    }
    // Elements and attributes that parse does not read are not written back.
    return write(cruises);
}
