/*
 * Counts the guards alive on each thread, so nested ones keep active() true.
 */
#include "data/ReadOnlyOpen.h"

namespace data {

namespace {
thread_local int t_readOnly = 0;
} // namespace

ReadOnlyOpen::ReadOnlyOpen() { ++t_readOnly; }

ReadOnlyOpen::~ReadOnlyOpen() { --t_readOnly; }

bool ReadOnlyOpen::active() { return t_readOnly > 0; }

} // namespace data
