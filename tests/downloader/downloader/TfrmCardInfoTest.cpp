/*
 * Shows the card dialog with a size text and a downloaded total from a parameter row, then types
 * another size, presses OK and checks the outcome. Message boxes go to a hook that records their
 * text and answers IDOK, so none waits for a user.
 */
#include "downloader/TfrmCardInfo.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace tfrm_card_info_test {

namespace {

struct SizeCase {
    bool settable;
    const char* shown;
    const char* typed;
    const char* afterShow;
    bool closes;
    const char* occupied;
};

class CardInfoSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CardInfoSize, IsCheckedOnlyWhenSettable)
{
    dltest::App();
    const SizeCase& c = GetParam();
    std::vector<std::u16string> messages;
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    TfrmCardInfo dialog;
    dialog.CardSizeSupported = c.settable;
    // The outcome also picks the total, on either side of a change in the label: 99999 is shown as
    // 99999 B, 100000 as 100 KB.
    dialog.DownloadedTotal = c.closes ? 100000 : 99999;
    // Set before show(), since showing is what replaces 0 by 256 when the size is settable.
    dialog.cmbSize->setEditText(QString::fromLatin1(c.shown));
    dialog.show();
    EXPECT_EQ(dialog.cmbSize->isEnabled(), c.settable);
    EXPECT_EQ(dialog.cmbSize->currentText(), QString::fromLatin1(c.afterShow));
    EXPECT_EQ(dialog.lblOccupiedMem->text(), QString::fromLatin1(c.occupied));
    dialog.cmbSize->setEditText(QString::fromLatin1(c.typed));
    EXPECT_EQ(dialog.btnOKClick(), c.closes);
    EXPECT_EQ(messages.size(), c.closes ? 0u : 1u);
    if (!c.closes) {
        EXPECT_EQ(messages[0], u"Memory card size must be greater than zero!");
    }
    // The hook refers to the local messages, so it must be gone before the test returns.
    SetMessageBoxHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardInfoSize,
                         ::testing::Values(SizeCase{true, "0", "0", "256", false, "99999 B"},
                                           SizeCase{true, "1024", "2048", "1024", true, "100 KB"},
                                           SizeCase{false, "0", "0", "0", true, "100 KB"},
                                           SizeCase{true, "512", "abc", "512", true, "100 KB"}));

} // namespace

}  // namespace tfrm_card_info_test
