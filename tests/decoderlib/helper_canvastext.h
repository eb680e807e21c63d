// Canvas records as short texts, so layout tests compare whole layouts in one line.
#pragma once

#include <QString>
#include <QStringList>

#include "bramlin.h"

inline QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

inline QString rectText(double x1, double y1, double x2, double y2)
{
    return QString("%1,%2,%3,%4").arg(numberText(x1), numberText(y1), numberText(x2), numberText(y2));
}

// One window: "id/num@x1,y1,x2,y2".
inline QString windowText(const HdWindow *w)
{
    return QString("%1/%2@%3").arg(w->id).arg(w->num).arg(rectText(w->x1, w->y1, w->x2, w->y2));
}

// Windows of a screen: "1/1@0,0,210,210 5/5@210,0,420,210".
inline QString windowsText(const HdScreen *s)
{
    QStringList out;
    for (const HdWindow *w = s->windows; w; w = w->next)
        out << windowText(w);
    return out.join(' ');
}

// One screen: "s1 st2 cl0 [0,0,420,420] <windows> pip 9/9@..." (joint sizes for st 1).
inline QString screenText(const HdScreen *s)
{
    QString t = QString("s%1 st%2 cl%3 [%4]").arg(s->id).arg(s->st).arg(s->cl).arg(rectText(s->x1, s->y1, s->x2, s->y2));
    if (s->st == 1)
        t += QString(" j%1x%2").arg(s->jointCols).arg(s->jointRows);
    t += " " + windowsText(s);
    for (const HdPipWindow *p = s->pips; p; p = p->next)
        t += QString(" pip %1/%2@%3").arg(p->id).arg(p->num).arg(rectText(p->x1, p->y1, p->x2, p->y2));
    return t;
}

inline QStringList canvasLines(const HdCanvas *c)
{
    QStringList out;
    if (!c)
        return out;
    out << QString("%1x%2 %3x%4 flag%5 mode%6").arg(c->width).arg(c->height).arg(c->rows).arg(c->cols).arg(c->flag).arg(c->mode);
    for (const HdScreen *s = c->screens; s; s = s->next)
        out << screenText(s);
    return out;
}

inline const HdScreen *screenOf(const HdCanvas *c, uint32_t id)
{
    for (const HdScreen *s = c ? c->screens : nullptr; s; s = s->next)
        if (s->id == id)
            return s;
    return nullptr;
}

inline int windowCount(const HdScreen *s)
{
    int n = 0;
    for (const HdWindow *w = s ? s->windows : nullptr; w; w = w->next)
        ++n;
    return n;
}

// Screen lines of a canvas, without its heading line.
inline QStringList screens(const HdCanvas *c)
{
    QStringList lines = canvasLines(c);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

// A canvas from the library's own allocation (so the library may release it).
inline HdCanvas *wall(uint32_t rows, uint32_t cols, uint8_t flag = 1, uint8_t mode = 0)
{
    int32_t err = 0;
    return NetworkHdScreenInitSub(rows, cols, flag, mode, &err);
}

// Frees the canvas it holds when it goes out of scope.
struct CanvasPtr {
    HdCanvas *c = nullptr;
    ~CanvasPtr() { NetworkHdFreeCanvas(c); }
};
