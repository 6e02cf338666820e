#include "works/ObraWiring.h"

#include <algorithm>

namespace works {

namespace {
std::vector<ObraWiringFn> &registry()
{
    static std::vector<ObraWiringFn> fns;
    return fns;
}
} // namespace

void RegisterObraWiring(ObraWiringFn fn)
{
    auto &fns = registry();
    if (fn && std::find(fns.begin(), fns.end(), fn) == fns.end())
        fns.push_back(fn);
}

void UnregisterObraWiring(ObraWiringFn fn)
{
    auto &fns = registry();
    fns.erase(std::remove(fns.begin(), fns.end(), fn), fns.end());
}

std::vector<ObraWiringFn> ObraWirings()
{
    return registry();
}

void RunObraWirings(TDMObra &obra)
{
    // A copy: a wiring function may register another one (it runs from the next module on).
    for (ObraWiringFn fn : ObraWirings())
        fn(obra);
}

} // namespace works
