#include "xmlmerge.h"

#include <cstring>
#include <map>
#include <set>

#include <tinyxml2.h>

namespace xmlmerge {
namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

bool sameAttributes(const XMLElement *a, const XMLElement *b)
{
    const XMLAttribute *x = a->FirstAttribute();
    const XMLAttribute *y = b->FirstAttribute();
    for (; x && y; x = x->Next(), y = y->Next())
        if (std::strcmp(x->Name(), y->Name()) != 0 || std::strcmp(x->Value(), y->Value()) != 0)
            return false;
    return !x && !y;
}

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

struct Keyed
{
    std::string label;
    Step step;
    const XMLElement *element;
};

class Merger
{
public:
    Merger(const std::vector<std::string> &keys, Side side, XMLDocument *out)
        : m_keys(keys), m_side(side), m_out(out)
    {
    }

    std::vector<std::string> conflicts;
    std::vector<std::vector<Step>> conflictSteps;

    XMLElement *merge(const XMLElement *b, const XMLElement *m, const XMLElement *t, const std::string &path,
                      const std::vector<Step> &steps = {})
    {
        if (m && t && sameNode(m, t))
            return clone(m);
        if (sameNode(m, b))
            return clone(t);
        if (sameNode(t, b))
            return clone(m);
        std::map<std::string, Keyed> bc, mc, tc;
        std::vector<std::string> mOrder, tOrder;
        std::map<std::string, int> bu, mu, tu;
        // Children without a key match by place only while each side holds as many of them:
        // otherwise one was added or removed, and the element is one record.
        if (!b || !m || !t || !children(b, &bc, nullptr, &bu) || !children(m, &mc, &mOrder, &mu)
            || !children(t, &tc, &tOrder, &tu) || bu != mu || bu != tu)
            return conflict(path, steps, m, t);
        XMLElement *merged = m_out->NewElement(t->Name());
        const XMLElement *own = sameAttributes(m, b) ? t : sameAttributes(t, b) || sameAttributes(m, t) ? m : nullptr;
        if (!own) {
            conflicts.push_back(path);
            conflictSteps.push_back(steps);
            own = m_side == Side::Mine ? m : t;
        }
        for (const XMLAttribute *a = own->FirstAttribute(); a; a = a->Next())
            merged->SetAttribute(a->Name(), a->Value());
        // Theirs in their order, then what was added here.
        std::set<std::string> seen;
        auto take = [&](const std::string &key) {
            if (!seen.insert(key).second)
                return;
            auto find = [&key](const std::map<std::string, Keyed> &in) {
                const auto it = in.find(key);
                return it == in.end() ? static_cast<const XMLElement *>(nullptr) : it->second.element;
            };
            const XMLElement *cm = find(mc);
            const XMLElement *ct = find(tc);
            if (!cm && !ct)
                return;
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

private:
    XMLElement *clone(const XMLElement *e) { return e ? e->DeepClone(m_out)->ToElement() : nullptr; }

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
        std::map<std::string, int> total;
        for (const XMLElement *e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
            ++total[e->Name()];
        std::map<std::string, int> sameKey;
        for (const XMLNode *n = parent->FirstChild(); n; n = n->NextSibling()) {
            const XMLElement *e = n->ToElement();
            if (!e)
                return false;
            std::string key = e->Name();
            std::string label = e->Name();
            Step step;
            step.element = e->Name();
            for (const std::string &name : m_keys) {
                if (const char *value = e->Attribute(name.c_str())) {
                    key += '\x1f' + name + '=' + value;
                    label += std::string(" ") + value;
                    step.key = name;
                    step.value = value;
                    break;
                }
            }
            if (step.key.empty()) {
                step.place = (*unkeyed)[e->Name()]++;
                key += '#' + std::to_string(step.place);
                if (total[e->Name()] > 1)
                    label += ' ' + std::to_string(step.place + 1);
            } else if ((step.place = sameKey[key]++) > 0) {
                // A key value met again (a document that lists one record twice): the later
                // ones go by their place among those of the value.
                key += '\x1e' + std::to_string(step.place);
                label += " (" + std::to_string(step.place + 1) + ')';
            }
            if (!out->emplace(key, Keyed{label, step, e}).second)
                return false;
            if (order)
                order->push_back(key);
        }
        return true;
    }

    const std::vector<std::string> &m_keys;
    Side m_side;
    XMLDocument *m_out;
};

} // namespace

Result merge(const char *base, const char *mine, const char *theirs, const std::vector<std::string> &keys,
             Side onConflict)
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
    Merger merger(keys, onConflict, &out);
    XMLElement *root = merger.merge(rb, rm, rt, std::string());
    if (!root)
        return result;
    out.InsertEndChild(root);
    tinyxml2::XMLPrinter printer;
    out.Print(&printer);
    result.ok = true;
    result.text = printer.CStr();
    result.conflicts = merger.conflicts;
    result.conflictSteps = merger.conflictSteps;
    return result;
}

} // namespace xmlmerge
