#pragma once

// ExecutionStatus and its name table are facade enumerations, declared with
// the others of the namespace.
#include "installclient/enumerations.h"
