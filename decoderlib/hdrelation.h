// Relation elements (one step of a window tour), shared by the relation file and the mode file.
#pragma once

#include "hdtransport.h"

struct cJSON;

namespace hd {

struct RelationCodes {
    int entryAlloc; // an entry or a text of it
    int beginAlloc;
    int endAlloc;
    int convert;    // a window or step during the conversion
};

// Windows and steps from a JSON array of relation elements (null for none). 0 or a code.
HD_INTERNAL int relationFromArray(const cJSON *array, HdWinListNode **out, const RelationCodes &codes);
// JSON array of relation elements of list; running ids from 1. 0, -100 (entry), -101 (end text),
// -1 (array), -102 (a number that needs more than five characters).
HD_INTERNAL int relationToArray(const HdWinListNode *list, cJSON **out);

} // namespace hd
