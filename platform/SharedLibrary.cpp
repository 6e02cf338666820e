#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

void *SharedLibrary::routine(const char *name)
{
    std::lock_guard lock(m_mutex);
    if (!m_tried) {
        m_tried = true;
        // Kept open for the rest of the run: routines of it may be held anywhere.
        m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_error = QStringLiteral("No se puede cargar la biblioteca %1: %2")
                          .arg(QString::fromLatin1(m_soname), QString::fromLocal8Bit(::dlerror()));
    }
    if (!m_handle)
        return nullptr;
    ::dlerror();
    void *fn = ::dlsym(m_handle, name);
    if (!fn)
        m_error = QStringLiteral("La biblioteca %1 no tiene la función %2")
                      .arg(QString::fromLatin1(m_soname), QString::fromLatin1(name));
    return fn;
}

} // namespace platform
