/*
 * Defines one flag for the whole program, off at start.
 */
#include "designer/model/printing/SamplePrint.h"

bool SamplePrintActive = false;
