// What the command language and the automation's label object ask of the
// program's print-job engine: one print request, and print sessions to which
// labels are added in steps. The program's MDI client runs them (with its
// print dialogs, simulation window and views); the label model only knows
// this interface.
#pragma once

#include <cstdint>
#include <string>

class lumoDocument;
class lumoView;

class TPrintJobHost {
public:
    virtual ~TPrintJobHost() = default;

    // A print request: quantity (-1 unlimited, -2 by the quantity
    // variable), skipped positions, copies, label sets, output target
    // ("file[,APPEND]" or none), type (1 print, 7 quiet run, other a
    // simulation), the document and the request's key lines.
    virtual void Print(int32_t quantity, int32_t skip, int32_t copies, int32_t labelSets, const char* output,
                       int32_t type, lumoDocument* document, std::string request) = 0;
    // Print sessions: one open job to which labels are added in steps.
    virtual void StartPrintJob(const char* output, int32_t type, lumoDocument* document) = 0;
    virtual void AddToPrintJob(int32_t count, int32_t skip) = 0;
    virtual void EndPrintJob(int) = 0;
    virtual bool HasOpenJob() const = 0;
    // The variable export of the label shown in view.
    virtual void ExportVariables(lumoView* view, int32_t target, std::string file, uint8_t writeProfile) = 0;
};
