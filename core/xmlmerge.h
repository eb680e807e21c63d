#pragma once
// Three-way merge of a server document: the copy read here earlier (base), this program's copy
// with its edits (mine) and the server's copy of now (theirs). Elements are matched among their
// siblings by name and by the first key attribute they carry ("id", "num", ...), or by their
// place among those of their name without a key; siblings that share a key value are told apart
// by their place among those of that value, or, where a side holds more or fewer of them than
// were read, by what they hold (a repeat removed on one side does not move the other side's
// edit onto its neighbour). What one side changed and the other did not is
// taken; a record both changed otherwise (its own attributes, or the record removed by one and
// changed by the other) is a conflict, settled by the side asked for. An element whose unkeyed
// children differ in number between the sides (one added or removed) is one record with
// everything below it.
#include <map>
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

// What one operator edits, for a merge whose unit is smaller than an element's attributes.
struct Rules
{
    // Attributes whose value finds an element among its siblings ("id", "num", ...), in order.
    std::vector<std::string> keys;
    // Each attribute is a unit of its own, but for the groups below; without it an element's
    // attributes are one unit.
    bool perAttribute = false;
    // Attributes edited together (an alarm type's flag and its period): one unit. A group whose
    // first attribute is absent or "0" is off, whatever the others hold.
    std::vector<std::vector<std::string>> groups;
    // Attributes whose characters each stand for one input, taken place by place together (an
    // input's flag and its period): character i of all of them is one unit, off while the first
    // row's character is absent or '0'. A row is written up to its last character other than
    // '0', or "0".
    std::vector<std::string> rows;
    // Elements the writer leaves out while they hold nothing: one absent on a side stands for one
    // that holds nothing there (its key, and the empty values below), and one that ends so is
    // left out.
    std::vector<std::string> optional;
    // Parents whose every child is optional as above (a linked source's alarm types).
    std::vector<std::string> optionalChildrenOf;
    // Attributes an optional element holds at these values while it holds nothing (an alarm
    // type's flags off): one absent on a side holds them, with its key, and one that ends with
    // only them and its key is left out too.
    std::map<std::string, std::string> emptyValues;
    // Children whose place among those of their name is what finds them (the day period, the
    // night period): one more or less on a side is added or removed, not the parent changed.
    std::vector<std::string> byPlace;
    // Children without a key whose name occurs at most once on every side are found by name.
    bool singlesByName = false;
};

// The three texts are prints of one writer, so that unchanged records print alike.
Result merge(const char *base, const char *mine, const char *theirs, const std::vector<std::string> &keys,
             Side onConflict);
Result merge(const char *base, const char *mine, const char *theirs, const Rules &rules, Side onConflict);

} // namespace xmlmerge
