#pragma once
// A system library opened the first time the program calls into it, not at its start.
//
// Every library linked to a program is loaded, relocated and initialised before main() runs,
// whether that run uses it or not; the download library alone brings twenty-odd more (TLS,
// Kerberos, LDAP, SSH...). The libraries only some commands use (downloads, zip files,
// spreadsheets, the routine names of an error report) are opened here instead, by the name
// they were built against, when their first routine is wanted.

#include <QString>

#include <mutex>
#include <optional>

namespace platform {

class SharedLibrary {
public:
    // `soname`: the library's name as the loader knows it ("libcurl.so.4").
    explicit SharedLibrary(const char *soname) : m_soname(soname) {}
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Points `fn` to the routine `name` of the library, opening the library first if need be.
    // False (and `fn` null) when the library or the routine is missing; error() says why.
    template <class F> bool bind(F &fn, const char *name)
    {
        fn = reinterpret_cast<F>(routine(name));
        return fn != nullptr;
    }
    void *routine(const char *name);

    // Why the last bind failed, in Spanish: "No se puede cargar la biblioteca ...".
    QString error() const { return m_error; }

private:
    const char *m_soname;
    std::mutex m_mutex;
    void *m_handle = nullptr;
    bool m_tried = false;
    QString m_error;
};

// The routines one library gives, each bound by its own name: `Api` is declared by
// BV_LIBRARY_ROUTINES. Empty when the library or one of its routines is missing (the library's
// error() says why).
template <class Api> std::optional<Api> bindRoutines(SharedLibrary &library)
{
    Api api;
    return api.bindAll(library) ? std::optional<Api>(api) : std::nullopt;
}

} // namespace platform

// Declares `Name`, a pointer for each routine the list `ROUTINES(X)` names (each declared by the
// library's own header), and bindAll, which binds them all.
#define BV_LIBRARY_ROUTINES(Name, ROUTINES)                                                          \
    struct Name {                                                                                    \
        ROUTINES(BV_LIBRARY_ROUTINE_POINTER)                                                         \
        bool bindAll(platform::SharedLibrary &library)                                               \
        {                                                                                            \
            bool ok = true;                                                                          \
            ROUTINES(BV_LIBRARY_ROUTINE_BIND)                                                        \
            return ok;                                                                               \
        }                                                                                            \
    };
#define BV_LIBRARY_ROUTINE_POINTER(f) decltype(&::f) f = nullptr;
#define BV_LIBRARY_ROUTINE_BIND(f) ok = library.bind(f, #f) && ok;
