#pragma once
// Three-way merge of a server document: the copy read here earlier (base), this program's copy
// with its edits (mine) and the server's copy of now (theirs). Elements are matched among their
// siblings by name and by the first key attribute they carry ("id", "num", ...), or by their
// place among those of their name without a key; siblings that share a key value are told apart
// by their place among those of that value. What one side changed and the other did not is
// taken; a record both changed otherwise (its own attributes, or the record removed by one and
// changed by the other) is a conflict, settled by the side asked for. An element whose unkeyed
// children differ in number between the sides (one added or removed) is one record with
// everything below it.
#include <string>
#include <vector>

namespace xmlmerge {

enum class Side { Mine, Theirs };

// One element on the way from the root to a record: its name, the key it was matched by (empty
// for none) with its value, and its place among the siblings matched alike.
struct Step
{
    std::string element;
    std::string key;
    std::string value;
    int place = 0;
};

struct Result
{
    bool ok = false;            // false: one of the texts is no XML, or their roots differ
    std::string text;           // the merged document, without a declaration
    std::vector<std::string> conflicts; // the records both sides changed, as paths below the root
    std::vector<std::vector<Step>> conflictSteps; // the same records, step by step
};

// The three texts are prints of one writer, so that unchanged records print alike.
Result merge(const char *base, const char *mine, const char *theirs, const std::vector<std::string> &keys,
             Side onConflict);

} // namespace xmlmerge
