/*
 * Hands the works table specs to the base builder, which builds descriptors.
 */
#include "core/TableDescriptorsObra.h"

TableDescriptorsObra::TableDescriptorsObra()
    : TableDescriptorsBuilder(tabledesc::obraTableSpecs())
{
}
