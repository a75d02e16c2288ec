#include <array>
#include <string>
#include <vector>

#include "property_dlg_expect.h"

using dlgtest::Apply;
using dlgtest::Click;
using dlgtest::PickChoice;

namespace {

const std::vector<std::string> kDir{"input", "output", "input|output"};
const std::vector<std::string> kPull{"none", "pull-up", "pull-down"};
const std::vector<std::string> kDrive{"disable", "level 0", "level 1", "level 2",
                                      "level 3", "level 4", "level 5", "level 6"};
const std::vector<std::string> kSlew{"level 0", "level 1", "level 2", "level 3"};
const std::vector<std::string> kSchmitt{"disable", "no-schmitt", "schmitt"};

// The six texts in the order of UpdateUI: dir, pull, drive, slew, schmitt, level.
using Texts = std::array<std::string, 6>;

Texts Results(const PropertyDlgEx* d) {
  return {d->PropertyIO(),   d->PropertyPull(),    d->PropertyDrive(),
          d->PropertySlew(), d->PropertySchmitt(), d->PropertyIOData()};
}

std::string Selected(const wxChoice* c) {
  return c->GetSelection() == wxNOT_FOUND ? std::string("<none>") : ui::S8(c->GetStringSelection());
}

class PropertyDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new RecordingFrame();
    frame->Show();
    dlg = new PropertyDlgEx(frame, "eng", kDir, kPull, kDrive, kSlew, kSchmitt);
    FlushEvents();
  }
  void TearDown() override {
    dlg->Destroy();
    frame->Destroy();
    FlushEvents();
  }
  void Load(const std::string& route, const Texts& t) { dlg->UpdateUI(route, t[0], t[1], t[2], t[3], t[4], t[5]); }
  // Runs the dialog modally with `act` playing the user; answers ShowModal's result.
  int Run(std::function<void(PropertyDlgEx*)> act) {
    int rc = wxID_NONE;
    wxTEST_DIALOG(rc = dlg->ShowModal(), wxExpectModal<PropertyDlgEx>(std::move(act)));
    return rc;
  }

  RecordingFrame* frame = nullptr;
  PropertyDlgEx* dlg = nullptr;
};

}  // namespace

TEST_F(PropertyDlgTest, FormAndStringsInBothLanguages) {
  EXPECT_GE(dlg->GetSize().x, 355);  // the designed size is the least; the contents may need more
  EXPECT_GE(dlg->GetSize().y, 255);
  EXPECT_EQ(ui::S8(dlg->m_static_dir->GetLabel()), "Direction:");
  EXPECT_EQ(ui::S8(dlg->m_static_drive->GetLabel()), "Drive Strength:");
  EXPECT_EQ(ui::S8(dlg->m_button_apply->GetLabel()), "Apply");
  EXPECT_EQ(ui::S8(dlg->m_button_clear->GetLabel()), "Clear");
  EXPECT_EQ(dlg->m_choice_drive->GetCount(), 8u);
  ASSERT_EQ(dlg->m_choice_output_data->GetCount(), 2u);
  EXPECT_EQ(ui::S8(dlg->m_choice_output_data->GetString(0)), "Low");
  EXPECT_EQ(ui::S8(dlg->m_choice_output_data->GetString(1)), "High");
  Load("UART1_TX", {"O", "", "", "", "", ""});
  EXPECT_EQ(ui::S8(dlg->GetTitle()), "UART1_TX Property");

  auto* cn = new PropertyDlgEx(frame, "cn", kDir, kPull, kDrive, kSlew, kSchmitt);
  EXPECT_EQ(ui::S8(cn->m_static_schmitt->GetLabel()), "施密特:");
  EXPECT_EQ(ui::S8(cn->m_button_apply->GetLabel()), "应用");
  EXPECT_EQ(ui::S8(cn->m_button_clear->GetLabel()), "Clear");  // the same word in both languages
  cn->UpdateUI("I2C0_SDA", "", "", "", "", "", "");
  EXPECT_EQ(ui::S8(cn->GetTitle()), "I2C0_SDA属性");
  cn->Destroy();
}

// On a desktop with a window manager, whose frame and title bar take their share of a window, every
// label, choice and button shows whole inside the dialog in either language, the designed 355 x 255
// being the least size.
TEST_F(PropertyDlgTest, ShownDialogHoldsEveryControlWhole) {
  WindowManager wm;
  if (!wm.running()) GTEST_SKIP() << "no window manager to run";
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    auto* d = new PropertyDlgEx(frame, language, kDir, kPull, kDrive, kSlew, kSchmitt);
    d->UpdateUI("EMMC_DATA_STROBE", "I/O", "pull-down", "level 6", "level 3", "no-schmitt", "High");
    ASSERT_TRUE(ShowFramed(d));
    ExpectControlsFitInside(d);
    EXPECT_GE(d->GetClientSize().x, 355);
    EXPECT_GE(d->GetClientSize().y, 255);
    d->Destroy();
    FlushEvents();
  }
}

// Loading selects entries ignoring letter case, leaves unknown texts unselected, keeps the given texts
// as the results until Apply, and Apply returns the entries' own texts.
TEST_F(PropertyDlgTest, LoadingAndApplyingMatchEntriesIgnoringCase) {
  struct Case {
    Texts loaded;
    std::array<std::string, 6> selected;  // dir, pull, drive, slew, schmitt, level selections
    Texts applied;
  };
  const Case cases[] = {
      {{"o", "Pull-Up", "LEVEL 2", "level 1", "schmitt", "high"},
       {"output", "pull-up", "level 2", "level 1", "schmitt", "High"},
       {"O", "pull-up", "level 2", "level 1", "schmitt", "High"}},
      {{"i/o", "weak", "level 9", "", "NO-SCHMITT", "Low"},
       {"input|output", "<none>", "<none>", "<none>", "no-schmitt", "Low"},
       {"I/O", "", "", "", "no-schmitt", "Low"}},
      {{"", "none", "", "", "", ""},
       {"<none>", "none", "<none>", "<none>", "<none>", "<none>"},
       {"", "none", "", "", "", ""}},
      {{"IO", "", "", "", "", ""},  // without the slash there is no direction
       {"<none>", "<none>", "<none>", "<none>", "<none>", "<none>"},
       {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded[0] + "/" + c.loaded[1]);
    Load("R", c.loaded);
    EXPECT_EQ(Results(dlg), c.loaded);  // the texts stay as given, letter case included
    const std::array<std::string, 6> sel{Selected(dlg->m_choice_dir),     Selected(dlg->m_choice_pull),
                                         Selected(dlg->m_choice_drive),   Selected(dlg->m_choice_slew),
                                         Selected(dlg->m_choice_schmitt), Selected(dlg->m_choice_output_data)};
    EXPECT_EQ(sel, c.selected);
    EXPECT_EQ(Run(Apply), wxID_OK);
    EXPECT_EQ(Results(dlg), c.applied);
  }
}

TEST_F(PropertyDlgTest, ClearThenApplyGivesSixEmptyTexts) {
  Load("R", {"I/O", "pull-up", "level 1", "level 2", "schmitt", "High"});
  const int rc = Run([](PropertyDlgEx* d) {
    Click(d->m_button_clear);
    EXPECT_TRUE(d->IsEnabled());  // Clear keeps the dialog open
    Apply(d);
  });
  EXPECT_EQ(rc, wxID_OK);
  EXPECT_EQ(Results(dlg), (Texts{"", "", "", "", "", ""}));
  EXPECT_EQ(dlg->DirType(), ppr::DIR_NONE);
}

// After Clear, picking a direction fills the choices that apply back from the loaded texts; pull is
// never filled back, and choices that do not apply are disabled.
TEST_F(PropertyDlgTest, PickingADirectionFillsBackFromTheLoadedTexts) {
  Load("R", {"I", "pull-up", "level 3", "level 2", "schmitt", "High"});
  Click(dlg->m_button_clear);
  PickChoice(dlg->m_choice_dir, ppr::DIR_O);
  EXPECT_EQ(Selected(dlg->m_choice_output_data), "High");
  EXPECT_EQ(Selected(dlg->m_choice_slew), "level 2");
  EXPECT_EQ(Selected(dlg->m_choice_drive), "level 3");
  EXPECT_EQ(Selected(dlg->m_choice_pull), "<none>");
  EXPECT_EQ(Selected(dlg->m_choice_schmitt), "<none>");
  EXPECT_TRUE(dlg->m_choice_pull->IsEnabled());
  EXPECT_FALSE(dlg->m_choice_schmitt->IsEnabled());
  EXPECT_TRUE(dlg->m_choice_drive->IsEnabled());

  PickChoice(dlg->m_choice_dir, ppr::DIR_I);
  EXPECT_EQ(Selected(dlg->m_choice_schmitt), "schmitt");
  EXPECT_TRUE(dlg->m_choice_schmitt->IsEnabled());
  for (wxChoice* c : {dlg->m_choice_drive, dlg->m_choice_slew, dlg->m_choice_output_data}) EXPECT_FALSE(c->IsEnabled());
  // A user's own pick is not overwritten by the fill-back.
  PickChoice(dlg->m_choice_schmitt, 0);
  PickChoice(dlg->m_choice_dir, ppr::DIR_I_O);
  EXPECT_EQ(Selected(dlg->m_choice_schmitt), "disable");
}

// A disabled choice keeps its selection and Apply still returns it.
TEST_F(PropertyDlgTest, DisabledChoiceKeepsItsSelection) {
  Load("R", {"O", "none", "level 4", "", "", "Low"});
  const int rc = Run([](PropertyDlgEx* d) {
    PickChoice(d->m_choice_dir, ppr::DIR_I);
    EXPECT_FALSE(d->m_choice_drive->IsEnabled());
    Apply(d);
  });
  EXPECT_EQ(rc, wxID_OK);
  EXPECT_EQ(Results(dlg), (Texts{"I", "none", "level 4", "", "", "Low"}));
}

// Loading sets the enabled states from the loaded direction, so a reused dialog does not show the
// previous route's states.
TEST_F(PropertyDlgTest, LoadingAppliesTheDirectionRuleToTheChoices) {
  struct Case {
    const char* dir;
    bool pull, drive, slew, schmitt, level;
  };
  const Case cases[] = {{"I", true, false, false, true, false},
                        {"o", true, true, true, false, true},
                        {"I/O", true, true, true, true, true},
                        {"", false, false, false, false, false},
                        {"IO", false, false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    Load("R", {c.dir, "", "", "", "", ""});
    EXPECT_TRUE(dlg->m_choice_dir->IsEnabled());
    EXPECT_EQ(dlg->m_choice_pull->IsEnabled(), c.pull);
    EXPECT_EQ(dlg->m_choice_drive->IsEnabled(), c.drive);
    EXPECT_EQ(dlg->m_choice_slew->IsEnabled(), c.slew);
    EXPECT_EQ(dlg->m_choice_schmitt->IsEnabled(), c.schmitt);
    EXPECT_EQ(dlg->m_choice_output_data->IsEnabled(), c.level);
  }
}

// Closing by the title bar is cancel, even after the user changed the selections: nothing is applied.
TEST_F(PropertyDlgTest, ClosingByTitleBarIsCancel) {
  const Texts loaded{"I", "pull-down", "", "", "schmitt", ""};
  Load("R", loaded);
  const int rc = Run([](PropertyDlgEx* d) {
    Click(d->m_button_clear);
    PickChoice(d->m_choice_dir, ppr::DIR_O);
    dlgtest::CloseByTitleBar(d);
  });
  EXPECT_EQ(rc, wxID_CANCEL);
  EXPECT_EQ(Results(dlg), loaded);
}
