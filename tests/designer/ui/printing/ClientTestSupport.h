// A label view in the designer's frame around a printing client (lumoClient
// as the MDI client), with a new label on the virtual printer and the
// printer check counted instead of run: the fixture of the client's tests.
#pragma once

#include "tests/designer/MessageRecorder.h"
#include "designer/ui/printing/lumoClient.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIChild.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <memory>

namespace clienttest {

class ClientFixture : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        checks = 0;
        client = new lumoClient([this] { return ++checks; });
        frame = std::make_unique<TDecoratedMDIFrame>("designer", client);
        frame->Attr.W = 600;
        frame->Attr.H = 400;
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        fwtest::Pump();
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        view = new lumoView(*doc);
        child = new TMDIChild(*client, "label", view);
        child->Create();
        fwtest::Pump();
    }
    void TearDown() override
    {
        manager.reset();
        frame.reset();
        CommandFileRunning = false;
        FrameworkTest::TearDown();
    }

    // Messages the views show when the printers change are recorded.
    testsupport::TMessageRecorder messages;
    int checks = 0;
    lumoClient* client = nullptr;
    std::unique_ptr<TDecoratedMDIFrame> frame;
    std::unique_ptr<lumoDocManager> manager;
    lumoDocument* doc = nullptr;
    lumoView* view = nullptr;
    TMDIChild* child = nullptr;
};

} // namespace clienttest
