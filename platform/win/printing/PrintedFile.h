// The file the last finished print job went to. A printer that prints into a
// file (the virtual label printer, the PDF printer, a queue printing to a
// file) notes the file when its job ends well, as the spooler keeps a job's
// output file in the job's record; the application takes it after the job
// to tell the user where the print went.
#pragma once

#include <string>

class QFileDevice;

// Notes path as the output of the job that just ended.
void NotePrintedFile(const std::string& path);
// The file noted since the last call (empty when none), which is forgotten.
std::string TakePrintedFile();

// Why writing a job's output file failed, for the job's failure reason:
// "The file <path> cannot be written: <the system's words>." (errno's words
// where Qt has none of its own).
std::string OutputFileFailure(const std::string& path, const QFileDevice& file);
