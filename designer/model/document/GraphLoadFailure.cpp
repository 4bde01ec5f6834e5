// The label reader's answers to a picture whose record raised the
// picture-load exception: keep it with the placeholder, discard it, browse
// for another file, or report the failure.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/services/DocumentFolders.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"

#include <algorithm>
#include <vector>

bool HandleGraphLoadFailure(TLabel& label, TGraphics* object, const TXGraphLoad& error)
{
    if (!object)
        return false;
    switch (error.GetErrorCode()) {
    case GraphLoadIgnore:
        // The placeholder picture stands in; without it the object goes.
        object->State = PictureStatePlaceholder;
        try {
            object->LoadPicture(true);
        } catch (const std::exception&) {
            if (!PathExists(UnknownPicturePath()))
                ReportMissingPlaceholder(UnknownPicturePath());
            delete object;
            return false;
        }
        label.AddObject(object, true);
        return true;
    case GraphLoadDiscard:
        delete object;
        return false;
    case GraphLoadBrowse: {
        // The picture dialog opens at the old picture's top-left corner; the
        // file chosen there becomes a new picture in its place, and the
        // failed object goes.
        const POINT corner{object->Rect.left, object->Rect.top};
        const RECT at = label.LabelToDeviceRect(RECT{corner.x, corner.y, corner.x, corner.y});
        delete object;
        const std::vector<TObject*> before = label.GetObjects();
        const bool saved = DeskTop.PictureCreationByReader;
        DeskTop.PictureCreationByReader = true;
        try {
            TLabelEditor(label).CreateObject(ObjectPicture, POINT{at.left, at.top}, 0, 0);
        } catch (...) {
            DeskTop.PictureCreationByReader = saved;
            throw;
        }
        DeskTop.PictureCreationByReader = saved;
        // The chosen picture takes the place of the one it replaces: its
        // top-left corner where the old one's was, in the size it was
        // fitted to.
        for (TObject* made : label.GetObjects())
            if (std::find(before.begin(), before.end(), made) == before.end() && made->Type == ObjectPicture) {
                OffsetRect(&made->Rect, corner.x - made->Rect.left, corner.y - made->Rect.top);
                made->UnitsFromRect();
            }
        return false;
    }
    default:
        ExtLumoError().AddCode(15030, TLumoContents("FileName=" + error.GetText()));
        try {
            ShowMessageById(nullptr, int32_t(GraphLoadNotFound));
        } catch (const std::exception&) {
            // No message server: the object goes all the same.
        }
        delete object;
        return false;
    }
}
