// The lists the bars and the variable edit controls build from outside
// data; the first byte chooses: the edit controls' menu (menu 654 of a
// language module, with its special-character sub-menu filled), or the
// barcode-kind records of the barcode list (76 bytes each).
#include "components/lbars/LBars.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/frame/LanguageMenu.h"
#include "designer/ui/variables/TLumoEdit.h"
#include "platform/framework/TMenu.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    if (input.Byte() & 1) {
        static const bool started =
            LBarsInit(6, 1, "", 24, "Software\\KavexTechnologies\\KavexDesigner\\2.0", "KavexDesigner") == 0;
        (void)started;
        const std::string_view rest = input.Rest();
        LBarsUpdateBarcodeList(rest.data(), int(rest.size() / 76));
        const auto list = LBarsBarcodeList();
        for (size_t i = 0; i < list.size(); ++i)
            LBarsPickBarcode(int(i));
        return 0;
    }
    TLanguageModule module(input.Rest(), "RESFUZ");
    HMENU menu = LoadLanguageMenu(&module, LumoEditMenuId);
    if (!menu)
        return 0;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        TLumoEdit edit(nullptr, 115, 4097);
        edit.PrepareSpecialPopup(popup);
    }
    DestroyMenu(menu);
    return 0;
}
