// A fixture of the designer's tests: messages go through the error
// handler's stand-in with a language module and message catalogue of the
// test's own, and the message boxes it shows are recorded and answered.
#pragma once

#include "tests/support/TestHome.h"

#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/shell/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace designertest {

class MessageRouteFixture : public ::testing::Test {
protected:
    // texts: the language module's string lines; catalogue: the message
    // catalogue's lines; answer: what every box answers.
    MessageRouteFixture(std::string texts, std::string catalogue, int answer)
        : Texts(std::move(texts)), Catalogue(std::move(catalogue)), Answer(answer)
    {
    }

    void SetUp() override
    {
        std::string file = testsupport::HomePath("lang/MSGCAT.txt");
        testsupport::WriteFile(file, Catalogue);
        module = std::make_unique<TLanguageModule>(Texts, "RESTST");
        CurrentLanguageModule = module.get();
        RegisterMessageServers(file);
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(r);
            return Answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        ReleaseErrorHandler();
        ReleaseSilentError();
        UnregisterLLogServers();
        CurrentLanguageModule = nullptr;
        SilentMode = false;
        ExtLumoError().Clear();
    }

    std::unique_ptr<TLanguageModule> module;
    std::vector<TMessageBoxRecord> boxes;

private:
    std::string Texts;
    std::string Catalogue;
    int Answer;
};

} // namespace designertest
