// An edit under way in the power domain view when the window or its pane changes size: in the real
// window on the shipped demo board, with real keys, a real sash drag, and the pixels on screen.
#include <algorithm>

#include <wx/uiaction.h>

#include "lifecycle_test_fixture.h"

namespace {

namespace fs = std::filesystem;

class PowerEditResizeTest : public lifecycle::LifecycleFixture {
 protected:
  void OpenDemo() {
    const fs::path file = Work() / "demo.ppr";
    fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", file, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(frame_->OpenProjectFile(file, true));
    FlushEvents();
  }
  // Where a cell stands on screen now.
  static wxRect CellOnScreenRect(wxGrid* g, int row, int col) {
    wxRect cell = g->CellToRect(row, col);
    cell.SetPosition(g->GetGridWindow()->ClientToScreen(g->CalcScrolledPosition(cell.GetTopLeft())));
    return cell;
  }
  // Drags the sash above the pin notebook (its pane's border and caption, then the sash) with the real
  // mouse, in 5 steps of `step` pixels (downwards when positive).
  void DragSash(int step) {
    const wxAuiPaneInfo& pane = frame_->AuiManager().GetPane(frame_->NotebookLeftBottom());
    wxAuiDockArt* art = frame_->AuiManager().GetArtProvider();
    const int above = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE) + art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) +
                      art->GetMetric(wxAUI_DOCKART_SASH_SIZE) / 2 + 1;
    const int height = frame_->NotebookLeftBottom()->GetSize().y;
    DragWithMouse(frame_->ClientToScreen(wxPoint(pane.rect.x + pane.rect.width / 2, pane.rect.y - above)),
                  wxPoint(0, step), 5);
    PumpUntil([&] { return !wxGetMouseState().LeftIsDown() && frame_->NotebookLeftBottom()->GetSize().y != height; });
    ASSERT_NE(frame_->NotebookLeftBottom()->GetSize().y, height) << "the sash drag did not resize the pane";
  }
  static wxWindow* EditorControl(wxGrid* g, int row, int col) {
    wxGridCellEditor* ed = g->GetCellEditor(row, col);
    wxWindow* control = ed->IsCreated() ? ed->GetControl() : nullptr;
    ed->DecRef();
    return control;
  }
};

// The grid scrolled to its last rows, a supply being typed into, then more room for the grid: the rows
// slide down into the new room. The editor once stayed where it was, painted over another domain's row
// with the unfinished text. The edit is taken as the user left it and the editor closes; nothing but
// the grid's own rows is painted there.
TEST_F(PowerEditResizeTest, AGrowingGridTakesTheEditAndPaintsNoEditorOverAnotherRow) {
  struct Case {
    const char* name;
    bool drag_sash;  // false: the window grows; true: the pin pane's sash is dragged down
  };
  const Case cases[] = {{"the window grows taller", false}, {"the pane below is made shorter", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c == cases)
      StartWithData();
    else
      Start();
    OpenDemo();
    frame_->SetSize(wxRect(0, 0, 1500, 800));
    ShowViewPage(MainFrame::MENU_VIEW_PWD_ID);
    wxGrid* g = Power()->GetGrid();
    ASSERT_GT(g->GetNumberRows(), 3);
    const int row = g->GetNumberRows() - 2;
    if (c.drag_sash) DragSash(-12);  // room for the drag back down: the pin pane stands at its least height
    ASSERT_FALSE(HasFatalFailure());
    g->MakeCellVisible(g->GetNumberRows() - 1, POWER_GRID_COL_SUPPLY);
    FlushEvents();
    ASSERT_GT(g->GetViewStart().y, 0) << "the grid shows all its rows: a taller grid would move none";

    // Click the supply cell, F2 opens its editor, and the new supply is typed over the old one.
    wxUIActionSimulator sim;
    sim.MouseMove(CellOnScreen(g, row, POWER_GRID_COL_SUPPLY));
    FlushEvents();
    sim.MouseClick();
    ASSERT_TRUE(
        PumpUntil([&] { return g->GetGridCursorRow() == row && g->GetGridCursorCol() == POWER_GRID_COL_SUPPLY; }));
    sim.Char(WXK_F2);
    ASSERT_TRUE(PumpUntil([&] { return g->IsCellEditControlShown(); }));
    wxWindow* editor = EditorControl(g, row, POWER_GRID_COL_SUPPLY);
    ASSERT_NE(editor, nullptr);
    sim.Text("vcc_new");
    auto* text = dynamic_cast<wxTextCtrl*>(editor);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return text->GetValue() == wxS("vcc_new"); })) << ui::S8(text->GetValue());
    const wxRect cell_before = CellOnScreenRect(g, row, POWER_GRID_COL_SUPPLY);
    ASSERT_EQ(editor->GetScreenRect(), cell_before);  // the editor covers its cell while nothing moves

    if (c.drag_sash) {
      DragSash(12);
      ASSERT_FALSE(HasFatalFailure());
    } else {
      frame_->SetSize(wxRect(0, 0, 1500, 880));
    }
    PumpUntil([&] { return CellOnScreenRect(g, row, POWER_GRID_COL_SUPPLY) != cell_before; });
    FlushEvents();
    const wxRect cell_after = CellOnScreenRect(g, row, POWER_GRID_COL_SUPPLY);
    ASSERT_NE(cell_after, cell_before) << "the rows did not move: nothing to test";

    // No editor left where the cell was, and the text the user typed is the domain's supply now, in the
    // grid and in the window's change log.
    EXPECT_FALSE(editor->IsShownOnScreen() && editor->GetScreenRect() != cell_after)
        << "editor at " << editor->GetScreenRect().y << ", its cell at " << cell_after.y;
    EXPECT_FALSE(g->IsCellEditControlShown());
    EXPECT_EQ(ui::S8(g->GetCellValue(row, POWER_GRID_COL_SUPPLY)), "vcc_new");
    EXPECT_TRUE(PumpUntil([&] { return Log()->RecordCount() == 1; })) << Log()->RecordCount();
    EXPECT_TRUE(MainFrameProbe(frame_).history().can_undo());

    // What the grid's area shows is what the grid paints of its rows once no edit is open.
    const wxImage shown = PaintedArea(g->GetGridWindow());
    g->DisableCellEditControl();
    g->Refresh();
    FlushEvents();
    const wxImage rows_only = PaintedArea(g->GetGridWindow());
    ASSERT_EQ(shown.GetSize(), rows_only.GetSize());
    const unsigned char* a = shown.GetData();
    const unsigned char* b = rows_only.GetData();
    const std::size_t bytes =
        static_cast<std::size_t>(shown.GetWidth()) * static_cast<std::size_t>(shown.GetHeight()) * 3;
    EXPECT_EQ(std::count_if(a, a + bytes, [&](const unsigned char& v) { return v != b[&v - a]; }), 0)
        << "colour bytes of the grid's area that are not its rows";
    DestroyFrame();
  }
}

}  // namespace
