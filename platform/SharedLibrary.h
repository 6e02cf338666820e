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

} // namespace platform
