// One drawing of a label: what it is drawn for and the production run it
// belongs to. Whoever asks for the drawing (the view, a preview, a
// print-out, the printer driver's picture export) makes the value and hands
// it through the label's painters to each object's drawing; the label keeps
// nothing of it.
#pragma once

class TProductionState;

// What a label is drawn for.
enum class TDrawTarget {
    // The design view: paper, grid, design marks and tags.
    Screen,
    // A preview picture of the label (the document's preview, the print
    // layout): the label as it comes out, drawn on the memory scale.
    Preview,
    // A page of a print job, on the printer's scale.
    Print,
    // A picture of the label the printer driver prints itself, on the
    // printer's scale.
    Export,
};

struct TDrawPass {
    TDrawTarget Target = TDrawTarget::Screen;
    // The production run (a print job or the simulation) the drawing
    // belongs to, or null (not owned).
    TProductionState* Production = nullptr;

    // Drawn on the printer's scale: a page or the driver's picture.
    bool OnPrinter() const { return Target == TDrawTarget::Print || Target == TDrawTarget::Export; }
    // Drawn as a picture of the output (a preview or the driver's picture):
    // no design marks, and phantom elements may show.
    bool AsPicture() const { return Target == TDrawTarget::Preview || Target == TDrawTarget::Export; }
    // Drawn for the design view outside a run: invalid elements and the
    // design marks show.
    bool ForDesign() const { return Target == TDrawTarget::Screen && !Production; }
};
