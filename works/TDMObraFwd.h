#pragma once
// The works data module by name only, for headers that take one by reference (the other
// subsystems' wiring functions) without pulling in its whole declaration.

class TDMObra;

namespace works {
using TDMObra = ::TDMObra;
} // namespace works
