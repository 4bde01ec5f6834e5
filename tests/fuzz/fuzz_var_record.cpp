// The variable record in the binary label stream (TIO over one stream), for
// plain, prompted and clock variables, with and without a label; a record
// that reads is then shown, sampled and printed.
#include "components/lgood/TIO.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabel();
    TLabel* owner = (mode & 0x10) ? nullptr : label.get();
    std::unique_ptr<TVar> v;
    switch ((mode >> 5) % 3) {
    case 0: v = std::make_unique<TVar>(owner, 1); break;
    case 1: v = std::make_unique<TPromptVar>(owner); break;
    default: v = std::make_unique<TClockVar>(owner); break;
    }
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    bool read = false;
    try {
        read = v->Load(io);
    } catch (const TXIO&) {
    }
    if (read)
        fuzz::UseVariable(*v, mode);
    return 0;
}
