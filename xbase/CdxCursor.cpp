/*
 * Walks the keys of one tag in the order its user sees, within an optional scope. Moves and
 * searches refuse a dropped tag, look up a place inside the file's read() and hand it to load(),
 * which sets or clears the position. The position carries its own copy of key and record number,
 * and the generation of the file it was read at: when that has changed, the copy is used to find
 * the place again. A descending tag is the same tree walked backwards, so first() takes the tree's
 * last entry in scope.
 */
#include "xbase/CdxFile.h"

#include "xbase/Error.h"

#include <cstring>

namespace xbase {

// Scope bounds in tree order: a descending tag's logical top is its highest key.
std::string CdxCursor::lo() const
{
    const auto &b = m_tag->descending() ? m_bottom : m_top;
    return b ? *b : std::string();
}

std::string CdxCursor::hi() const
{
    const auto &b = m_tag->descending() ? m_top : m_bottom;
    return b ? *b : std::string();
}

// A bound is compared over its own length only, so it works as a prefix: with "AB" as both bounds,
// "AB" and "ABZ" are in and "AC" is out.
bool CdxCursor::inScope(const std::string &key) const
{
    const auto &l = m_tag->descending() ? m_bottom : m_top;
    const auto &h = m_tag->descending() ? m_top : m_bottom;
    if (l && key.compare(0, l->size(), *l) < 0)
        return false;
    if (h && key.compare(0, h->size(), *h) > 0)
        return false;
    return true;
}

void CdxCursor::setScope(std::optional<std::string> top, std::optional<std::string> bottom)
{
    // A bound longer than the keys would sort after the very key it begins with: with keys of 4
    // bytes, "ABCD" compares below "ABCDE" and would be left out.
    auto cut = [&](std::optional<std::string> &s) {
        if (s && s->size() > m_tag->keyLength())
            s->resize(m_tag->keyLength());
    };
    cut(top);
    cut(bottom);
    m_top = std::move(top);
    m_bottom = std::move(bottom);
}

// The one place that changes the position. An invalid place or a key outside the scope clears it
// and returns false, which is how a walk ends at either side.
bool CdxCursor::load(CdxPos p)
{
    m_gen = m_tag->file().generation();
    if (p.valid()) {
        CdxNode &n = m_tag->at(p.page);
        if (p.index < 0 || size_t(p.index) >= n.count())
            m_tag->file().corrupt("posición fuera de la página en la etiqueta " + m_tag->name(), p.page);
        std::string k(n.keys, size_t(p.index) * m_tag->keyLength(), m_tag->keyLength());
        if (inScope(k)) {
            m_pos = p;
            m_key = std::move(k);
            m_recno = n.recnos[size_t(p.index)];
            return true;
        }
    }
    m_pos = {};
    m_key.clear();
    m_recno = 0;
    return false;
}

CdxPos CdxCursor::treeStart()
{
    std::string l = lo();
    return l.empty() ? m_tag->firstPos() : m_tag->prefixLower(l);
}

// Finds the first entry past all those that begin with the bound and steps back one. With bound
// "AB" and keys AA, AB1, AB2, AC it meets AC and returns AB2. If no key begins with the bound, the
// result may lie below the scope, which load() then rejects.
CdxPos CdxCursor::treeEnd()
{
    std::string h = hi();
    if (h.empty())
        return m_tag->lastPos();
    CdxPos u = m_tag->prefixUpper(h);
    return u.valid() ? m_tag->step(u, -1) : m_tag->lastPos();
}

// Entries from a to b inclusive along the leaf chain; 0 when b does not follow a. The walk
// is bounded by the pages of the file, so that siblings linked in a circle end it.
uint64_t CdxCursor::countBetween(CdxPos a, CdxPos b)
{
    uint64_t c = 0;
    const size_t maxPages = m_tag->file().pageLimit();
    size_t pages = 0;
    for (CdxPos p = a;;) {
        CdxNode &n = m_tag->at(p.page);
        if (p.page == b.page)
            return b.index >= p.index ? c + uint64_t(b.index - p.index + 1) : 0;
        // Whole pages add what they hold from p.index on. Starting at index 2 of a page of 5 and
        // ending at index 1 of the next gives 3 + 2 = 5.
        if (size_t(p.index) < n.count())
            c += n.count() - size_t(p.index);
        if (n.right == kCdxNone)
            return 0; // the start lies after the end: empty scope
        if (++pages > maxPages)
            m_tag->file().corrupt("cadena de páginas hoja con un ciclo en la etiqueta " + m_tag->name(), p.page);
        p = {n.right, 0};
    }
}

namespace {
void checkTag(CdxTag &t)
{
    if (t.dropped())
        throw Error("La etiqueta " + t.name() + " ya no existe en " + t.file().path());
}
} // namespace

bool CdxCursor::first()
{
    m_crossings = 0;
    checkTag(*m_tag);
    return m_tag->file().read([&] { return load(m_tag->descending() ? treeEnd() : treeStart()); });
}

bool CdxCursor::last()
{
    m_crossings = 0;
    checkTag(*m_tag);
    return m_tag->file().read([&] { return load(m_tag->descending() ? treeStart() : treeEnd()); });
}

bool CdxCursor::next()
{
    checkTag(*m_tag);
    if (!m_pos.valid())
        return false;
    return moveFrom(m_tag->descending() ? -1 : 1);
}

bool CdxCursor::prev()
{
    checkTag(*m_tag);
    // Running past the end clears the position, so a step back from there lands on the last entry.
    if (!m_pos.valid())
        return last();
    return moveFrom(m_tag->descending() ? 1 : -1);
}

// One key on in page order (dir 1) or back (-1) from the current position. When another
// process changed the file since the position was taken, the current key is found again
// first; if it is gone, the move lands on its neighbour in that direction.
bool CdxCursor::moveFrom(int dir)
{
    return m_tag->file().read([&] {
        CdxPos p = m_pos;
        if (m_gen != m_tag->file().generation()) {
            p = m_tag->lowerBound(m_key, m_recno);
            m_crossings = 0;
            bool exact = false;
            if (p.valid()) {
                CdxNode &n = m_tag->at(p.page);
                exact = n.recnos[size_t(p.index)] == m_recno
                        && std::memcmp(n.keys.data() + size_t(p.index) * m_tag->keyLength(), m_key.data(), m_key.size()) == 0;
            }
            // lowerBound() gave the entry after the lost one. If B is gone from A, B, C, it gives
            // C: forward takes C without another step, backward steps from it to A.
            if (!exact)
                return load(dir > 0 ? p : (p.valid() ? m_tag->step(p, -1) : m_tag->lastPos()));
        }
        CdxPos q = m_tag->step(p, dir);
        if (q.valid() && q.page != p.page) {
            // Walking one way, a sound tag cannot take more pages than the file holds.
            if (dir != m_crossDir) {
                m_crossDir = dir;
                m_crossings = 0;
            }
            if (++m_crossings > m_tag->file().pageLimit())
                m_tag->file().corrupt("cadena de páginas hoja con un ciclo en la etiqueta " + m_tag->name(), q.page);
        }
        return load(q);
    });
}

// Finds the first entry, in the tag's own order, that begins with the key. On a miss it returns
// false but stays on the entry that would follow, if that is in scope.
bool CdxCursor::seek(std::string_view keyView)
{
    m_crossings = 0;
    checkTag(*m_tag);
    std::string key(keyView.substr(0, m_tag->keyLength()));
    return m_tag->file().read([&] {
        CdxPos p;
        if (m_tag->descending()) {
            CdxPos u = m_tag->prefixUpper(key);
            p = u.valid() ? m_tag->step(u, -1) : m_tag->lastPos();
        } else {
            p = m_tag->prefixLower(key);
        }
        return load(p) && m_key.compare(0, key.size(), key) == 0;
    });
}

bool CdxCursor::seekLast(std::string_view keyView)
{
    m_crossings = 0;
    checkTag(*m_tag);
    std::string key(keyView.substr(0, m_tag->keyLength()));
    bool found = m_tag->file().read([&] {
        CdxPos p;
        if (m_tag->descending()) {
            p = m_tag->prefixLower(key);
        } else {
            CdxPos u = m_tag->prefixUpper(key);
            p = u.valid() ? m_tag->step(u, -1) : m_tag->lastPos();
        }
        return load(p) && m_key.compare(0, key.size(), key) == 0;
    });
    // The last match may lie outside the scope while an earlier one is inside: with a bottom of
    // "AB1", "AB" fails on AB2 and seek() finds AB1. On a plain miss this leaves the position
    // where seek() would.
    return found || seek(key);
}

bool CdxCursor::gotoEntry(std::string_view keyView, uint32_t recno)
{
    m_crossings = 0;
    checkTag(*m_tag);
    std::string key = m_tag->fit(keyView);
    return m_tag->file().read([&] {
        CdxPos p = m_tag->lowerBound(key, recno);
        if (!load(p))
            return false;
        if (m_recno == recno && m_key == key)
            return true;
        // Another entry was loaded, so it is cleared: unlike seek(), a miss here leaves no
        // position.
        load({});
        return false;
    });
}

uint64_t CdxCursor::keyCount()
{
    checkTag(*m_tag);
    return m_tag->file().read([&]() -> uint64_t {
        CdxPos a = treeStart(), b = treeEnd();
        if (!a.valid() || !b.valid())
            return 0;
        return countBetween(a, b);
    });
}

// The position counts from 1 in the tag's order, and is 0 without a current entry. On the second
// of five entries in the tree an ascending tag gives 2; a descending one counts from there to the
// end, 4.
uint64_t CdxCursor::keyPosition()
{
    checkTag(*m_tag);
    if (!m_pos.valid())
        return 0;
    return m_tag->file().read([&]() -> uint64_t {
        CdxPos cur = m_pos;
        // After a change in the file the place is found again for this count only; the cursor
        // itself does not move. If the key is gone, the entry after it is counted instead.
        if (m_gen != m_tag->file().generation()) {
            cur = m_tag->lowerBound(m_key, m_recno);
            if (!cur.valid())
                return 0;
        }
        CdxPos a = m_tag->descending() ? cur : treeStart();
        CdxPos b = m_tag->descending() ? treeEnd() : cur;
        if (!a.valid() || !b.valid())
            return 0;
        return countBetween(a, b);
    });
}

} // namespace xbase
