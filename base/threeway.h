#pragma once
// One value seen from three sides: as read here (base), as this program holds it (mine) and as
// another writer left it since (theirs). A side changed it where its value means other than the
// one read; both changed it where each did, to values of other meanings: only that is asked
// about. Every merge of a shared document or file decides each of its units this way.

namespace threeway {

struct Changes
{
    bool mine = false;   // this program changed it
    bool theirs = false; // the other writer changed it
    bool both = false;   // both changed it, each to a value of another meaning

    // Whose value goes: this program's where only it changed the value, or where both did and
    // the operator kept this program's; the other writer's otherwise (also where both changed it
    // alike). Where neither changed it, the caller's own spelling rule decides (the other's).
    bool mineGoes(bool keepMine) const { return mine && (!theirs || (both && keepMine)); }
};

// From what the caller measured: each side's change and whether the two values mean the same.
inline Changes from(bool mineChanged, bool theirsChanged, bool alike)
{
    Changes c;
    c.mine = mineChanged;
    c.theirs = theirsChanged;
    c.both = mineChanged && theirsChanged && !alike;
    return c;
}

// same(a, b): whether two values mean the same (a number spelt otherwise, one path written two
// ways, a record with the same fields).
template <typename T, typename Same>
Changes of(const T &base, const T &mine, const T &theirs, Same same)
{
    return from(!same(mine, base), !same(theirs, base), same(mine, theirs));
}

template <typename T>
Changes of(const T &base, const T &mine, const T &theirs)
{
    return of(base, mine, theirs, [](const T &a, const T &b) { return a == b; });
}

} // namespace threeway
