// The designer's tests run the label model with the program's windows, as
// the program does: the calls the model makes into its windows (wizards,
// dialogs, the views of the document templates) are set before the first
// test, as the program's start-up sets them.
#include "designer/ui/document/LabelWindowCalls.h"

#include <gtest/gtest.h>

namespace designer_window_calls {

namespace {

class LabelWindowCallsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallLabelWindowCalls(); }
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new LabelWindowCallsEnvironment);

} // namespace

}  // namespace designer_window_calls
