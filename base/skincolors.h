#pragma once
// Skin colours and style-sheet variables read from a skin's "skin.xml".
#include <QColor>
#include <QMap>
#include <QString>

enum SkinColorIndex { SkinText = 0, SkinTitle = 1, SkinCtrlBack = 2, SkinVideo = 3 };

// Reads "skin.xml": every entry under its "Color" element becomes a style-sheet variable, and
// "#Text", "#Title", "#Video", "#CtrlBack" fill the colour table. A missing or malformed file
// shows a warning and changes nothing.
void loadSkinColors(const QString &path);
// Sets color from "#rrggbb" or "rgb(r,g,b)"; any other text leaves it unchanged.
void parseSkinColor(const QString &text, QColor &color);
// The colour of the index when the skin gave a valid one, else dark green.
QColor skinColor(int index);
QColor textColor();
// The colour a skin variable gives ("#rrggbb" or "rgb(r,g,b)"), for texts painted outside the
// style sheet; `fallback` when the skin has no such colour.
QColor skinVariableColor(const QString &name, const QColor &fallback);
QColor titleColor();
// The colour a skin variable names ("#Text", "$muted"); `fallback` when the skin names none
// (no skin loaded, or a value that is no colour text).
QColor skinVariableColor(const QString &name, const QColor &fallback);
// Replaces every variable (in ascending name order), then "@skinpath".
void applySkinVariables(QString &styleSheet);

// The variables as loaded (name -> value).
QMap<QString, QString> skinVariables();
// Empties both tables (tests start each case from a fresh skin).
void resetSkinTables();
