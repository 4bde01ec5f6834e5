/*
 * Defines the sample-print switch, which starts off.
 */
#include "designer/model/devices/SamplePrint.h"

bool SamplePrintActive = false;
