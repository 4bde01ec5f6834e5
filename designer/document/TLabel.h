// The label model, as far as the variables' pictures and formats use it: the
// label's own format list and the driver supervisor of its printer.
#pragma once

#include "designer/printing/TSVisor.h"
#include "designer/variables/TFormat.h"

#include <memory>

class TExportDef;

class TLabel {
public:
    TLabel();
    ~TLabel();
    TLabel(const TLabel&) = delete;
    TLabel& operator=(const TLabel&) = delete;

    // The formats the label's variables are checked against, owned by the
    // label: the global formats and those of the label's printer driver.
    TFormatList& GetFormats() { return formats_; }
    const TFormatList& GetFormats() const { return formats_; }

    // The driver supervisor of the label's printer.
    TSVisor& GetSVisor() { return svisor_; }
    const TSVisor& GetSVisor() const { return svisor_; }

    // The label's export definition, made on first use: read from
    // "export.def", or the default target that supports nothing when that
    // file cannot be read. Owned by the label.
    TExportDef* GetExportDef();

private:
    TFormatList formats_;
    TSVisor svisor_;
    std::unique_ptr<TExportDef> exportDef_;
};
