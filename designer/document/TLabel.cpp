#include "designer/document/TLabel.h"

#include "designer/variables/TExportDef.h"

TLabel::TLabel() = default;

TLabel::~TLabel() = default;

TExportDef* TLabel::GetExportDef()
{
    if (!exportDef_) {
        auto def = std::make_unique<TExportDef>(this);
        if (!def->Load())
            def->SetDefaults();
        exportDef_ = std::move(def);
    }
    return exportDef_.get();
}
