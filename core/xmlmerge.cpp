/*
 * Merges three versions of one XML document: a base and two edits of it, mine and theirs. The
 * exported merge functions parse all three and check that their roots share a name. Merger then
 * walks the trees together, matching children by key or by place. An element changed on one side
 * only takes that side's whole. One changed on both sides is rebuilt attribute by attribute and
 * child by child, and whatever cannot be settled is recorded as a conflict with its label path and
 * steps. The result is the printed merged tree plus those conflicts, with m_side picking the value
 * each conflict takes.
 */
#include "xmlmerge.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include <tinyxml2.h>

#include "threeway.h"

namespace xmlmerge {
namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// True only when both hold the same names with the same values in the same order; a reordered
// attribute list counts as different.
bool sameAttributes(const XMLElement *a, const XMLElement *b)
{
    const XMLAttribute *x = a->FirstAttribute();
    const XMLAttribute *y = b->FirstAttribute();
    for (; x && y; x = x->Next(), y = y->Next())
        if (std::strcmp(x->Name(), y->Name()) != 0 || std::strcmp(x->Value(), y->Value()) != 0)
            return false;
    return !x && !y;
}

// Deep equality: the same kind, value (the name for elements), attributes and children in order;
// two nulls are equal and a null never equals a node.
bool sameNode(const XMLNode *a, const XMLNode *b)
{
    if (!a || !b)
        return a == b;
    const XMLElement *ea = a->ToElement();
    const XMLElement *eb = b->ToElement();
    if (bool(ea) != bool(eb) || std::strcmp(a->Value(), b->Value()) != 0)
        return false;
    if (ea && !sameAttributes(ea, eb))
        return false;
    const XMLNode *x = a->FirstChild();
    const XMLNode *y = b->FirstChild();
    for (; x && y; x = x->NextSibling(), y = y->NextSibling())
        if (!sameNode(x, y))
            return false;
    return !x && !y;
}

// One child as found by children(): its label for conflict paths, its step for conflictSteps, and
// the element itself.
struct Keyed
{
    std::string label;
    Step step;
    const XMLElement *element;
};

bool listed(const std::vector<std::string> &names, const char *name)
{
    for (const std::string &n : names)
        if (n == name)
            return true;
    return false;
}

// Null for a null element, so a side that lacks the element reads as lacking every attribute.
const char *attributeOf(const XMLElement *e, const std::string &name)
{
    return e ? e->Attribute(name.c_str()) : nullptr;
}

class Merger
{
public:
    Merger(const Rules &rules, Side side, XMLDocument *out)
        : m_rules(rules), m_side(side), m_out(out)
    {
    }

    // Filled in pairs, so conflicts[i] and conflictSteps[i] always describe the same conflict.
    std::vector<std::string> conflicts;
    std::vector<std::vector<Step>> conflictSteps;

    XMLElement *merge(const XMLElement *b, const XMLElement *m, const XMLElement *t, const std::string &path,
                      const std::vector<Step> &steps = {})
    {
        // The name and the optional check come from mine first, then theirs, then base; an element
        // absent on all three sides merges to nothing.
        const XMLElement *any = m ? m : t ? t : b;
        if (!any)
            return nullptr;
        // steps ends with this element's own step, so steps[size - 2] is its parent; the root has
        // no steps and is tested only against the optional list.
        const bool optional = listed(m_rules.optional, any->Name())
            || (steps.size() >= 2 && listed(m_rules.optionalChildrenOf, steps[steps.size() - 2].element.c_str()));
        if (optional) {
            // Left out while it holds nothing: absent is empty.
            const XMLElement *none = emptyOf(any->Name(), b, m, t);
            b = b ? b : none;
            m = m ? m : none;
            t = t ? t : none;
        } else if (!b && m && t && m_rules.perAttribute) {
            // Added on both sides: what each added is put together.
            b = empty(any->Name());
        }
        XMLElement *merged = mergeElements(b, m, t, path, steps);
        // An optional element whose merge holds only its key and empty values is left out of the
        // output, as it would be if absent.
        if (optional && merged && holdsNothing(merged)) {
            m_out->DeleteNode(merged);
            return nullptr;
        }
        return merged;
    }

private:
    // Precondition for the rebuild below: all three sides present with the same name, since every
    // child key starts with the element name.
    XMLElement *mergeElements(const XMLElement *b, const XMLElement *m, const XMLElement *t, const std::string &path,
                              const std::vector<Step> &steps)
    {
        // Changed on one side only, or alike on both: that side's whole; changed on both sides
        // otherwise: merged below.
        const threeway::Changes whole = threeway::of(b, m, t, sameNode);
        // The side threeway picks is copied whole; a null pick (removed on that side) yields null,
        // so the caller drops the child.
        if (!whole.both)
            return clone(whole.mineGoes(false) ? m : t);
        // Keyed maps and unkeyed counts per side; the base needs no order because output order
        // comes from theirs and mine only.
        std::map<std::string, Keyed> bc, mc, tc;
        std::vector<std::string> mOrder, tOrder;
        std::map<std::string, int> bu, mu, tu;
        // Children without a key match by place only while each side holds as many of them:
        // otherwise one was added or removed, and the element is one record.
        if (!b || !m || !t || !children(b, &bc, nullptr, &bu) || !children(m, &mc, &mOrder, &mu)
            || !children(t, &tc, &tOrder, &tu) || !countsAgree(bu, mu, tu))
            return conflict(path, steps, m, t);
        // A record listed more than once, one of its repeats removed or added on a side: the
        // side's repeats are found among the read ones by what they hold, not by their place.
        alignRepeats(bc, &mc, &mOrder, "+m");
        alignRepeats(bc, &tc, &tOrder, "+t");
        // Created in m_out but not yet linked; the caller inserts it, or it becomes the root.
        XMLElement *merged = m_out->NewElement(t->Name());
        if (m_rules.perAttribute) {
            mergeAttributes(b, m, t, path, steps, merged);
        } else {
            const threeway::Changes own = threeway::of(b, m, t, sameAttributes);
            if (own.both) {
                conflicts.push_back(path);
                conflictSteps.push_back(steps);
            }
            // Without perAttribute the attribute set is one unit: one side's whole list wins, and
            // a both-sides change records a conflict at the element's own path.
            const XMLElement *from = own.mineGoes(m_side == Side::Mine) ? m : t;
            for (const XMLAttribute *a = from->FirstAttribute(); a; a = a->Next())
                merged->SetAttribute(a->Name(), a->Value());
        }
        // Theirs in their order, then what was added here.
        std::set<std::string> seen;
        // The seen set lets a key listed by both theirs and mine be merged once, at its place in
        // theirs.
        auto take = [&](const std::string &key) {
            if (!seen.insert(key).second)
                return;
            auto find = [&key](const std::map<std::string, Keyed> &in) {
                const auto it = in.find(key);
                return it == in.end() ? static_cast<const XMLElement *>(nullptr) : it->second.element;
            };
            const XMLElement *cm = find(mc);
            const XMLElement *ct = find(tc);
            // A child held only by the base was removed on both sides, so it is dropped without a
            // merge.
            if (!cm && !ct)
                return;
            // The step and label come from mine when it holds the child, so paths name mine's
            // entry.
            const Keyed &keyed = (cm ? mc : tc).at(key);
            std::vector<Step> below = steps;
            below.push_back(keyed.step);
            if (XMLElement *child = merge(find(bc), cm, ct, path.empty() ? keyed.label : path + '/' + keyed.label, below))
                merged->InsertEndChild(child);
        };
        for (const std::string &key : tOrder)
            take(key);
        for (const std::string &key : mOrder)
            take(key);
        return merged;
    }

    // The side whose value of one unit goes: the one that changed it, theirs when neither or
    // both alike did; both changed it otherwise: asked (a conflict named by label, its steps
    // those of the element that holds the unit).
    const XMLElement *choose(const std::string &vb, const std::string &vm, const std::string &vt, const XMLElement *m,
                             const XMLElement *t, const std::string &label, const std::vector<Step> &steps)
    {
        // A unit is compared as a string; an empty string stands for absent or switched off, so
        // such sides count as alike.
        const threeway::Changes unit = threeway::of(vb, vm, vt);
        if (unit.both) {
            conflicts.push_back(label);
            conflictSteps.push_back(steps);
        }
        return unit.mineGoes(m_side == Side::Mine) ? m : t;
    }

    // An element's own attributes, unit by unit: its key, each group, each input of the rows,
    // each other attribute.
    void mergeAttributes(const XMLElement *b, const XMLElement *m, const XMLElement *t, const std::string &path,
                         const std::vector<Step> &steps, XMLElement *merged)
    {
        const std::string prefix = path.empty() ? std::string() : path + '/';
        std::vector<std::string> order;
        std::set<std::string> named;
        // The attributes are written in this order: theirs' own order, then names only mine has,
        // then names only the base has.
        for (const XMLElement *e : {t, m, b})
            for (const XMLAttribute *a = e->FirstAttribute(); a; a = a->Next())
                if (named.insert(a->Name()).second)
                    order.push_back(a->Name());
        std::map<std::string, std::string> values;
        std::set<std::string> done;
        const XMLElement *sides[] = {t, m, b};
        // The key is the same on every side that holds the element.
        for (const std::string &key : m_rules.keys) {
            if (!named.count(key))
                continue;
            for (const XMLElement *e : sides)
                if (const char *v = attributeOf(e, key)) {
                    values[key] = v;
                    break;
                }
            done.insert(key);
            break;
        }
        // A group is one unit whose first name is its flag; a group whose flag is already done,
        // such as the key, is skipped.
        for (const std::vector<std::string> &group : m_rules.groups) {
            bool present = false;
            for (const std::string &name : group)
                present = present || named.count(name);
            if (!present || done.count(group.front()))
                continue;
            auto value = [&group](const XMLElement *e) {
                const char *flag = attributeOf(e, group.front());
                // A missing flag or "0" is off, whatever the other members hold, so a side
                // switching the group off is one change.
                if (!flag || std::strcmp(flag, "0") == 0)
                    return std::string();
                std::string v;
                for (const std::string &name : group) {
                    const char *x = attributeOf(e, name);
                    // Each member is followed by a separator and an absent member gets its own
                    // mark, so "" and absent differ and values cannot run together.
                    v += x ? x : "\x1e";
                    v += '\x1f';
                }
                return v;
            };
            const XMLElement *from = choose(value(b), value(m), value(t), m, t, prefix + group.front(), steps);
            for (const std::string &name : group) {
                const char *x = attributeOf(from, name);
                // Members the chosen side lacks are written as "0", so every group member exists
                // in the output.
                values[name] = x ? x : "0";
                done.insert(name);
            }
        }
        // Rows are attributes read as strings of one character per input, the first row saying
        // whether each input is on.
        if (!m_rules.rows.empty() && named.count(m_rules.rows.front())) {
            const std::vector<std::string> &rows = m_rules.rows;
            // Shorter rows read as padded with '0' up to the longest row on any side.
            size_t length = 0;
            for (const XMLElement *e : sides)
                for (const std::string &row : rows)
                    if (const char *x = attributeOf(e, row))
                        length = std::max(length, std::strlen(x));
            auto at = [](const XMLElement *e, const std::string &row, size_t i) {
                const char *x = attributeOf(e, row);
                return x && i < std::strlen(x) ? x[i] : '0';
            };
            // Input i is the i-th character of every row; an input whose first-row character is
            // '0' reads as off, like an empty group.
            auto input = [&](const XMLElement *e, size_t i) {
                if (at(e, rows.front(), i) == '0')
                    return std::string();
                std::string v;
                for (const std::string &row : rows)
                    v += at(e, row, i);
                return v;
            };
            // Example: base on="1" level="5", theirs the same, mine on="11" level="57". Length is
            // 2; input 1 is off in base and theirs but "17" in mine, so mine's characters go in,
            // giving on="11" level="57".
            std::vector<std::string> out(rows.size(), std::string(length, '0'));
            for (size_t i = 0; i < length; ++i) {
                const XMLElement *from =
                    choose(input(b, i), input(m, i), input(t, i), m, t,
                           prefix + rows.front() + ' ' + std::to_string(i + 1), steps);
                for (size_t r = 0; r < rows.size(); ++r)
                    out[r][i] = at(from, rows[r], i);
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                // A side's own text where it reads as the row: its trailing zeros stay.
                std::string text = out[r];
                // Trailing '0' characters are dropped but one character is always kept; text is
                // empty only when every side's rows are empty.
                while (text.size() > 1 && text.back() == '0')
                    text.pop_back();
                if (text.empty())
                    text = "0";
                // Theirs' text, then mine's, is kept as written when it pads to the merged row, so
                // a side writing "10" rather than "1" is not rewritten.
                for (const XMLElement *e : {t, m}) {
                    const char *x = attributeOf(e, rows[r]);
                    if (!x)
                        continue;
                    std::string padded(x);
                    if (padded.size() < length)
                        padded.append(length - padded.size(), '0');
                    if (padded == out[r]) {
                        text = x;
                        break;
                    }
                }
                values[rows[r]] = text;
                done.insert(rows[r]);
            }
        }
        for (const std::string &name : order) {
            if (done.count(name))
                continue;
            auto value = [&name](const XMLElement *e) {
                const char *x = attributeOf(e, name);
                // The '=' prefix makes a present empty value differ from an absent attribute.
                return x ? std::string(1, '=') + x : std::string();
            };
            const XMLElement *from = choose(value(b), value(m), value(t), m, t, prefix + name, steps);
            // When the chosen side lacks the attribute it is not written, so a removal wins like
            // any other change.
            if (const char *x = attributeOf(from, name))
                values[name] = x;
        }
        for (const std::string &name : order) {
            const auto it = values.find(name);
            if (it != values.end())
                merged->SetAttribute(name.c_str(), it->second.c_str());
        }
    }

    // Whether the children without a key can be matched by place (see Rules).
    bool countsAgree(const std::map<std::string, int> &b, const std::map<std::string, int> &m,
                     const std::map<std::string, int> &t) const
    {
        // Only unkeyed children are counted; keyed children match by key whatever their number.
        std::set<std::string> names;
        for (const auto *side : {&b, &m, &t})
            for (const auto &entry : *side)
                names.insert(entry.first);
        auto count = [](const std::map<std::string, int> &in, const std::string &name) {
            const auto it = in.find(name);
            return it == in.end() ? 0 : it->second;
        };
        for (const std::string &name : names) {
            if (listed(m_rules.byPlace, name.c_str()))
                continue;
            const int cb = count(b, name), cm = count(m, name), ct = count(t, name);
            // With singlesByName, a name held at most once per side matches by name even when
            // added or removed on a side.
            if (m_rules.singlesByName && cb <= 1 && cm <= 1 && ct <= 1)
                continue;
            // Any other unkeyed name must be held equally often on every side, or the parent
            // becomes one conflict.
            if (cb != cm || cb != ct)
                return false;
        }
        return true;
    }

    // How alike two repeats of one record are: whole alike counts above any number of
    // attributes alike.
    static int likeness(const XMLElement *x, const XMLElement *y)
    {
        // 1 << 20 is large enough that a whole match outweighs any count of matching attributes.
        if (sameNode(x, y))
            return 1 << 20;
        // Starts at 1, so any pairing scores above leaving a repeat unmatched.
        int alike = 1;
        for (const XMLAttribute *a = x->FirstAttribute(); a; a = a->Next()) {
            const char *v = y->Attribute(a->Name());
            if (v && std::strcmp(v, a->Value()) == 0)
                ++alike;
        }
        return alike;
    }

    // The repeats of a key value on a side (keys "K", "K\x1e1", ...) that number other than the
    // read ones are matched to them in order by likeness and take the keys of the read ones they
    // match; the rest take keys of their own (added on that side), and a read one nobody matched
    // was removed there.
    static void alignRepeats(const std::map<std::string, Keyed> &base, std::map<std::string, Keyed> *side,
                             std::vector<std::string> *order, const char *addedTag)
    {
        // Repeat 0 keeps the plain key; later repeats carry a separator and their place, as
        // children() builds them.
        auto repeatKey = [](const std::string &first, size_t place) {
            return place == 0 ? first : first + '\x1e' + std::to_string(place);
        };
        auto repeats = [&repeatKey](const std::map<std::string, Keyed> &in, const std::string &first) {
            std::vector<const XMLElement *> out;
            // Stops at the first gap, so only the unbroken run K, K+1, K+2, ... counts.
            for (auto it = in.find(first); it != in.end(); it = in.find(repeatKey(first, out.size())))
                out.push_back(it->second.element);
            return out;
        };
        std::map<std::string, std::string> renamed;
        for (const std::string &key : *order) {
            // Only first repeats of keyed children qualify: those with the key separator and no
            // repeat mark.
            if (key.find('\x1e') != std::string::npos || key.find('\x1f') == std::string::npos)
                continue; // not the first of a keyed record
            const std::vector<const XMLElement *> mine = repeats(*side, key);
            const std::vector<const XMLElement *> read = repeats(base, key);
            // Equal counts keep their place pairing; a value the base never held is left as added.
            if (read.empty() || mine.size() == read.size())
                continue;
            // The order-keeping matching of the most likeness.
            const size_t n = read.size(), k = mine.size();
            // Longest-common-subsequence style table: best[i][j] is the most likeness pairing the
            // first i base repeats with the first j side repeats in order.
            std::vector<std::vector<long>> best(n + 1, std::vector<long>(k + 1, 0));
            for (size_t i = 1; i <= n; ++i)
                for (size_t j = 1; j <= k; ++j)
                    best[i][j] = std::max({best[i - 1][j], best[i][j - 1],
                                           best[i - 1][j - 1] + likeness(read[i - 1], mine[j - 1])});
            std::vector<int> matched(k, -1);
            // The walk back prefers skipping over pairing on ties. Example: base A, B and mine
            // only B: B pairs with base place 1, so mine's K is renamed K+1 and base A, absent in
            // mine, reads as removed there.
            for (size_t i = n, j = k; i > 0 && j > 0;) {
                if (best[i][j] == best[i - 1][j])
                    --i;
                else if (best[i][j] == best[i][j - 1])
                    --j;
                else
                    matched[--j] = int(--i);
            }
            // Unmatched repeats get a key tagged by side and place, so an addition never takes a
            // base record's key.
            for (size_t j = 0; j < k; ++j)
                renamed[repeatKey(key, j)] =
                    matched[j] >= 0 ? repeatKey(key, size_t(matched[j])) : key + '\x1e' + addedTag + std::to_string(j);
        }
        if (renamed.empty())
            return;
        // The map is rebuilt because its keys change; the elements stay the same.
        std::map<std::string, Keyed> out;
        for (auto &entry : *side) {
            const auto to = renamed.find(entry.first);
            out.emplace(to == renamed.end() ? entry.first : to->second, entry.second);
        }
        side->swap(out);
        for (std::string &key : *order) {
            const auto to = renamed.find(key);
            if (to != renamed.end())
                key = to->second;
        }
    }

    XMLElement *clone(const XMLElement *e) { return e ? e->DeepClone(m_out)->ToElement() : nullptr; }

    const XMLElement *empty(const char *name)
    {
        XMLElement *e = m_scratch.NewElement(name);
        m_scratch.InsertEndChild(e);
        return e;
    }

    // The optional element as it is while it holds nothing: its key and the attributes given
    // an empty value, as the sides hold them.
    const XMLElement *emptyOf(const char *name, const XMLElement *b, const XMLElement *m, const XMLElement *t)
    {
        // Each attribute name is taken from the first side that holds it: a key keeps its value, a
        // name with an empty value gets that value, and others are left out.
        XMLElement *e = m_scratch.NewElement(name);
        m_scratch.InsertEndChild(e);
        for (const XMLElement *side : {b, m, t})
            for (const XMLAttribute *a = side ? side->FirstAttribute() : nullptr; a; a = a->Next()) {
                if (e->Attribute(a->Name()))
                    continue;
                const auto none = m_rules.emptyValues.find(a->Name());
                if (listed(m_rules.keys, a->Name()))
                    e->SetAttribute(a->Name(), a->Value());
                else if (none != m_rules.emptyValues.end())
                    e->SetAttribute(a->Name(), none->second.c_str());
            }
        return e;
    }

    // No child, and no attribute but its key and those at their empty values.
    bool holdsNothing(const XMLElement *e) const
    {
        // Any child, text included, means the element holds something.
        if (e->FirstChild())
            return false;
        for (const XMLAttribute *a = e->FirstAttribute(); a; a = a->Next()) {
            const auto none = m_rules.emptyValues.find(a->Name());
            if (!listed(m_rules.keys, a->Name()) && (none == m_rules.emptyValues.end() || none->second != a->Value()))
                return false;
        }
        return true;
    }

    // The whole element from the conflict side is copied, so a conflict here covers all its
    // attributes and children.
    XMLElement *conflict(const std::string &path, const std::vector<Step> &steps, const XMLElement *m, const XMLElement *t)
    {
        conflicts.push_back(path);
        conflictSteps.push_back(steps);
        return clone(m_side == Side::Mine ? m : t);
    }

    // The element's children by key; false when they hold other than elements. Children of one
    // name without a key are told apart by their place among them.
    bool children(const XMLElement *parent, std::map<std::string, Keyed> *out, std::vector<std::string> *order,
                  std::map<std::string, int> *unkeyed) const
    {
        // Totals per name decide whether an unkeyed label needs a place number.
        std::map<std::string, int> total;
        for (const XMLElement *e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
            ++total[e->Name()];
        std::map<std::string, int> sameKey;
        for (const XMLNode *n = parent->FirstChild(); n; n = n->NextSibling()) {
            const XMLElement *e = n->ToElement();
            // Text, comments and other non-element children make the element unmergeable by
            // children, so the caller records a conflict.
            if (!e)
                return false;
            std::string key = e->Name();
            std::string label = e->Name();
            Step step;
            step.element = e->Name();
            // Rule keys are tried in order and the first attribute present keys the child; its
            // label gains the key value.
            for (const std::string &name : m_rules.keys) {
                if (const char *value = e->Attribute(name.c_str())) {
                    key += '\x1f' + name + '=' + value;
                    label += std::string(" ") + value;
                    step.key = name;
                    step.value = value;
                    break;
                }
            }
            // Example: two unkeyed "Item" children get keys "Item#0" and "Item#1" and labels "Item
            // 1" and "Item 2"; a lone one is labelled "Item".
            if (step.key.empty()) {
                step.place = (*unkeyed)[e->Name()]++;
                key += '#' + std::to_string(step.place);
                // The unkeyed map is the caller's count, which countsAgree later compares across
                // sides.
                if (total[e->Name()] > 1)
                    label += ' ' + std::to_string(step.place + 1);
            } else if ((step.place = sameKey[key]++) > 0) {
                // A key value met again (a document that lists one record twice): the later
                // ones go by their place among those of the value.
                key += '\x1e' + std::to_string(step.place);
                label += " (" + std::to_string(step.place + 1) + ')';
            }
            // A key already present fails the whole read, the same as a non-element child.
            if (!out->emplace(key, Keyed{label, step, e}).second)
                return false;
            if (order)
                order->push_back(key);
        }
        return true;
    }

    const Rules &m_rules;
    Side m_side;
    XMLDocument *m_out;
    XMLDocument m_scratch;
};

} // namespace

// Uses default rules with only the given keys.
Result merge(const char *base, const char *mine, const char *theirs, const std::vector<std::string> &keys,
             Side onConflict)
{
    Rules rules;
    rules.keys = keys;
    return merge(base, mine, theirs, rules, onConflict);
}

// Any failure returns result without setting ok or text: a null input, a parse error, roots of
// different names, or a root that merges to nothing.
Result merge(const char *base, const char *mine, const char *theirs, const Rules &rules, Side onConflict)
{
    Result result;
    XMLDocument b, m, t;
    if (!base || !mine || !theirs || b.Parse(base) != tinyxml2::XML_SUCCESS || m.Parse(mine) != tinyxml2::XML_SUCCESS
        || t.Parse(theirs) != tinyxml2::XML_SUCCESS)
        return result;
    const XMLElement *rb = b.RootElement();
    const XMLElement *rm = m.RootElement();
    const XMLElement *rt = t.RootElement();
    if (!rb || !rm || !rt || std::strcmp(rb->Name(), rm->Name()) != 0 || std::strcmp(rb->Name(), rt->Name()) != 0)
        return result;
    XMLDocument out;
    Merger merger(rules, onConflict, &out);
    // The root gets an empty path and no steps, so conflicts at the root are labelled with an
    // empty path.
    XMLElement *root = merger.merge(rb, rm, rt, std::string());
    if (!root)
        return result;
    out.InsertEndChild(root);
    tinyxml2::XMLPrinter printer;
    out.Print(&printer);
    result.ok = true;
    result.text = printer.CStr();
    // Copied after the walk, so both lists are complete and index-aligned.
    result.conflicts = merger.conflicts;
    result.conflictSteps = merger.conflictSteps;
    return result;
}

} // namespace xmlmerge
