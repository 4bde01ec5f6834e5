// The variable record in the text form of labels (TProfileIO on a file).
#include "components/lgood/TProfileIO.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

// The remaining input becomes the text of a scratch file, which TProfileIO then opens by its path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const std::string path = fuzz::ScratchFile("vars.lbt", input.Rest());
    auto label = fuzz::MakeLabel();
    label->SetProfileForm(true);
    std::unique_ptr<TVar> v;
    // The top three bits pick the kind modulo 3: 0x20 gives 1, a prompted variable, while 0x60
    // gives 3 and wraps to the plain one.
    switch ((mode >> 5) % 3) {
    case 0: v = std::make_unique<TVar>(label.get(), 1); break;
    case 1: v = std::make_unique<TPromptVar>(label.get()); break;
    default: v = std::make_unique<TClockVar>(label.get()); break;
    }
    bool read = false;
    try {
        // The reader lives inside the try, so a TXIO from its constructor is caught like one from
        // Load; read then stays false and UseVariable is skipped.
        TProfileIO io(path);
        io.SetSection("VARIABLE1", "variable");
        read = v->Load(io);
    } catch (const TXIO&) {
    }
    if (read)
        fuzz::UseVariable(*v, mode);
    return 0;
}
