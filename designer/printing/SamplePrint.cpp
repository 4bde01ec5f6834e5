/*
 * Defines one global flag that is false at program start.
 */
#include "designer/printing/SamplePrint.h"

bool SamplePrintActive = false;
