// Do-nothing defaults of the operations that the run results views provide (ResultServices.h).
// Each default goes when its view defines the operation; the MCA view defines
// UpdateMCAHistogramsDuringRun (ReadMCAHistogramsForm.cpp), so none is left here.
#include "ResultServices.h"
