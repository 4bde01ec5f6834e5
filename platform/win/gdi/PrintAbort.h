// The abort procedure of a printer context: the program's procedure that the
// printing side calls while a job is being made, so that the program can
// keep its windows painted and take a Cancel even while the device works at
// length on one page (the copies of a page that a label printer makes
// itself), and that cancels the job by answering FALSE.
#pragma once

#include "platform/win/gdi/GdiQt.h"

// error is the spooler's error (0: none); TRUE goes on with the job.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// Sets the abort procedure of a printer context (null takes it away); above
// 0 on success, SP_ERROR for a context that is no printer context.
int SetAbortProc(HDC dc, ABORTPROC proc);

// What a printer device asks between its pieces of work on a job: calls the
// abort procedure of the context the device prints for; true when the job
// is to stop (the procedure answered FALSE). False where no procedure is set.
bool EngCheckAbort(const TGdiPrinterDevice* device);
