#pragma once
// The demo map picture host of the stand-in's demo server.
#include <QByteArray>
#include <QString>

namespace corsett {

// The port and path prefix of an e-map document's picture root when it lies on 127.0.0.1.
bool mapPictureRoot(const QByteArray &emapDocument, quint16 *port, QByteArray *prefix);

// Serves <demoDir>/maps at the document's picture root until the program ends; only for the
// program that runs beside its own demo data, and only once.
void startMapPictureServer(const QString &demoDir, const QByteArray &emapDocument);

} // namespace corsett
