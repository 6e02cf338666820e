#pragma once
// The subsystems' hooks on every works module. A subsystem that keeps rules on datasets of the
// works module (certifications, costs, offers...) registers one function here; each works
// module runs every registered function, in registration order, once its own datasets and
// rules exist and before any of its tables opens. So those rules live in their subsystem's
// folder and the works subsystem needs to know nothing of them.
//
// The program registers the functions of its table of subsystems (app/Subsystems.cpp) at
// start-up; a test registers what it needs with ScopedObraWiring.

#include "works/TDMObraFwd.h"

#include <vector>

namespace works {

using ObraWiringFn = void (*)(TDMObra &obra);

// Adds `fn` (once: registering it again changes nothing). Null is ignored.
void RegisterObraWiring(ObraWiringFn fn);
void UnregisterObraWiring(ObraWiringFn fn);
// The registered functions, in registration order.
std::vector<ObraWiringFn> ObraWirings();
// Runs every registered function on `obra` (the works module calls it while it is built).
void RunObraWirings(TDMObra &obra);

// Registers `fn` for the lifetime of the guard.
class ScopedObraWiring {
public:
    explicit ScopedObraWiring(ObraWiringFn fn) : m_fn(fn) { RegisterObraWiring(fn); }
    ~ScopedObraWiring() { UnregisterObraWiring(m_fn); }
    ScopedObraWiring(const ScopedObraWiring &) = delete;
    ScopedObraWiring &operator=(const ScopedObraWiring &) = delete;

private:
    ObraWiringFn m_fn;
};

} // namespace works
