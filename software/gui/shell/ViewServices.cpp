// Do-nothing defaults of the refresh operations that other subsystems provide (ViewServices.h).
// Each default goes when its subsystem defines the operation.
#include "ViewServices.h"
