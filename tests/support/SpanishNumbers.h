#pragma once
// The C library's numbers as a Spanish system has them ("," for decimals), for the length
// of a scope: what QApplication sets up at start on a machine running es_ES.UTF-8. The
// program must read and write the same numbers whatever the system says.
//
//     bvtest::SpanishNumbers spanish;
//     if (!spanish.active()) GTEST_SKIP() << spanish.missing();

#include <clocale>
#include <string>

namespace bvtest {

class SpanishNumbers {
public:
    SpanishNumbers()
    {
        if (const char *now = std::setlocale(LC_NUMERIC, nullptr))
            m_previous = now;
        for (const char *name : {"es_ES.UTF-8", "es_ES.utf8", "es_ES"})
            if (std::setlocale(LC_NUMERIC, name)) {
                m_active = true;
                break;
            }
    }
    ~SpanishNumbers() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    SpanishNumbers(const SpanishNumbers &) = delete;
    SpanishNumbers &operator=(const SpanishNumbers &) = delete;

    bool active() const { return m_active; }
    static const char *missing() { return "el sistema no tiene el idioma es_ES.UTF-8 (scripts/install-deps.sh lo genera)"; }

private:
    std::string m_previous = "C";
    bool m_active = false;
};

} // namespace bvtest
