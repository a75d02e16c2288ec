#include <memory>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"
#include "panel/power_panel_ex.h"

namespace {

// VCCIO1 is listed twice (one row), the three domains supply 6, 7 and 13 GPIOs. uart0's first signal is
// on a VCCIO2 GPIO, i2c0's on a PMUIO1 GPIO; lost's GPIO is in no domain; nosig has no signal.
const char* kChip = R"({
  "power_domain": {
    "vccio_key": ["VCCIO1", "VCCIO2", "VCCIO1"],
    "pmuio_key": ["PMUIO1"],
    "VCCIO1": {"gpio": ["G1", "G2", "G3", "G4", "G5", "G6"], "default": "1.8V/3.3V", "nets": ["VCC_A", "VCC_B"]},
    "VCCIO2": {"gpio": ["H1", "H2", "H3", "H4", "H5", "H6", "H7"], "default": "3.3V", "nets": []},
    "PMUIO1": {"gpio": ["P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12", "P13"],
               "default": "1.8V/3.3V", "nets": ["PMU"]}
  },
  "ip": {
    "uart0": {"signal": ["UART0_TX"], "map": {"UART0_TX": ["A1", "H3", "O", "0,4,1", "R", "f"]}},
    "lost":  {"signal": ["LOST_X"], "map": {"LOST_X": ["A2", "Z9", "O", "0,4,1", "R", "f"]}},
    "nosig": {"signal": [], "map": {}},
    "i2c0":  {"signal": ["I2C0_SDA"], "map": {"I2C0_SDA": ["A3", "P13", "I/O", "0,4,1", "R", "f"]}},
    "spi0":  {"signal": ["SPI0_CLK"], "map": {"SPI0_CLK": ["A4", "H1", "O", "0,4,1", "R", "f"]}}
  }
})";

class PowerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip = ppr::Json::parse(kChip);
    // The project stores an older support text for VCCIO2 (the chip now says "3.3V") and a voltage in
    // other letter case; PMUIO1's voltage is not among its supported ones.
    project.put("VCCIO2", ppr::Json::array({"2.5V/3.3V", "vcc_2", "3.3v"}));
    project.put("PMUIO1", ppr::Json::array({"1.8V/3.3V", "", "9.9V"}));
    frame = new RecordingFrame();
    panel = new PowerPanelEx(frame, "eng", std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    FlushEvents();
    grid = panel->GetGrid();
  }
  void TearDown() override {
    frame->Destroy();
    FlushEvents();
  }
  void Open() {
    panel->SetDataSource(chip["power_domain"], chip["ip"], project);
    FlushEvents();
    frame->commands.clear();
  }
  std::vector<std::string> Row(int r) const {
    std::vector<std::string> out;
    for (int c = 0; c < 5; ++c) out.push_back(ui::S8(grid->GetCellValue(r, c)));
    return out;
  }
  // Opens the voltage drop-down of a row as the user does; answers the combo box.
  wxComboBox* OpenVoltage(int row) {
    grid->SetFocus();
    grid->SetGridCursor(row, POWER_GRID_COL_VAL);
    grid->EnableCellEditControl();
    FlushEvents();
    wxGridCellEditor* ed = grid->GetCellEditor(row, POWER_GRID_COL_VAL);
    auto* combo = dynamic_cast<wxComboBox*>(ed->GetControl());
    ed->DecRef();
    return combo;
  }
  static std::vector<std::string> Items(wxComboBox* c) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < c->GetCount(); ++i) out.push_back(ui::S8(c->GetString(i)));
    return out;
  }
  void ClickButton(wxButton* b) {
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(ev);
  }

  ppr::Json chip;
  ppr::JsonMap project;
  RecordingFrame* frame = nullptr;
  PowerPanelEx* panel = nullptr;
  wxGrid* grid = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(PowerPanelTest, FillsOneRowPerDomainWithTheChipsSupportAndEmptiesAtClose) {
  EXPECT_FALSE(panel->GetPrintGpioButton()->IsEnabled());
  EXPECT_FALSE(panel->GetPrintIpButton()->IsEnabled());
  Open();
  ASSERT_EQ(grid->GetNumberRows(), 3);  // VCCIO1 listed twice: one row, at its first place
  EXPECT_EQ(Row(0), (Strings{"VCCIO1", "VCC_A|VCC_B", "1.8V/3.3V", "", ""}));
  EXPECT_EQ(Row(1), (Strings{"VCCIO2", "", "3.3V", "vcc_2", "3.3v"}));  // the chip's list, not the stale one
  EXPECT_EQ(Row(2), (Strings{"PMUIO1", "PMU", "1.8V/3.3V", "", "9.9V"}));
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->IsReadOnly(0, c), c < POWER_GRID_COL_SUPPLY) << c;
  EXPECT_EQ(grid->GetColLabelValue(POWER_GRID_COL_SUPPORT), wxS("Support Voltage"));
  ExpectColumnLabelsFit(grid, {80, 80, 100, 150, 80});
  EXPECT_TRUE(panel->GetPrintGpioButton()->IsEnabled());
  EXPECT_TRUE(panel->GetPrintIpButton()->IsEnabled());

  panel->SetLanguage("cn");
  EXPECT_EQ(grid->GetColLabelValue(POWER_GRID_COL_NAME), wxS("名字"));
  EXPECT_EQ(grid->GetColLabelValue(POWER_GRID_COL_SUPPLY), wxS("Supply"));  // the same word in both languages
  ExpectColumnLabelsFit(grid, {80, 80, 100, 150, 80});
  EXPECT_EQ(panel->GetPrintIpButton()->GetToolTipText(), wxS("打印IP关系"));

  panel->GetTextOut()->ChangeValue(wxS("old printout"));
  panel->SetDataSource();
  EXPECT_EQ(grid->GetNumberRows(), 0);
  EXPECT_TRUE(panel->GetTextOut()->IsEmpty());
  EXPECT_FALSE(panel->GetPrintGpioButton()->IsEnabled());
  EXPECT_FALSE(panel->GetPrintIpButton()->IsEnabled());
  EXPECT_TRUE(panel->GetDataSource().empty());
  EXPECT_EQ(panel->ExportPowerDts(), "&pmu_io_domains {\n\tstatus = \"okay\";\n};");
}

TEST_F(PowerPanelTest, VoltageChoicesFollowTheRowAndNothingChangesWithoutAPick) {
  Open();
  struct Case {
    int row;
    Strings items;
    int selected;
  };
  const Case cases[] = {
      {1, {"3.3V"}, 0},                    // what the voltage check accepts; "3.3v" preselects "3.3V"
      {0, {"1.8V", "3.3V"}, wxNOT_FOUND},  // empty cell
      {2, {"1.8V", "3.3V"}, wxNOT_FOUND},  // "9.9V" is not offered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Strings before = Row(c.row);
    wxComboBox* combo = OpenVoltage(c.row);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(Items(combo), c.items);
    EXPECT_EQ(combo->GetSelection(), c.selected);
    grid->DisableCellEditControl();
    FlushEvents();
    EXPECT_EQ(Row(c.row), before);
    EXPECT_TRUE(frame->commands.empty());
  }

  wxComboBox* combo = OpenVoltage(2);
  combo->SetSelection(0);
  grid->DisableCellEditControl();
  FlushEvents();
  EXPECT_EQ(Row(2)[POWER_GRID_COL_VAL], "1.8V");
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].cmd, CMD_CHANGE_POWER);
  EXPECT_EQ(frame->commands[0].source, SRC_POWER);
  EXPECT_EQ(frame->commands[0].param, (UserParams{std::string("PMUIO1"), 4, std::string("1.8V"), std::string("9.9V")}));
}

// A voltage that differs from an offered one only in letter case can be corrected: the user opens the
// list (the offered spelling is preselected) and takes that entry with the keyboard; the cell gets the
// offered text and the change is posted with the cell's old text.
TEST_F(PowerPanelTest, TakingTheOfferedSpellingOfACaseVariantIsAnEdit) {
  Open();
  wxComboBox* combo = OpenVoltage(1);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetSelection(), 0);  // "3.3v" preselects "3.3V"
  bool opened = false;
  bool closed = false;
  combo->Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& e) {
    opened = true;
    e.Skip();
  });
  combo->Bind(wxEVT_COMBOBOX_CLOSEUP, [&](wxCommandEvent& e) {
    closed = true;
    e.Skip();
  });
  combo->SetFocus();
  FlushEvents();
  auto wait = [](const bool& flag) {
    wxStopWatch sw;
    while (!flag && sw.Time() < 2000) FlushEvents();
  };
  wxUIActionSimulator sim;
  sim.Char(WXK_DOWN, wxMOD_ALT);  // opens the list
  wait(opened);
  ASSERT_TRUE(opened);
  sim.Char(WXK_RETURN);  // takes the highlighted entry
  wait(closed);
  ASSERT_TRUE(closed);
  grid->DisableCellEditControl();
  FlushEvents();
  EXPECT_EQ(Row(1)[POWER_GRID_COL_VAL], "3.3V");
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].param, (UserParams{std::string("VCCIO2"), 4, std::string("3.3V"), std::string("3.3v")}));
}

TEST_F(PowerPanelTest, SupplyEditPostsColumnThreeAndChangePowerPostsNothing) {
  Open();
  grid->SetFocus();
  grid->SetGridCursor(1, POWER_GRID_COL_SUPPLY);
  grid->EnableCellEditControl();
  FlushEvents();
  wxGridCellEditor* ed = grid->GetCellEditor(1, POWER_GRID_COL_SUPPLY);
  auto* text = dynamic_cast<wxTextCtrl*>(ed->GetControl());
  ed->DecRef();
  ASSERT_NE(text, nullptr);
  text->SetValue(wxS("VCC_NEW"));
  grid->DisableCellEditControl();
  FlushEvents();
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].param,
            (UserParams{std::string("VCCIO2"), 3, std::string("VCC_NEW"), std::string("vcc_2")}));
  frame->commands.clear();

  // Undo sets the old value back without a new command; an unknown domain changes nothing.
  panel->ChangePower("VCCIO2", POWER_GRID_COL_SUPPLY, "vcc_2");
  panel->ChangePower("NOPE", POWER_GRID_COL_SUPPLY, "x");
  panel->ChangePower("VCCIO1", POWER_GRID_COL_VAL, "3.3V");
  FlushEvents();
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_EQ(Row(1), (Strings{"VCCIO2", "", "3.3V", "vcc_2", "3.3v"}));

  // What a save writes: the stale supported list is replaced by the chip's.
  const ppr::JsonMap saved = panel->GetDataSource();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved.at(0).first, "VCCIO1");
  EXPECT_EQ(saved.at(0).second, ppr::Json::array({"1.8V/3.3V", "", "3.3V"}));
  EXPECT_EQ(saved.at(1).second, ppr::Json::array({"3.3V", "vcc_2", "3.3v"}));
  EXPECT_EQ(saved.at(2).first, "PMUIO1");
}

TEST_F(PowerPanelTest, GpioMapPrintoutOfSixSevenAndThirteen) {
  Open();
  panel->ChangePower("VCCIO1", POWER_GRID_COL_SUPPLY, "vcc1");
  wxTEST_DIALOG(ClickButton(panel->GetPrintGpioButton()), wxExpectModal<wxMessageDialog>(wxOK));
  EXPECT_EQ(ui::S8(panel->GetTextOut()->GetValue()),
            "VCCIO1\tvcc1\t\n"
            "\tG1    G2    G3    G4    G5    G6\n"
            "VCCIO2\tvcc_2\t3.3v\n"
            "\tH1    H2    H3    H4    H5    H6\n"
            "\tH7\n"
            "PMUIO1\t\t9.9V\n"
            "\tP1    P2    P3    P4    P5    P6\n"
            "\tP7    P8    P9    P10    P11    P12\n"
            "\tP13\n");
}

TEST_F(PowerPanelTest, IpMapPrintoutLeavesOutUnplacedIps) {
  Open();
  panel->GetTextOut()->ChangeValue(wxS("stale"));
  wxTEST_DIALOG(ClickButton(panel->GetPrintIpButton()), wxExpectModal<wxMessageDialog>(wxOK));
  EXPECT_EQ(ui::S8(panel->GetTextOut()->GetValue()),
            "VCCIO1\t\t\n"
            "VCCIO2\tvcc_2\t3.3v\n"
            "\tuart0    spi0\n"
            "PMUIO1\t\t9.9V\n"
            "\ti2c0\n");
}

TEST_F(PowerPanelTest, ExportPowerDtsWorkedExampleAndNoSupply) {
  const ppr::Json pd = ppr::Json::parse(R"({
    "vccio_key": ["DOMAIN_A", "DOMAIN_B"], "pmuio_key": ["DOMAIN_C"],
    "DOMAIN_A": {"gpio": [], "default": "3.3V", "nets": []},
    "DOMAIN_B": {"gpio": [], "default": "3.3V", "nets": []},
    "DOMAIN_C": {"gpio": [], "default": "1.8V", "nets": []}})");
  ppr::JsonMap map;
  panel->SetDataSource(pd, ppr::Json::object(), map);
  EXPECT_EQ(panel->ExportPowerDts(), "&pmu_io_domains {\n\tstatus = \"okay\";\n};");

  panel->ChangePower("DOMAIN_A", POWER_GRID_COL_SUPPLY, "Supply_X");
  panel->ChangePower("DOMAIN_B", POWER_GRID_COL_VAL, "3.3V");  // the voltage has no effect
  panel->ChangePower("DOMAIN_C", POWER_GRID_COL_SUPPLY, "vcc_c");
  EXPECT_EQ(panel->ExportPowerDts(),
            "&pmu_io_domains {\n"
            "\tstatus = \"okay\";\n"
            "\tdomain_a-supply = <&supply_x>;\n"
            "\tdomain_c-supply = <&vcc_c>;\n"
            "};");
}
