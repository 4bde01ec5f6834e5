// Seeds of the label stream harnesses: labels and stocks written by the
// label writer in each of its forms, and a variable state file.
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/VariableStateFile.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TPromptVar.h"

#include <map>
#include <memory>
#include <sstream>

namespace {

// Builds a small label or stock whose parts refer to each other: a variable feeding a function,
// and two boxes held by a group. The writers thus have links to store as well as plain values.
std::unique_ptr<TLabel> SeedLabel(int kind)
{
    auto label = kind == LabelKindStock ? std::make_unique<TLabel>(LabelKindStock) : fuzz::MakeLabel();
    auto* var = new TPromptVar(label.get());
    // GiveWholeTexts finds the variable again by this number, so the two must agree.
    var->ID = 10001;
    var->LongName = "Article";
    label->GetVariables().Add(var);
    auto* conc = new TConcOperator(*label, 1, label->GetVariables(), true);
    conc->InVars.Add(var);
    // The link is kept on both sides: the function lists its input, and the variable lists its
    // consumer.
    var->GetConsumers().push_back(conc);
    OperatorListAdd(label->GetOperators(), conc);
    for (const char* name : {"Left", "Right"}) {
        auto* box = new TRectangle(label.get(), label->NextObjectId());
        box->Name = name;
        label->AddObject(box, false);
    }
    auto* text = new TText(label.get(), label->NextObjectId());
    text->Name = "Caption";
    label->AddObject(text, false);
    auto* group = new TGroup(label.get(), label->NextObjectId());
    for (const char* name : {"Left", "Right"}) {
        // The boxes are looked up by name, so they must already be named and added to the label;
        // the result is used without a null check.
        TObject* member = label->FindObjectByName(name);
        group->Members.push_back(member);
        member->Group = group;
    }
    // Called once Members is filled, since it works from the group's members.
    group->TakeMemberNames();
    label->AddObject(group, false);
    label->Settings.GuideLines.resize(1);
    return label;
}

// The seed label's variable and function, and its author, in scripts the
// code page lacks.
void GiveWholeTexts(TLabel& label)
{
    auto* var = dynamic_cast<TPromptVar*>(FindVarById(label.GetVariables(), 10001));
    // A failed lookup or cast gives null; the label then keeps its plain texts.
    if (!var || label.GetOperators().empty())
        return;
    fuzz::GiveWholeTexts(*var, label.GetOperators()[0]);
    label.Settings.Author = TLumoContents(u"Иван");
    // The older field gets the 8-bit form of the same author, so both fields describe one name.
    label.Settings.LegacyAuthor = label.Settings.Author.narrow();
}

} // namespace

KAVEX_FUZZ_SEEDS(label_stream)
{
    // Two kinds, each with and without whole texts, give four seeds: "single", "stock" and the
    // same names with "-whole-texts". The label is built anew each time, so no texts carry over.
    for (int kind : {LabelKindLabel, LabelKindStock}) {
        for (const bool whole : {false, true}) {
            auto label = SeedLabel(kind);
            if (whole)
                GiveWholeTexts(*label);
            std::ostringstream out;
            label->File().GetIO().AttachSingleOutStream(&out);
            label->File().Write();
            // Detach before out goes out of scope: out is destroyed ahead of label, whose TIO
            // would otherwise still point at it.
            label->File().GetIO().DetachAll();
            fuzz::WriteSeed(folder, std::string(kind == LabelKindStock ? "stock" : "single") + (whole ? "-whole-texts" : ""),
                            std::string(1, char(kind)) + out.str());
        }
    }
#ifdef KAVEX_SOURCE_DIR
    // A stock written with the records' whole texts in place.
    fuzz::WriteSeed(folder, "stock-texts-in-place",
                    std::string(1, char(LabelKindStock)) +
                        fuzz::ReadWholeFile(std::string(KAVEX_SOURCE_DIR) + "/tests/data/labels/texts-in-place.stk"));
#endif
    // The slots of a label file, each slot byte, length and bytes.
    auto label = SeedLabel(LabelKindLabel);
    // The TIO keeps pointers to these streams while more slots are added. A std::map never moves
    // its elements, so the pointers hold; it also yields the slots in ascending order.
    std::map<int, std::ostringstream> slots;
    for (int slot = 0; slot < TIO::MaxStreams; ++slot)
        if (LabelStreamWritten(slot))
            label->File().GetIO().AttachOutStream(slot, &slots[slot]);
    label->File().Write();
    label->File().GetIO().DetachAll();
    std::string seed(1, char(2));
    for (auto& [slot, stream] : slots) {
        // The length field has two bytes, so a longer stream is cut to 65535 bytes. The low byte
        // goes first: 300 bytes are written as 0x2C, 0x01.
        const std::string bytes = stream.str().substr(0, 0xFFFF);
        seed += char(slot);
        seed += char(bytes.size() & 0xFF);
        seed += char(bytes.size() >> 8);
        seed += bytes;
    }
    fuzz::WriteSeed(folder, "slots", seed);
}

KAVEX_FUZZ_SEEDS(label_text)
{
    for (int kind : {LabelKindLabel, LabelKindStock}) {
        auto label = SeedLabel(kind);
        const std::string path = fuzz::ScratchFolder() + "/seed.lbt";
        // Both kinds use the same path, so the file of the earlier round is removed before the
        // next label is written.
        std::remove(path.c_str());
        // The text form and the path must be set before Write; the form is switched back once the
        // file is written.
        label->SetProfileForm(true);
        label->File().SetProfilePath(path);
        label->File().Write();
        label->SetProfileForm(false);
        fuzz::WriteSeed(folder, kind == LabelKindStock ? "stock" : "label",
                        std::string(1, char(kind)) + fuzz::ReadWholeFile(path));
    }
#ifdef KAVEX_SOURCE_DIR
    fuzz::WriteSeed(folder, "example",
                    std::string(1, '\0') +
                        fuzz::ReadWholeFile(std::string(KAVEX_SOURCE_DIR) + "/tests/data/labels/example.lbt"));
#endif
}

// The names match those the variable state harness gives its variables, so the lines find a
// target. Fields are split by real tabs, while <TAB> inside a value is plain text. In
// "whole-names" the 8-bit form has one question mark per character: seven two-byte characters give
// seven marks, four give four.
KAVEX_FUZZ_SEEDS(variable_state)
{
    fuzz::WriteSeed(folder, "lines",
                    "Lot\tA<TAB>B\t7\tA<TAB>B\r\n"
                    "Day\t24\t12\t2025\tROLLOVERDATE\r\n"
                    "Shift\t1\t2\t2026\tROLLOVERDATE 1765700000\r\n"
                    "Hour\t13\t5\t9\tROLLOVERTIME\r\n"
                    "\t4\t5\t6\tROLLOVERTIME\r\n");
    // Names the code page lacks: whole (UTF-8), and the 8-bit form that
    // files written before carried.
    fuzz::WriteSeed(folder, "whole-names",
                    "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82\xD1\x87\xD0\xB8\xD0\xBA\t5\t0\t5\r\n"
                    "???????\t6\t0\t6\r\n"
                    "\xCE\x88\xCF\x84\xCE\xBF\xCF\x82\t24\t12\t2025\tROLLOVERDATE\r\n"
                    "????\t13\t5\t9\tROLLOVERTIME\r\n");
}
