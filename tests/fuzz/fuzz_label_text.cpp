// The text form of a label (".lbt", TLabel::Load over a TProfileIO), for a
// label and a stock. What was read is written again into a new text file.
//
// Input: a mode byte (bit 0: a stock), then the file.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <filesystem>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const bool stock = (input.Byte() & 0x01) != 0;
    const std::string path = fuzz::ScratchFile("label.lbt", input.Rest());
    auto label = stock ? std::make_unique<TLabel>(LabelKindStock) : fuzz::MakeLabel();
    label->SetProfileForm(true);
    label->File().SetProfilePath(path);
    bool read = false;
    try {
        read = label->File().Read();
    } catch (const std::exception&) {
        read = false;
    }
    if (read) {
        const std::string copy = fuzz::ScratchFolder() + "/label-copy.lbt";
        std::error_code error;
        std::filesystem::remove(copy, error);
        label->File().SetProfilePath(copy);
        try {
            label->File().Write();
        } catch (const std::exception&) {
        }
    }
    label->SetProfileForm(false);
    return 0;
}
