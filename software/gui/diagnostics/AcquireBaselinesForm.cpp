#include "DiagnosticsServices.h"

// Until the view is built, its stand-in stays registered.
void RegisterAcquireBaselinesForm() {}
