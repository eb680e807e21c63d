#pragma once
// What a camera does with the cruise codes of a PTZ command: 19 adds a pre-point (preset,
// stay) to a cruise, making the cruise when it is new; 20 removes the cruise's first pre-point
// with that preset and stay; 21 removes the cruise. Works on the camera's cruise document;
// a document that does not parse is returned unchanged.
#include <QByteArray>

QByteArray applyCruiseCommand(const QByteArray &document, int command, int cruise, int preset, int stay);
