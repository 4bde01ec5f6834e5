#include "designer/document/TLabel.h"

#include "designer/objects/TObject.h"
#include "designer/printing/TRFIDTag.h"
#include "designer/variables/TExportDef.h"
#include "designer/variables/TOperator.h"
#include "designer/variables/TVar.h"

#include <cctype>

TLabel::TLabel()
    : svisor_(this), variables_(std::make_unique<TVars>(this, true)), operators_(std::make_unique<TOperators>(this)),
      fileVersion_(CurrentLabelFileVersion)
{
}

TLabel::~TLabel()
{
    // Objects point at variables, functions at both: the objects go first,
    // then the functions, then the variables.
    objects_.clear();
    for (TOperator* op : *operators_)
        delete op;
    operators_->clear();
    variables_->Clear();
}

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

void TLabel::SetRFIDTag(std::unique_ptr<TRFIDTag> tag)
{
    rfidTag_ = std::move(tag);
}

int32_t TLabel::GetSavedProgramMajorVersion() const
{
    if (savedProgramVersion_.empty() || !std::isdigit(static_cast<unsigned char>(savedProgramVersion_[0])))
        return -1;
    int32_t major = 0;
    for (char c : savedProgramVersion_) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        major = major * 10 + (c - '0');
        if (major > 100000)
            break;
    }
    return major;
}
