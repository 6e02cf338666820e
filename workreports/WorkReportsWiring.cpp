#include "workreports/WorkReportsWiring.h"

#include "core/TDMGeneral.h"
#include "workreports/Personal.h"

#include <vector>

namespace workreports {

void WireGeneral(TDMGeneral &dm)
{
    // The full name is what look-ups on a worker show (the works card's person in charge). A
    // calculated field is declared with its table closed: the workers' details close first and
    // open again after their master.
    std::vector<data::Dataset *> reopen;
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.FormacionPRL), static_cast<data::Dataset *>(dm.RecMedico),
                              static_cast<data::Dataset *>(dm.EPI), static_cast<data::Dataset *>(dm.Personal),
                              static_cast<data::Dataset *>(dm.PersonalAux)})
        if (ds && ds->active()) {
            ds->close();
            reopen.push_back(ds);
        }
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Personal), static_cast<data::Dataset *>(dm.PersonalAux)})
        if (ds)
            DeclaraNombreCompleto(*ds);
    for (auto it = reopen.rbegin(); it != reopen.rend(); ++it)
        (*it)->open();
}

void WireObra(works::TDMObra &)
{
}

} // namespace workreports
