// The change-log view's four operations.
#include "gui_test_util.h"
#include "panel/log_panel_ex.h"

namespace {

// Each test builds its panel through Make inside a RecordingFrame, drives it with the log calls
// and compares the whole list as text, newest record in row 0. The frame is the panel's parent
// window and deletes it, so destroying the frame is enough.
class LogPanelTest : public ::testing::Test {
 protected:
  void Make(const std::string& language) {
    frame_ = new RecordingFrame();
    log_ = new LogPanelEx(frame_, language, "/nonexistent");
    frame_->Show();
    FlushEvents();
  }
  void TearDown() override {
    // Null once a test has destroyed its own frame. Destroy only schedules a top-level window for
    // deletion, so the flush after it lets the deletion happen before the next test starts.
    if (frame_) frame_->Destroy();
    FlushEvents();
  }

  // The texts of one row, four columns joined by '|'.
  std::string Row(long row) const {
    std::string out;
    // The separator goes before every column but the first, so empty cells still show: pin P,
    // function r1 and no content give "Add|P|r1|".
    for (int col = 0; col < 4; ++col) out += (col ? "|" : "") + log_->List()->GetItemText(row, col).utf8_string();
    return out;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (long i = 0; i < log_->RecordCount(); ++i) out.push_back(Row(i));
    return out;
  }
  // Adds rows "r0" (oldest) .. "r<n-1>" (newest, on top).
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) log_->AddLogRecord(OP_ADD, "P", "r" + std::to_string(i), "");
  }
  void Select(long row) { log_->List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }

  RecordingFrame* frame_ = nullptr;
  LogPanelEx* log_ = nullptr;
};

TEST_F(LogPanelTest, ColumnsAndOperationTextsInBothLanguages) {
  struct Case {
    const char* language;
    std::vector<std::string> columns;
    std::vector<std::string> rows;  // newest first
  };
  const Case cases[] = {
      {"eng",
       {"Operation", "Pin", "Function", "Content"},
       {"Power|||vccio1 Col4 1.8V==>3.3V", "Property|B2|I2C1_SDA|==>up", "Del|A1|UART0_TX|", "Add|A1|UART0_TX|"}},
      {"cn",
       {"操作", "引脚", "功能", "内容"},
       {"电源域|||vccio1 Col4 1.8V==>3.3V", "属性|B2|I2C1_SDA|==>up", "删除|A1|UART0_TX|", "增加|A1|UART0_TX|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Make(c.language);
    wxListCtrl* list = log_->List();
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    ASSERT_EQ(list->GetColumnCount(), 4);
    const int widths[] = {80, 50, 150, 300};
    for (int col = 0; col < 4; ++col) {
      wxListItem item;
      // GetColumn fills in just the fields named in the mask, so text and alignment must be
      // requested before they are compared.
      item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT | wxLIST_MASK_WIDTH);
      ASSERT_TRUE(list->GetColumn(col, item));
      EXPECT_EQ(item.GetText().utf8_string(), c.columns[col]);
      EXPECT_EQ(item.GetAlign(), wxLIST_FORMAT_CENTRE);
      EXPECT_EQ(list->GetColumnWidth(col), widths[col]);
    }
    log_->AddLogRecord(OP_ADD, "A1", "UART0_TX", "");
    log_->AddLogRecord(OP_DEL, "A1", "UART0_TX", "");
    log_->AddLogRecord(OP_CHANGE_PROP, "B2", "I2C1_SDA", "==>up");
    log_->AddLogRecord(OP_CHANGE_POWER, "", "", "vccio1 Col4 1.8V==>3.3V");
    EXPECT_EQ(Rows(), c.rows);
    frame_->Destroy();
    // TearDown would otherwise call Destroy again on the window of the last case.
    frame_ = nullptr;
    FlushEvents();
  }
}

TEST_F(LogPanelTest, DelFirstRecordRemovesTheNewestRowOnly) {
  Make("eng");
  log_->DelFirstRecord();  // empty: nothing happens
  EXPECT_EQ(log_->RecordCount(), 0);
  AddRows(3);
  log_->DelFirstRecord();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Add|P|r1|", "Add|P|r0|"}));
}

TEST_F(LogPanelTest, ClearRecordRemovesEveryRow) {
  Make("eng");
  log_->ClearRecord();
  AddRows(4);
  log_->ClearRecord();
  EXPECT_EQ(log_->RecordCount(), 0);
}

TEST_F(LogPanelTest, DelSelectionRecordRemovesDownToTheSelectedRow) {
  Make("eng");
  struct Case {
    long selected;  // -1: no selection
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {-1, {"Add|P|r3|", "Add|P|r2|", "Add|P|r1|", "Add|P|r0|"}},
      {0, {"Add|P|r2|", "Add|P|r1|", "Add|P|r0|"}},
      {2, {"Add|P|r0|"}},
      {3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    // One panel serves all cases, and the case without a selection leaves its four rows behind.
    log_->ClearRecord();
    AddRows(4);
    if (c.selected >= 0) Select(c.selected);
    // Confirms that the selection is what the case needs, with -1 for none, before the deletion
    // depends on it.
    EXPECT_EQ(log_->FirstSelected(), c.selected);
    // The selected row goes together with all newer rows above it: with row 2 selected, r3, r2 and
    // r1 are removed and r0 stays.
    log_->DelSelectionRecord();
    EXPECT_EQ(Rows(), c.left);
  }
}

}  // namespace
