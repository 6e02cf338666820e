/*
 * Binds the shared descriptor builder to the general database's table list.
 */
#include "core/TableDescriptors.h"

TableDescriptors::TableDescriptors()
    : TableDescriptorsBuilder(tabledesc::generalTableSpecs())
{
}
