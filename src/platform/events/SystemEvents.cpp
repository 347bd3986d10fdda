/*
 * Defines the destructor of the abstract event source, which has no cleanup of its own.
 */
#include "SystemEvents.h"

SystemEvents::~SystemEvents() = default;
