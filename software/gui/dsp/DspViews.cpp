#include "DspServices.h"

// Until the view is built, its stand-in stays registered.
void RegisterDspViews() {}
