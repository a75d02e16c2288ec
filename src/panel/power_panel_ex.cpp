#include "panel/power_panel_ex.h"

#include <wx/combobox.h>
#include <wx/msgdlg.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "ppr/model/text_util.h"

namespace {

const ui::Tr STR_TOOLTIP_PRINT_GPIO{"Print Gpio map", "打印GPIO关系"};
const ui::Tr STR_TOOLTIP_PRINT_IP{"Print IP map", "打印IP关系"};
const ui::Tr MSG_PIRNT_OK{"Print OK", "打印完成"};
const ui::Tr STR_COLLABEL_LIST[5] = {
    {"Name", "名字"}, {"Pin", "引脚"}, {"Support Voltage", "支持电压"}, {"Supply", "Supply"}, {"Voltage", "电压值"}};

// Drop-down of the voltage column. One editor serves every row, so its choices are the row's supported
// voltages (column 2 split at "/"), set each time it opens. The cell's value is preselected without
// regard to case; a value that is not offered opens with nothing selected and stays in the cell unless
// the user picks a voltage. Opening and leaving the editor without touching its list is no edit; once
// the user has opened the list, the entry it shows is taken whenever its text differs from the cell's,
// so a voltage written in other letter case can be set to the offered spelling.
class VoltageEditor : public wxGridCellChoiceEditor {
 public:
  VoltageEditor() : wxGridCellChoiceEditor(0, nullptr, false) {}
  VoltageEditor(const VoltageEditor& other) = default;
  wxGridCellEditor* Clone() const override { return new VoltageEditor(*this); }

  void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override {
    wxGridCellChoiceEditor::Create(parent, id, handler);
    // The user opened the list or moved its selection: the entry it shows is the user's choice. Taking
    // the entry that is already selected raises no selection event, and the editor may already have
    // ended by the time the list reports that it closed, so opening the list is what counts.
    auto picked = [this](wxCommandEvent& e) {
      m_picked = true;
      e.Skip();
    };
    Combo()->Bind(wxEVT_COMBOBOX, picked);
    Combo()->Bind(wxEVT_COMBOBOX_DROPDOWN, picked);
  }

  void BeginEdit(int row, int col, wxGrid* grid) override {
    wxArrayString items;
    for (const std::string& v : ppr::split(ui::S8(grid->GetCellValue(row, POWER_GRID_COL_SUPPORT)), '/'))
      items.Add(ui::U8(v));
    m_choices = items;
    Combo()->Set(items);
    wxGridCellChoiceEditor::BeginEdit(row, col, grid);  // reads the cell into m_value, then Reset()
  }

  void Reset() override {
    int pos = wxNOT_FOUND;
    const std::string value = ui::S8(m_value);
    for (unsigned i = 0; i < Combo()->GetCount(); ++i) {
      if (!value.empty() && ppr::iequals(ui::S8(Combo()->GetString(i)), value)) {
        pos = static_cast<int>(i);
        break;
      }
    }
    Combo()->SetSelection(pos);
    if (pos == wxNOT_FOUND) Combo()->SetValue(wxString());
    m_preselected = pos;
    m_picked = false;
  }

  bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override {
    const int sel = Combo()->GetSelection();
    if (sel == wxNOT_FOUND) return false;                 // nothing picked: the cell keeps its text
    if (sel == m_preselected && !m_picked) return false;  // the list was never opened or moved
    // The entry's text goes into the cell unless it equals the cell's text exactly.
    return wxGridCellChoiceEditor::EndEdit(row, col, grid, oldval, newval);
  }

 private:
  int m_preselected = wxNOT_FOUND;
  bool m_picked = false;
};

}  // namespace

PowerPanelEx::PowerPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : PowerPanel(parent, icon_dir), _icon_dir(icon_dir) {
  for (int c = POWER_GRID_COL_NAME; c <= POWER_GRID_COL_SUPPORT; ++c) {
    auto* attr = new wxGridCellAttr();
    attr->SetReadOnly(true);
    m_grid_power->SetColAttr(c, attr);
  }
  auto* voltage = new wxGridCellAttr();
  voltage->SetEditor(new VoltageEditor());
  m_grid_power->SetColAttr(POWER_GRID_COL_VAL, voltage);

  m_grid_power->Bind(wxEVT_GRID_CELL_CHANGED, &PowerPanelEx::OnCellChanged, this);
  // A change of the grid's size can move its rows under an open editor (a taller grid scrolls back
  // towards its first row) while the toolkit leaves the editor where it stood, over another domain's
  // row. The edit is taken as the user left it and the editor closes before the grid lays itself out.
  // Opening an editor makes the toolkit send a size event of an unchanged size; only a change from the
  // size the grid had when the editor opened counts (a grid made in a hidden page may have had no size
  // event before).
  m_grid_power->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& e) {
    _grid_size = m_grid_power->GetSize();
    e.Skip();
  });
  m_grid_power->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (e.GetSize() != _grid_size && m_grid_power->IsCellEditControlShown()) m_grid_power->DisableCellEditControl();
    _grid_size = e.GetSize();
    e.Skip();
  });
  m_button_print_gpio_tree->Bind(wxEVT_BUTTON, &PowerPanelEx::OnPrintGpioClick, this);
  m_button_print_ip_tree->Bind(wxEVT_BUTTON, &PowerPanelEx::OnPrintIPClick, this);
  m_button_print_gpio_tree->Disable();
  m_button_print_ip_tree->Disable();
  SetLanguage(language);
}

void PowerPanelEx::SetLanguage(const std::string& language) {
  _language = language;
  m_button_print_gpio_tree->SetToolTip(ui::Pick(STR_TOOLTIP_PRINT_GPIO, language));
  m_button_print_ip_tree->SetToolTip(ui::Pick(STR_TOOLTIP_PRINT_IP, language));
  for (int c = 0; c < 5; ++c) m_grid_power->SetColLabelValue(c, ui::Pick(STR_COLLABEL_LIST[c], language));
  ui::FitColumnsToLabels(*m_grid_power);
}

void PowerPanelEx::SetDataSource(const ppr::Json& power_domain, const ppr::Json& ip_dict,
                                 const ppr::JsonMap& io_power) {
  SetDataSource();
  if (!power_domain.is_object()) return;
  _ds.emplace(power_domain);
  _ip_gpios = ppr::ip_first_gpios(ip_dict);

  const std::vector<ppr::PowerRow> rows = ppr::power_rows(*_ds, &io_power);
  wxGridUpdateLocker lock(m_grid_power);
  if (!rows.empty()) m_grid_power->AppendRows(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i);
    m_grid_power->SetCellValue(r, POWER_GRID_COL_NAME, ui::U8(rows[i].name));
    m_grid_power->SetCellValue(r, POWER_GRID_COL_PIN, ui::U8(rows[i].pins));
    m_grid_power->SetCellValue(r, POWER_GRID_COL_SUPPORT, ui::U8(rows[i].support));
    m_grid_power->SetCellValue(r, POWER_GRID_COL_SUPPLY, ui::U8(rows[i].supply));
    m_grid_power->SetCellValue(r, POWER_GRID_COL_VAL, ui::U8(rows[i].voltage));
  }
  m_button_print_gpio_tree->Enable();
  m_button_print_ip_tree->Enable();
}

void PowerPanelEx::SetDataSource() {
  _ds.reset();
  _ip_gpios.clear();
  if (m_grid_power->GetNumberRows() > 0) m_grid_power->DeleteRows(0, m_grid_power->GetNumberRows());
  m_text_out->ChangeValue(wxString());
  m_button_print_gpio_tree->Disable();
  m_button_print_ip_tree->Disable();
}

std::vector<ppr::PowerRow> PowerPanelEx::GridRows() const {
  std::vector<ppr::PowerRow> rows;
  const int n = m_grid_power->GetNumberRows();
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    ppr::PowerRow row;
    row.name = ui::S8(m_grid_power->GetCellValue(r, POWER_GRID_COL_NAME));
    row.pins = ui::S8(m_grid_power->GetCellValue(r, POWER_GRID_COL_PIN));
    row.support = ui::S8(m_grid_power->GetCellValue(r, POWER_GRID_COL_SUPPORT));
    row.supply = ui::S8(m_grid_power->GetCellValue(r, POWER_GRID_COL_SUPPLY));
    row.voltage = ui::S8(m_grid_power->GetCellValue(r, POWER_GRID_COL_VAL));
    rows.push_back(std::move(row));
  }
  return rows;
}

ppr::JsonMap PowerPanelEx::GetDataSource() const {
  ppr::JsonMap out;
  for (const ppr::PowerRow& row : GridRows())
    out.put(row.name, ppr::Json::array({row.support, row.supply, row.voltage}));
  return out;
}

void PowerPanelEx::ChangePower(const std::string& domain, int col, const std::string& value) {
  if (col < 0 || col >= m_grid_power->GetNumberCols()) return;
  const wxString name = ui::U8(domain);
  for (int r = 0; r < m_grid_power->GetNumberRows(); ++r) {
    if (m_grid_power->GetCellValue(r, POWER_GRID_COL_NAME) != name) continue;
    m_grid_power->SetCellValue(r, col, ui::U8(value));  // raises no change event
    return;
  }
}

void PowerPanelEx::JumpDomain(const std::string& domain) {
  m_grid_power->ClearSelection();
  const wxString name = ui::U8(domain);
  for (int r = 0; r < m_grid_power->GetNumberRows(); ++r) {
    if (m_grid_power->GetCellValue(r, POWER_GRID_COL_NAME) != name) continue;
    m_grid_power->SelectRow(r, false);
    m_grid_power->MakeCellVisible(r, POWER_GRID_COL_NAME);
    return;
  }
}

std::string PowerPanelEx::ExportPowerDts() const { return ppr::io_domain_dts(GridRows()); }

void PowerPanelEx::OnCellChanged(wxGridEvent& e) {
  const int row = e.GetRow();
  const int col = e.GetCol();
  if (col != POWER_GRID_COL_SUPPLY && col != POWER_GRID_COL_VAL) return;
  PostUserCmd(this, CMD_CHANGE_POWER, SRC_POWER,
              {ui::S8(m_grid_power->GetCellValue(row, POWER_GRID_COL_NAME)), col,
               ui::S8(m_grid_power->GetCellValue(row, col)), ui::S8(e.GetString())});
}

void PowerPanelEx::ShowPrintout(const std::string& text) {
  m_text_out->ChangeValue(ui::U8(text));
  ui::ShowMessage(this, ui::Pick(MSG_PIRNT_OK, _language), wxOK | wxICON_INFORMATION, _language);
}

void PowerPanelEx::OnPrintGpioClick(wxCommandEvent&) {
  if (!_ds) return;
  m_text_out->ChangeValue(wxString());
  ShowPrintout(ppr::gpio_map_text(GridRows(), *_ds));
}

void PowerPanelEx::OnPrintIPClick(wxCommandEvent&) {
  if (!_ds) return;
  m_text_out->ChangeValue(wxString());
  ShowPrintout(ppr::ip_map_text(GridRows(), *_ds, _ip_gpios));
}
