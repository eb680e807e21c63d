#pragma once
// Reading the program's XML files and texts, one way for all of them. Text whose multi-byte
// sequences are all complete UTF-8 is parsed as its declaration says; any other text (GB18030
// names, a text cut inside a character) is parsed byte by byte whatever its declaration says, so
// that no lead byte swallows the quote after it. The bytes of names and values stay as they were.
#include <QString>
#include <cstddef>

#include "xmlnesting.h"

class TiXmlDocument;

namespace XmlRead {

// true when every multi-byte sequence of the text (up to length or its first NUL) is complete.
bool validUtf8(const char *text, size_t length);

// Parses the text into doc; false (doc holding the parser's error, if it ran) on an empty text,
// text nested deeper than maxDepth, or malformed text.
bool parse(TiXmlDocument &doc, const char *text, size_t length, int maxDepth = xmlguard::DefaultMaxDepth);

enum class State {
    Missing,    // no file, or one with nothing but blanks in it
    Loaded,     // read whole, with a root element
    Unreadable, // there, but not readable as XML: not to be replaced unseen
};

// A name or value as read: UTF-8 where all of it is, else GB18030 (an older writer's, a device's).
QString text(const char *bytes);

// Loads the file at path into doc. why, when given, says why a file is unreadable.
State load(TiXmlDocument &doc, const QString &path, QString *why = nullptr, int maxDepth = xmlguard::DefaultMaxDepth);

} // namespace XmlRead
