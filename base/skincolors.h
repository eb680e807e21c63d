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
QColor titleColor();
// The colour a skin variable names ("#Text", "$muted"); `fallback` when the skin names none
// (no skin loaded, or a value that is no colour text).
QColor skinVariableColor(const QString &name, const QColor &fallback);
// Replaces every variable (in ascending name order), then "@skinpath".
void applySkinVariables(QString &styleSheet);

// Check and radio indicators grow with the letters beside them: on a screen of more than
// 100 logical DPI, the pixel width, height and corner radius of every "::indicator" rule are
// scaled from 96 DPI. Other rules keep their pixels.
void scaleSkinIndicators(QString &styleSheet, int logicalDpi);

// The current skin's style sheet as the program applies it: its variables replaced and its
// indicators grown for the primary screen; empty when the file cannot be read.
QString skinStyleSheet();

// The variables as loaded (name -> value).
QMap<QString, QString> skinVariables();
// Empties both tables (tests start each case from a fresh skin).
void resetSkinTables();
