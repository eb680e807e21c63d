#pragma once
// A decoder stand-in holding a wall layout of our choosing, registered with the device registry
// and logged in (no keep-alive thread), and wall tasks caught instead of queued to the worker.
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

#include "decoderstandin.h"
#include "wallviewtasks.h"

struct HdCanvas;
struct HdScreen;

class WallFixture
{
public:
    // One screen of the layout: its rectangle and its windows (id = number), absolute units.
    struct Screen
    {
        QRectF rect;
        QList<QRectF> windows;
    };

    // Starts the stand-in on ip with the layout written as its window file, registers the
    // decoder under id and logs it in. deviceInfo is the first byte the decoder's device
    // information answers (0: 48-unit grids).
    bool setUp(const char *ip, const QString &id, int rows, int columns, const QList<Screen> &screens,
               int deviceInfo = 0);
    void tearDown();

    DecoderStandin *decoder() const { return m_decoder.get(); }
    QString id() const { return m_id; }
    QList<WallTask> tasks;

    // A canvas in memory (free with freeCanvas).
    static HdCanvas *canvas(int rows, int columns, const QList<Screen> &screens);
    static void freeCanvas(HdCanvas *canvas);
    // Square screens of 420 units, row by row, each split evenly into n x n windows numbered on.
    static QList<Screen> evenScreens(int rows, int columns, const QList<int> &splits);
    // Windows per screen of the decoder's window file, in order, read on a connection of our own.
    static QList<int> decoderWindows(const char *ip);

private:
    std::unique_ptr<DecoderStandin> m_decoder;
    QString m_id;
};
