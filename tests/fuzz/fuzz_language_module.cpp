// Language modules (lang/*.lng) and the message catalogue of the message
// server; the first byte chooses the reader.
#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    // An odd first byte sends the rest to the catalogue parser, an even one to the module loader,
    // so 0x03 parses a catalogue.
    if (input.Byte() & 1) {
        TLLogCatalogue catalogue;
        catalogue.Parse(input.Rest());
        // The lookups run whatever Parse made of the text, with zero and a negative number among
        // them.
        for (int32_t number : {0, 1, 1021, 15001, -1})
            catalogue.Find(number);
        return 0;
    }
    const std::string path = fuzz::ScratchFile("RESFUZ.lng", input.Rest());
    TLanguageModule* module = LoadLanguageModuleFile(path);
    if (!module)
        return 0;
    // Ids run from 0 to 65535, the ends of the 16-bit range, each read as narrow and wide text.
    for (UINT id : {0u, 1u, 100u, 1021u, 8000u, 9061u, 32761u, 65535u}) {
        std::string narrow;
        LoadStringById(module, id, narrow);
        std::u16string wide;
        LoadStringById(module, id, wide);
    }
    FreeLanguageModule(module);
    return 0;
}
