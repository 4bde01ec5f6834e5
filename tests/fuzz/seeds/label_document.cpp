// Seeds of the label document harness: a label file saved by the document
// (label streams, previews, summary sets) and a text label.
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"

KAVEX_FUZZ_SEEDS(label_document)
{
    const std::string path = fuzz::ScratchFolder() + "/seed-document.lbl";
    {
        lumoDocument document;
        document.GetLabel()->Settings.Title = "Shelf";
        document.GetLabel()->Settings.Category = TLumoContents(u"Food \u20ac");
        document.SetDocPath(path.c_str());
        document.SetDirty(true);
        if (!document.Commit(true))
            return;
    }
    fuzz::WriteSeed(folder, "label", fuzz::ReadWholeFile(path));
    fuzz::WriteSeed(folder, "text",
                    "[GENERAL]\r\nMagic=LumoLabel\r\nVersion=29\r\n\r\n[SETTINGS]\r\nlabelset1=0\r\n");
}
