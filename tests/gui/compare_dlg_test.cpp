// The comparison dialog on real project files: enabling, the listed groups and marks, the sign column
// of the rows in view (also after scrolling), selection mirroring, the Diff toggle and the result file.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui_test_util.h"
#include "panel/compare_dlg_ex.h"
#include "ppr/store/file_util.h"

namespace fs = std::filesystem;

// Drives the dialog inside the modal run that the main window starts; the run ends with Cancel, as when
// the user closes it by its close box.
template <>
class wxExpectModal<CompareDlgEx> : public wxExpectModalBase<CompareDlgEx> {
 public:
  explicit wxExpectModal(std::function<void(CompareDlgEx*)> drive) : m_drive(std::move(drive)) {}

 protected:
  int OnInvoked(CompareDlgEx* d) const override {
    m_drive(d);
    return wxID_CANCEL;
  }

 private:
  std::function<void(CompareDlgEx*)> m_drive;
};

namespace {

// A message box with this exact text and icon, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(const wxString& text, long icon, bool prefix = false) : m_text(text), m_icon(icon), m_prefix(prefix) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    if (m_prefix)
      EXPECT_TRUE(d->GetMessage().StartsWith(m_text)) << ui::S8(d->GetMessage());
    else
      EXPECT_EQ(ui::S8(d->GetMessage()), ui::S8(m_text));
    EXPECT_TRUE(d->GetMessageDialogStyle() & m_icon) << "style " << d->GetMessageDialogStyle();
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return wxS("message box ") + m_text; }

 private:
  wxString m_text;
  long m_icon;
  bool m_prefix;
};

ppr::Json Route(const std::string& pull, const std::string& strength, const std::string& slew,
                const std::string& schmitt, const std::string& dir, const std::string& level) {
  return ppr::Json::array({pull, strength, slew, schmitt, dir, level});
}

ppr::Json Power(const std::string& support, const std::string& supply, const std::string& voltage) {
  return ppr::Json::array({support, supply, voltage});
}

std::string WriteProject(const fs::path& path, const ppr::JsonMap& routes, const ppr::JsonMap& power) {
  ppr::PPR p("CV7100", path.stem().string(), &routes, &power);
  p.save(path);
  return path.string();
}

void Click(wxButton* b) {
  wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
  ev.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(ev);
}

void Toggle(wxToggleButton* b, bool pressed) {
  b->SetValue(pressed);
  wxCommandEvent ev(wxEVT_TOGGLEBUTTON, b->GetId());
  ev.SetEventObject(b);
  ev.SetInt(pressed ? 1 : 0);
  b->GetEventHandler()->ProcessEvent(ev);
}

// The user's click on a row of a list box: the row is selected and the list reports it.
void SelectRow(wxListBox* list, int row) {
  list->SetSelection(row);
  wxCommandEvent ev(wxEVT_LISTBOX, list->GetId());
  ev.SetEventObject(list);
  ev.SetInt(row);
  list->GetEventHandler()->ProcessEvent(ev);
}

std::vector<std::string> Items(const wxListBox* l) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < l->GetCount(); ++i) out.push_back(ui::S8(l->GetString(i)));
  return out;
}

int KindAt(const wxListBox* l, unsigned row) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(l->GetClientData(row)));
}

// The other project: its title in the dialog's language, "*.ppr", an existing file.
void ChooseFile(CompareDlgEx& d, const std::string& path, const std::string& title = "Open a Project File to Compare") {
  wxTEST_DIALOG(Click(d.m_button_file),
                ExpectFileDialog(ui::U8(path), FileDialogLooks{title, "*.ppr", wxFD_OPEN | wxFD_FILE_MUST_EXIST}));
}

void Compare(CompareDlgEx& d) {
  wxTEST_DIALOG(Click(d.m_button_check), ExpectMessage(wxS("Compare OK"), wxICON_INFORMATION));
}

// Pumps events until `done` holds; the toolkit animates scrolling over several frames.
bool WaitFor(const std::function<bool()>& done, long ms = 3000) {
  wxStopWatch sw;
  while (!done()) {
    if (sw.Time() > ms) return false;
    FlushEvents();
    wxMilliSleep(10);
  }
  return true;
}

// The row the user sees at the top of a list (the toolkit may leave a one-pixel sliver of the row above).
int TopRow(const wxListBox* l) { return l->HitTest(wxPoint(2, 5)); }

// The sign column is built once the refilled left list has laid out its rows.
std::vector<std::string> Signs(CompareDlgEx& d, const std::vector<std::string>& want) {
  WaitFor([&] { return Items(d.m_listBox_sign) == want; }, 2000);
  return Items(d.m_listBox_sign);
}

// Save, Diff and Compare enabled as the toolkit's update pass leaves them.
std::string Enabled(CompareDlgEx& d) {
  FlushEvents();
  return std::string(d.m_button_check->IsEnabled() ? "C" : "-") + (d.m_button_result_save->IsEnabled() ? "S" : "-") +
         (d.m_button_diff->IsEnabled() ? "D" : "-");
}

std::string Pad64(const std::string& s) { return s.size() >= 64 ? s : s + std::string(64 - s.size(), ' '); }

// Current project: one domain of its own, one with a different voltage, one equal, one that differs only
// in the support text (not compared). The other project: one domain of its own and the same three.
struct PowerFixture {
  TempDir dir;
  std::string current_path, other_path;
  ppr::PPR current;

  static ppr::PPR Load(const std::string& p) { return ppr::PPR::create_from_file(p); }

  PowerFixture() : current("CV7100", "x") {
    ppr::JsonMap cur;
    cur.put("VCCIO1", Power("3.3V", "vcc_a", "3.3V"));
    cur.put("VCCIO2", Power("1.8V/3.3V", "vcc_b", "1.8V"));
    cur.put("VCCIO3", Power("1.8V", "vcc_c", "1.8V"));
    cur.put("VCCIO4", Power("1.8V", "vcc_d", "3.3V"));
    ppr::JsonMap oth;
    oth.put("VCCIO5", Power("3.3V", "vcc_e", "3.3V"));
    oth.put("VCCIO4", Power("1.8V/3.3V", "vcc_d", "3.3V"));
    oth.put("VCCIO3", Power("1.8V", "vcc_c", "1.8V"));
    oth.put("VCCIO2", Power("1.8V/3.3V", "vcc_b", "3.3V"));
    current_path = WriteProject(fs::path(dir.path()) / "cur.ppr", {}, cur);
    other_path = WriteProject(fs::path(dir.path()) / "other.ppr", {}, oth);
    current = Load(current_path);
  }
};

// Two projects of routes written to disk, the first loaded, and a shown IOMux dialog that has chosen the
// second and compared them.
struct ComparedRoutes {
  TempDir dir;
  ppr::PPR current;
  std::unique_ptr<CompareDlgEx> dlg;

  ComparedRoutes(const ppr::JsonMap& cur, const ppr::JsonMap& oth) : current("CV7100", "x") {
    const std::string cur_path = WriteProject(fs::path(dir.path()) / "a.ppr", cur, {});
    const std::string oth_path = WriteProject(fs::path(dir.path()) / "b.ppr", oth, {});
    current = ppr::PPR::create_from_file(cur_path);
    dlg = std::make_unique<CompareDlgEx>(nullptr, "eng", ppr::COMPARE_PIN, current);
    dlg->Show();
    FlushEvents();
    ChooseFile(*dlg, oth_path);
    Compare(*dlg);
  }
};

}  // namespace

TEST(CompareDlg, OpensWithTitleLabelsAndTheProjectsPath) {
  PowerFixture f;
  {
    CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
    EXPECT_GE(d.GetSize().x, 889);  // the designed size is the least; the contents may need more
    EXPECT_GE(d.GetSize().y, 473);
    EXPECT_EQ(ui::S8(d.GetTitle()), "Power Check");
    EXPECT_EQ(ui::S8(d.m_button_check->GetLabel()), "Compare");
    EXPECT_EQ(ui::S8(d.m_button_result_save->GetLabel()), "Save");
    EXPECT_EQ(ui::S8(d.m_button_diff->GetLabel()), "Diff");
    EXPECT_EQ(ui::S8(d.m_text_left_file->GetValue()), f.current_path);
    EXPECT_EQ(d.m_text_left_file->GetInsertionPoint(), d.m_text_left_file->GetLastPosition());
    EXPECT_TRUE(d.m_text_right_file->GetValue().empty());
  }
  CompareDlgEx cn(nullptr, "cn", ppr::COMPARE_PIN, f.current);
  EXPECT_EQ(ui::S8(cn.GetTitle()), "IOMux 检查");
  EXPECT_EQ(ui::S8(cn.m_button_check->GetLabel()), "比较检查");
  EXPECT_EQ(ui::S8(cn.m_button_result_save->GetLabel()), "保存结果");
  EXPECT_EQ(ui::S8(cn.m_button_diff->GetLabel()), "显示差异");
  CompareDlgEx pin(nullptr, "eng", ppr::COMPARE_PIN, f.current);
  EXPECT_EQ(ui::S8(pin.GetTitle()), "IOMux Check");
}

// On a desktop with a window manager, every control shows whole inside the dialog in either language.
TEST(CompareDlg, ShownDialogHoldsEveryControlWhole) {
  WindowManager wm;
  if (!wm.running()) GTEST_SKIP() << "no window manager to run";
  PowerFixture f;
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    CompareDlgEx d(nullptr, language, ppr::COMPARE_POWER, f.current);
    ASSERT_TRUE(ShowFramed(&d));
    ExpectControlsFitInside(&d);
    EXPECT_GE(d.GetClientSize().x, 889);
    EXPECT_GE(d.GetClientSize().y, 473);
    d.Hide();
  }
}

TEST(CompareDlg, EnablingFollowsFileChoiceAndComparison) {
  PowerFixture f;
  const std::string bad = (fs::path(f.dir.path()) / "bad.ppr").string();
  ppr::write_file_atomic(bad, "{ not json", ppr::LineEnd::LF);

  CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
  d.Show();
  EXPECT_EQ(Enabled(d), "---");

  wxTEST_DIALOG(Click(d.m_button_file), ExpectFileDialog(wxString(), wxID_CANCEL));
  EXPECT_EQ(Enabled(d), "---");
  EXPECT_TRUE(d.m_text_right_file->GetValue().empty());

  ChooseFile(d, f.other_path);
  EXPECT_EQ(ui::S8(d.m_text_right_file->GetValue()), f.other_path);
  EXPECT_EQ(d.m_text_right_file->GetInsertionPoint(), d.m_text_right_file->GetLastPosition());
  EXPECT_EQ(Enabled(d), "C--");
  EXPECT_EQ(d.m_listbox_left->GetCount(), 0u);

  Compare(d);
  EXPECT_EQ(Enabled(d), "CSD");
  EXPECT_EQ(d.m_listbox_left->GetCount(), 5u);

  // Choosing another file keeps the compared state and its lists until Compare is pressed again.
  ChooseFile(d, bad);
  EXPECT_EQ(Enabled(d), "CSD");
  EXPECT_EQ(d.m_listbox_left->GetCount(), 5u);

  wxTEST_DIALOG(Click(d.m_button_check), ExpectMessage(wxS("Invalid project file"), wxICON_ERROR));
  EXPECT_EQ(Enabled(d), "C--");
  EXPECT_EQ(d.m_listbox_left->GetCount(), 0u);
  EXPECT_EQ(d.m_listbox_right->GetCount(), 0u);
  EXPECT_EQ(d.m_listBox_sign->GetCount(), 0u);
  EXPECT_TRUE(d.RightBlankList().empty() && d.LeftBlankList().empty() && d.DiffList().empty() && d.SameList().empty());

  ChooseFile(d, f.other_path);
  Compare(d);
  EXPECT_EQ(Enabled(d), "CSD");
  d.Hide();
}

TEST(CompareDlg, PowerCheckListsTheFourGroupsFacingEachOther) {
  PowerFixture f;
  CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
  d.Show();
  FlushEvents();
  ChooseFile(d, f.other_path);
  Compare(d);

  EXPECT_EQ(d.RightBlankList(), (std::vector<std::string>{"VCCIO1"}));
  EXPECT_EQ(d.LeftBlankList(), (std::vector<std::string>{"VCCIO5"}));
  EXPECT_EQ(d.DiffList(), (std::vector<std::string>{"VCCIO2"}));
  EXPECT_EQ(d.SameList(), (std::vector<std::string>{"VCCIO3", "VCCIO4"}));  // support text is not compared
  EXPECT_EQ(Items(d.m_listbox_left), (std::vector<std::string>{
                                         "name=VCCIO1    supply=vcc_a    voltage=3.3V",
                                         "",
                                         "name=VCCIO2    supply=vcc_b    voltage=1.8V",
                                         "name=VCCIO3    supply=vcc_c    voltage=1.8V",
                                         "name=VCCIO4    supply=vcc_d    voltage=3.3V",
                                     }));
  EXPECT_EQ(Items(d.m_listbox_right), (std::vector<std::string>{
                                          "",
                                          "name=VCCIO5    supply=vcc_e    voltage=3.3V",
                                          "name=VCCIO2    supply=vcc_b    voltage=3.3V",
                                          "name=VCCIO3    supply=vcc_c    voltage=1.8V",
                                          "name=VCCIO4    supply=vcc_d    voltage=3.3V",
                                      }));
  const std::vector<int> kinds = {ppr::COMPARE_RIGHT_BLANK, ppr::COMPARE_LEFT_BLANK, ppr::COMPARE_DIFF,
                                  ppr::COMPARE_EQUAL, ppr::COMPARE_EQUAL};
  for (unsigned i = 0; i < kinds.size(); ++i) EXPECT_EQ(KindAt(d.m_listbox_left, i), kinds[i]) << "row " << i;
  const std::vector<std::string> signs{">>>>", "<<<<", "!===", "====", "===="};
  EXPECT_EQ(Signs(d, signs), signs);
  d.Hide();
}

TEST(CompareDlg, IOMuxCheckComparesDirPullAndStrengthOnly) {
  ppr::JsonMap cur;
  cur.put("UART0_TX", Route("up", "2", "fast", "enable", "O", "high"));
  cur.put("I2C1_SDA", Route("up", "4", "", "", "I/O", ""));
  ppr::JsonMap oth;
  oth.put("UART0_TX", Route("up", "2", "slow", "disable", "O", "low"));  // only slew, schmitt, level differ
  oth.put("I2C1_SDA", Route("up", "4", "", "", "I", ""));
  ComparedRoutes c(cur, oth);
  CompareDlgEx& d = *c.dlg;
  EXPECT_EQ(Items(d.m_listbox_left), (std::vector<std::string>{"name=I2C1_SDA    dir=I/O    pull=up    ds=4",
                                                               "name=UART0_TX    dir=O    pull=up    ds=2"}));
  EXPECT_EQ(Items(d.m_listbox_right), (std::vector<std::string>{"name=I2C1_SDA    dir=I    pull=up    ds=4",
                                                                "name=UART0_TX    dir=O    pull=up    ds=2"}));
  const std::vector<std::string> signs{"!===", "===="};
  EXPECT_EQ(Signs(d, signs), signs);
  d.Hide();
}

// Pressed Diff hides the equal group; a comparison always lists every group, whatever the toggle shows.
TEST(CompareDlg, DiffToggleHidesAndShowsTheEqualGroup) {
  PowerFixture f;
  CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
  d.Show();
  FlushEvents();
  ChooseFile(d, f.other_path);
  Compare(d);

  Toggle(d.m_button_diff, true);  // no message box: the hook would fail an unexpected one
  const std::vector<std::string> diff_signs{">>>>", "<<<<", "!==="};
  EXPECT_EQ(Signs(d, diff_signs), diff_signs);
  EXPECT_EQ(d.m_listbox_left->GetCount(), 3u);
  EXPECT_EQ(d.m_listbox_right->GetCount(), 3u);
  EXPECT_EQ(ui::S8(d.m_listbox_right->GetString(2)), "name=VCCIO2    supply=vcc_b    voltage=3.3V");

  // Compare against the project itself while the toggle shows pressed: all four groups, all equal.
  ChooseFile(d, f.current_path);
  Compare(d);
  EXPECT_TRUE(d.m_button_diff->GetValue());
  const std::vector<std::string> equal_signs(4, "====");
  EXPECT_EQ(Signs(d, equal_signs), equal_signs);
  EXPECT_EQ(Items(d.m_listbox_left), Items(d.m_listbox_right));

  Toggle(d.m_button_diff, false);
  EXPECT_EQ(d.m_listbox_left->GetCount(), 4u);
  Toggle(d.m_button_diff, true);
  EXPECT_EQ(d.m_listbox_left->GetCount(), 0u);
  EXPECT_EQ(d.m_listbox_right->GetCount(), 0u);
  EXPECT_EQ(d.m_listBox_sign->GetCount(), 0u);
  d.Hide();
}

// Many rows: the sign column shows exactly the marks of the rows in view, and follows a page scroll
// of either list once the other list has caught up.
TEST(CompareDlg, SignColumnAndScrollingFollowTheRowsInView) {
  ppr::JsonMap cur;
  ppr::JsonMap oth;
  std::vector<std::string> marks;  // expected mark per row, in listing order
  for (int i = 0; i < 30; ++i) cur.put(fmt::format("ONLY_CUR{:02}", i), Route("up", "1", "", "", "O", ""));
  for (int i = 0; i < 30; ++i) oth.put(fmt::format("ONLY_OTH{:02}", i), Route("up", "1", "", "", "O", ""));
  for (int i = 0; i < 60; ++i) {
    cur.put(fmt::format("BOTH{:02}", i), Route("up", "1", "", "", "O", ""));
    oth.put(fmt::format("BOTH{:02}", i), Route(i % 2 ? "down" : "up", "1", "", "", "O", ""));
  }
  marks.insert(marks.end(), 30, ">>>>");
  marks.insert(marks.end(), 30, "<<<<");
  marks.insert(marks.end(), 30, "!===");
  marks.insert(marks.end(), 30, "====");
  ComparedRoutes c(cur, oth);
  CompareDlgEx& d = *c.dlg;
  ASSERT_EQ(d.m_listbox_left->GetCount(), 120u);
  ASSERT_TRUE(WaitFor([&] { return d.m_listBox_sign->GetCount() > 0; }));
  const int page = d.m_listbox_left->GetCountPerPage();
  ASSERT_GT(page, 3);
  ASSERT_LT(page, 40);
  auto sign_matches = [&](int top) {
    if (static_cast<int>(d.m_listBox_sign->GetCount()) != page) return false;
    for (int i = 0; i < page; ++i)
      if (ui::S8(d.m_listBox_sign->GetString(static_cast<unsigned>(i))) != marks[static_cast<std::size_t>(top + i)])
        return false;
    return true;
  };
  EXPECT_TRUE(sign_matches(0));

  // The user pages the left list down twice: the right list follows row for row, the signs catch up.
  const int top1 = 2 * page + 20;  // lands inside the "<<<<" block and runs into "!==="
  d.m_listbox_left->SetFirstItem(top1);
  EXPECT_TRUE(WaitFor([&] {
    return TopRow(d.m_listbox_left) == top1 && TopRow(d.m_listbox_right) == top1 && sign_matches(top1);
  })) << "left "
      << TopRow(d.m_listbox_left) << " right " << TopRow(d.m_listbox_right);

  // The right list leads the other way, by one page.
  const int top2 = top1 - page;
  d.m_listbox_right->SetFirstItem(top2);
  EXPECT_TRUE(WaitFor([&] {
    return TopRow(d.m_listbox_left) == top2 && TopRow(d.m_listbox_right) == top2 && sign_matches(top2);
  })) << "left "
      << TopRow(d.m_listbox_left) << " right " << TopRow(d.m_listbox_right);

  // The last page: the sign column stops at the last row.
  d.m_listbox_left->SetFirstItem(119);
  EXPECT_TRUE(WaitFor([&] {
    const unsigned n = d.m_listBox_sign->GetCount();
    return TopRow(d.m_listbox_left) > 100 && TopRow(d.m_listbox_right) == TopRow(d.m_listbox_left) && n > 0 &&
           n <= static_cast<unsigned>(page) &&
           ui::S8(d.m_listBox_sign->GetString(0)) == marks[static_cast<std::size_t>(120 - n)];
  })) << "left "
      << TopRow(d.m_listbox_left) << " right " << TopRow(d.m_listbox_right);
  d.Hide();
}

TEST(CompareDlg, SelectingARowSelectsItsFacingRowAndItsSign) {
  ppr::JsonMap cur;
  ppr::JsonMap oth;
  for (int i = 0; i < 80; ++i) cur.put(fmt::format("R{:02}", i), Route("up", "1", "", "", "O", ""));
  for (int i = 0; i < 80; ++i) oth.put(fmt::format("R{:02}", i), Route("up", "1", "", "", "O", ""));
  ComparedRoutes c(cur, oth);
  CompareDlgEx& d = *c.dlg;
  d.m_listbox_left->SetFirstItem(20);
  ASSERT_TRUE(WaitFor([&] {
    return TopRow(d.m_listbox_left) == 20 && TopRow(d.m_listbox_right) == 20 && d.m_listBox_sign->GetCount() > 3;
  }));

  int events = 0;
  d.m_listbox_left->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) {
    ++events;
    e.Skip();
  });
  d.m_listbox_right->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) {
    ++events;
    e.Skip();
  });
  SelectRow(d.m_listbox_left, 23);
  EXPECT_EQ(d.m_listbox_right->GetSelection(), 23);
  EXPECT_EQ(d.m_listBox_sign->GetSelection(), 3);
  SelectRow(d.m_listbox_right, 21);
  EXPECT_EQ(d.m_listbox_left->GetSelection(), 21);
  EXPECT_EQ(d.m_listBox_sign->GetSelection(), 1);
  FlushEvents();
  EXPECT_EQ(events, 2);  // the mirrored selections raised none of their own

  // A row above the view has no sign row: the sign selection stays as it was.
  SelectRow(d.m_listbox_left, 5);
  EXPECT_EQ(d.m_listbox_right->GetSelection(), 5);
  EXPECT_EQ(d.m_listBox_sign->GetSelection(), 1);
  d.Hide();
}

TEST(CompareDlg, SaveWritesEveryGroupUnderTheCentredHeader) {
  PowerFixture f;
  CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
  d.Show();
  FlushEvents();
  ChooseFile(d, f.other_path);
  Compare(d);
  Toggle(d.m_button_diff, true);  // the file holds all four groups whatever the lists show

  const fs::path out = fs::path(f.dir.path()) / "result";
  // The result file: its own title, "*.diff", no question before replacing a file.
  wxTEST_DIALOG(Click(d.m_button_result_save),
                ExpectFileDialog(ui::U8(out.string()), FileDialogLooks{"Save the Result into a Diff File", "*.diff",
                                                                       wxFD_SAVE, wxFD_OVERWRITE_PROMPT}),
                ExpectMessage(wxS("Save OK"), wxICON_INFORMATION));
  ASSERT_TRUE(fs::exists(out.string() + ".diff"));  // the extension is added to a bare name
  const std::string want =
      std::string(28, '*') + "cur.ppr" + std::string(29, '*') + "    " + std::string(27, '*') + "other.ppr" +
      std::string(28, '*') + "\n" + Pad64("name=VCCIO1    supply=vcc_a    voltage=3.3V") + ">>>>    \n" +
      std::string(64, ' ') + "<<<<    name=VCCIO5    supply=vcc_e    voltage=3.3V\n" +
      Pad64("name=VCCIO2    supply=vcc_b    voltage=1.8V") + "!===    name=VCCIO2    supply=vcc_b    voltage=3.3V\n" +
      Pad64("name=VCCIO3    supply=vcc_c    voltage=1.8V") + "====    name=VCCIO3    supply=vcc_c    voltage=1.8V\n" +
      Pad64("name=VCCIO4    supply=vcc_d    voltage=3.3V") + "====    name=VCCIO4    supply=vcc_d    voltage=3.3V\n";
  EXPECT_EQ(ppr::read_file(out.string() + ".diff"), want);

  // A name with an extension is kept, an existing file is replaced without a question.
  const fs::path txt = fs::path(f.dir.path()) / "result.txt";
  ppr::write_file_atomic(txt, "old", ppr::LineEnd::LF);
  wxTEST_DIALOG(Click(d.m_button_result_save), ExpectFileDialog(ui::U8(txt.string())),
                ExpectMessage(wxS("Save OK"), wxICON_INFORMATION));
  EXPECT_EQ(ppr::read_file(txt), want);

  // Cancel writes nothing and shows nothing.
  wxTEST_DIALOG(Click(d.m_button_result_save), ExpectFileDialog(wxString(), wxID_CANCEL));

  // Choosing another file without comparing again: the result still names the file it came from.
  ChooseFile(d, f.current_path);
  wxTEST_DIALOG(Click(d.m_button_result_save), ExpectFileDialog(ui::U8(txt.string())),
                ExpectMessage(wxS("Save OK"), wxICON_INFORMATION));
  EXPECT_EQ(ppr::read_file(txt), want);
  d.Hide();
}

TEST(CompareDlg, FailedSaveShowsTheReasonAndNeverSaveOk) {
  PowerFixture f;
  CompareDlgEx d(nullptr, "eng", ppr::COMPARE_POWER, f.current);
  d.Show();
  FlushEvents();
  ChooseFile(d, f.other_path);
  Compare(d);
  const fs::path blocked = fs::path(f.dir.path()) / "blocked.diff";
  fs::create_directory(blocked);  // a folder where the file should go: the write cannot replace it
  wxTEST_DIALOG(Click(d.m_button_result_save), ExpectFileDialog(ui::U8(blocked.string())),
                ExpectMessage(wxS("Failed to save the result: "), wxICON_ERROR, true));
  EXPECT_TRUE(fs::is_directory(blocked));
  d.Hide();
}

// A never-saved project compares its maps as held, and its half of the header is all stars.
TEST(CompareDlg, NeverSavedProjectInAModalRun) {
  TempDir dir;
  ppr::JsonMap power;
  power.put("VCCIO1", Power("3.3V", "vcc_a", "3.3V"));
  ppr::PPR current("CV7100", "new", nullptr, &power);
  const std::string oth_path = WriteProject(fs::path(dir.path()) / "b.ppr", {}, power);
  const fs::path out = fs::path(dir.path()) / "r.diff";

  CompareDlgEx d(nullptr, "cn", ppr::COMPARE_POWER, current);
  wxTEST_DIALOG(d.ShowModal(), wxExpectModal<CompareDlgEx>([&](CompareDlgEx* dlg) {
                  EXPECT_TRUE(dlg->m_text_left_file->GetValue().empty());
                  ChooseFile(*dlg, oth_path, "打开一个要比较的工程文件");
                  wxTEST_DIALOG(Click(dlg->m_button_check), ExpectMessage(wxS("比对完成"), wxICON_INFORMATION));
                  EXPECT_EQ(Items(dlg->m_listbox_left), Items(dlg->m_listbox_right));
                  wxTEST_DIALOG(Click(dlg->m_button_result_save),
                                ExpectFileDialog(ui::U8(out.string()),
                                                 FileDialogLooks{"保存结果到一个Diff文件", "*.diff", wxFD_SAVE}),
                                ExpectMessage(wxS("保存完成"), wxICON_INFORMATION));
                }));
  const std::string text = ppr::read_file(out);
  EXPECT_EQ(text.substr(0, 64 + 4), std::string(64, '*') + "    ");
  EXPECT_NE(text.find("b.ppr"), std::string::npos);
  EXPECT_NE(text.find("====    name=VCCIO1"), std::string::npos);
}
