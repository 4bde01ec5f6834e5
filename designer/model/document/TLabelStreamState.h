// The label's stream slots and what a read or write of the label's file
// keeps while it runs (shared by the stream's source files only).
#pragma once

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"

#include <memory>
#include <string>

struct TLabel::TStreamState {
    TIO io;
    std::unique_ptr<TGraphics> background;
    std::string profilePath;
    // A read or write of the label's own file is running: the variable
    // state file beside it goes with the variables.
    bool labelFile = false;
};
