#include "ResultServices.h"

// Until the view is built, its stand-in stays registered.
void RegisterReadListModeTracesForm() {}
