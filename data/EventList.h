#pragma once
// An event several parties hook onto: each adds its handler with `+=` and every handler runs,
// in the order they were added. Nobody replaces another's handler, so two subsystems that put
// rules on one dataset (stock rules of work reports and of the warehouse on the same tables)
// both keep them, without chaining one onto the other by hand.
//
//     dm.Partes->beforePost += [g](data::Dataset &ds) { PartesBeforePost(*g, ds); };
//
// A handler that must go again (a window's, on a dataset that outlives it) is removed by the
// id `add` returned. A whole list may be saved and put back (`auto saved = ds.onNewRecord;
// ds.onNewRecord = nullptr; ... ds.onNewRecord = saved;`) to run some rows without it.
// A handler that adds or removes handlers while the event runs does not change that run.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace data {

template <class... Args>
class EventList {
public:
    using Handler = std::function<void(Args...)>;

    EventList() = default;
    EventList(std::nullptr_t) {}
    EventList(const EventList &) = default;
    EventList(EventList &&) noexcept = default;
    EventList &operator=(const EventList &) = default;
    EventList &operator=(EventList &&) noexcept = default;
    // Drops every handler.
    EventList &operator=(std::nullptr_t)
    {
        m_entries.reset();
        return *this;
    }

    // Adds `handler` after the others (an empty one is ignored, id 0). Returns its id.
    int add(Handler handler)
    {
        if (!handler)
            return 0;
        auto next = m_entries ? std::make_shared<std::vector<Entry>>(*m_entries) : std::make_shared<std::vector<Entry>>();
        const int id = m_nextId++;
        next->push_back({id, std::move(handler)});
        m_entries = std::move(next);
        return id;
    }
    EventList &operator+=(Handler handler)
    {
        add(std::move(handler));
        return *this;
    }
    // A list is not a handler: adding one list to another would run it twice over.
    EventList &operator+=(const EventList &) = delete;

    // Removes the handler `add` gave `id`; an unknown id changes nothing.
    void remove(int id)
    {
        if (!m_entries || id == 0)
            return;
        auto next = std::make_shared<std::vector<Entry>>();
        for (const Entry &e : *m_entries)
            if (e.id != id)
                next->push_back(e);
        m_entries = std::move(next);
    }

    size_t size() const { return m_entries ? m_entries->size() : 0; }
    explicit operator bool() const { return size() != 0; }

    // Runs every handler in order; an exception stops the rest and goes on to the caller.
    void operator()(Args... args) const
    {
        if (!m_entries)
            return;
        // The run keeps the list it started with, whatever the handlers do to the event.
        const std::shared_ptr<const std::vector<Entry>> run = m_entries;
        for (const Entry &e : *run)
            e.handler(args...);
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    std::shared_ptr<const std::vector<Entry>> m_entries;
    int m_nextId = 1;
};

} // namespace data
