#pragma once
// TinyXML reads nested elements recursively, so text nested deeper than a reader expects can
// run the stack out. The guard walks the text the way TinyXML 2.6 tokenises it (every construct
// ends exactly where the parser ends it, and parsing stops where the parser stops) without
// recursion, and tells how deep the parser would nest elements.
#include <cstddef>
#include <string>

namespace xmlguard {

// The encoding the document is parsed with (TiXmlEncoding).
enum class Encoding { Unknown, Utf8, Legacy };

// The deepest element nesting the parser reaches on text, counted until it exceeds limit
// (then limit + 1). Text is read up to length or its first NUL byte. Text on which the parser
// would read past its terminating NUL counts as Unsafe.
constexpr int Unsafe = -1;
int nestingDepth(const char *text, size_t length, Encoding encoding, int limit);

// True when the text may be handed to TiXmlDocument::Parse with that encoding.
bool nestingWithin(const char *text, size_t length, int maxDepth, Encoding encoding);
// The same for NUL-terminated text.
bool nestingWithin(const char *text, int maxDepth, Encoding encoding = Encoding::Unknown);

// True when TiXmlDocument::LoadFile(path) may be called: the file is read and its line ends
// normalised as LoadFile does. A file that cannot be read is left to LoadFile to report.
bool fileNestingWithin(const char *path, int maxDepth);

// The text LoadFile hands to the parser: CR LF and lone CR become LF.
std::string normalisedLineEnds(const std::string &bytes);

// The limit for readers with no limit of their own.
constexpr int DefaultMaxDepth = 256;

} // namespace xmlguard
