#include "panel/package_panel_ex.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "panel/view_colours.h"
#include "ppr/model/text_util.h"
#include "ppr/store/file_util.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"

namespace {

const ui::Tr STR_BY_DOMAIN{"By Domain", "按电源域"};
const ui::Tr STR_TOOLTIP_BY_DOMAIN{"Colour routed balls by their IO power domain", "按IO电源域给已选功能的引脚着色"};
const ui::Tr STR_FIT{"Fit", "适应窗口"};
const ui::Tr STR_EXPORT_SVG{"Export SVG", "导出SVG"};
const ui::Tr STR_TITLE{"{} - {}", "{} - {}"};
const ui::Tr STR_LEGEND_FREE{"Free signal ball", "空闲信号引脚"};
const ui::Tr STR_LEGEND_ROUTED{"Routed", "已选功能"};
const ui::Tr STR_LEGEND_ROUTED_NO_DOMAIN{"Routed, no power domain", "已选功能, 无电源域"};
const ui::Tr STR_LEGEND_COLLISION{"Collision", "冲突"};
const ui::Tr STR_LEGEND_NONSIGNAL{"Non-signal, type {}", "非信号引脚, 类型 {}"};
const ui::Tr STR_LEGEND_DOMAIN{"Domain {}", "电源域 {}"};
const ui::Tr STR_TIP_FUNCTIONS{"Functions", "功能"};
const ui::Tr STR_TIP_ROUTES{"Routes", "已选功能"};
const ui::Tr STR_TIP_DOMAIN{"Domain", "电源域"};
const ui::Tr STR_TIP_TYPE{"Type", "类型"};
const ui::Tr STR_TIP_NONE{"none", "无"};
const ui::Tr DIALOG_SAVE_SVG_FILE{"Save into an SVG File", "保存到一个SVG文件"};
const ui::Tr MSG_EXPORT_SVG_DONE{"Exporting SVG OK", "导出SVG成功"};
const ui::Tr MSG_EXPORT_SVG_ERR{"Failed to export SVG", "导出SVG失败"};
const ui::Tr STR_TOP_VIEW{"top view", "顶视图"};
const ui::Tr STR_UNPLACED{"unplaced", "未放置"};

const wxColour kBackground(255, 255, 255);
const wxColour kOutline(64, 64, 64);
const wxColour kLabel(48, 48, 48);
// A ring around the balls that the pin view's filters show, and a wider one around the selected ball.
const wxColour kFilterRing(255, 170, 0);
const wxColour kSelectionRing(0, 0, 200);
constexpr double kFilterRingGap = 2.5;  // pixels between a ball's edge and the middle of its ring, at most
constexpr double kFilterRingWidth = 3;  // at most
// Text smaller than this many pixels is not drawn at all: labels thin out instead.
constexpr int kMinTextPx = 10;
constexpr double kSelectionRingGap = 6;
constexpr double kSelectionRingWidth = 3;
constexpr int kDragThreshold = 4;
constexpr double kMaxScale = 12;  // pixels per drawing unit: a ball about 200 pixels wide
constexpr int kMenuFirstId = wxID_HIGHEST + 100;

std::string Pick8(const ui::Tr& t, const std::string& language) { return ui::IsChinese(language) ? t.cn : t.eng; }

}  // namespace

PackagePanelEx::PackagePanelEx(wxWindow* parent, const std::string& language)
    : PackagePanel(parent), _language(language) {
  SetLanguage(language);
  m_btn_by_domain->Enable(false);
  m_btn_fit->Enable(false);
  m_btn_export->Enable(false);

  m_canvas->Bind(wxEVT_PAINT, &PackagePanelEx::OnPaint, this);
  m_canvas->Bind(wxEVT_SIZE, &PackagePanelEx::OnSize, this);
  m_canvas->Bind(wxEVT_LEFT_DOWN, &PackagePanelEx::OnLeftDown, this);
  m_canvas->Bind(wxEVT_LEFT_UP, &PackagePanelEx::OnLeftUp, this);
  m_canvas->Bind(wxEVT_LEFT_DCLICK, &PackagePanelEx::OnLeftDouble, this);
  m_canvas->Bind(wxEVT_RIGHT_UP, &PackagePanelEx::OnRightUp, this);
  m_canvas->Bind(wxEVT_MOTION, &PackagePanelEx::OnMotion, this);
  m_canvas->Bind(wxEVT_MOUSEWHEEL, &PackagePanelEx::OnWheel, this);
  m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, &PackagePanelEx::OnCaptureLost, this);
  m_btn_by_domain->Bind(wxEVT_TOGGLEBUTTON, &PackagePanelEx::OnByDomain, this);
  m_btn_fit->Bind(wxEVT_BUTTON, &PackagePanelEx::OnFit, this);
  m_btn_export->Bind(wxEVT_BUTTON, &PackagePanelEx::OnExport, this);
}

void PackagePanelEx::SetLanguage(const std::string& language) {
  _language = language;
  m_btn_by_domain->SetLabel(ui::Pick(STR_BY_DOMAIN, language));
  m_btn_by_domain->SetToolTip(ui::Pick(STR_TOOLTIP_BY_DOMAIN, language));
  m_btn_fit->SetLabel(ui::Pick(STR_FIT, language));
  m_btn_export->SetLabel(ui::Pick(STR_EXPORT_SVG, language));
  UpdateTitle();
  BuildLegend();
  RefreshTip();
  Layout();
}

void PackagePanelEx::SetDataSource(Source source) {
  _source = std::move(source);
  _model.reset();
  _selected.clear();
  _tip_ball.reset();
  m_canvas->UnsetToolTip();
  if (_source.chip && _source.pins)
    _model =
        std::make_unique<ppr::PackageModel>(*_source.chip, *_source.pins, _source.pins->signals(), _source.power.get());
  else
    _source = Source{};
  m_btn_by_domain->Enable(HasData());
  m_btn_fit->Enable(HasData());
  m_btn_export->Enable(HasData());
  UpdateTitle();
  BuildLegend();
  Layout();
  FitView();
}

void PackagePanelEx::SetDataSource() { SetDataSource(Source{}); }

void PackagePanelEx::UpdateTitle() {
  wxString title;
  if (HasData())
    title = ui::U8(fmt::format(fmt::runtime(Pick8(STR_TITLE, _language)), ppr::shown_name(_source.project),
                               ppr::shown_name(_source.chip_name)));
  // The name as it is: an ampersand in it is text, not a mnemonic marker.
  m_text_title->SetLabelText(title);
}

void PackagePanelEx::BuildLegend() {
  m_panel_legend->Freeze();
  m_sizer_legend->Clear(true);
  if (HasData()) {
    ppr::LegendLabels labels;
    labels.free = Pick8(STR_LEGEND_FREE, _language);
    labels.routed = Pick8(STR_LEGEND_ROUTED, _language);
    labels.routed_no_domain = Pick8(STR_LEGEND_ROUTED_NO_DOMAIN, _language);
    labels.collision = Pick8(STR_LEGEND_COLLISION, _language);
    labels.nonsignal = Pick8(STR_LEGEND_NONSIGNAL, _language);
    labels.domain = Pick8(STR_LEGEND_DOMAIN, _language);
    for (const ppr::LegendEntry& entry : ppr::package_legend(*_model, _by_domain, labels)) {
      wxBitmap swatch(12, 12);
      {
        wxMemoryDC dc(swatch);
        dc.SetPen(wxPen(kOutline));
        dc.SetBrush(wxBrush(ui::ToColour(entry.colour)));
        dc.DrawRectangle(0, 0, 12, 12);
      }
      // Swatch and text in one box, so that a wrapped line never parts a colour from its name.
      auto* item = new wxBoxSizer(wxHORIZONTAL);
      item->Add(new wxStaticBitmap(m_panel_legend, wxID_ANY, swatch), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 3);
      item->Add(new wxStaticText(m_panel_legend, wxID_ANY, ui::U8(entry.text)), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
      m_sizer_legend->Add(item, 0, wxALIGN_CENTER_VERTICAL);
    }
  }
  m_panel_legend->Thaw();
  m_panel_legend->Layout();
}

// ---- geometry -------------------------------------------------------------------------------------

wxPoint2DDouble PackagePanelEx::ToPx(ppr::UnitPoint u) const {
  return {_offset.m_x + u.x * _scale, _offset.m_y + u.y * _scale};
}

double PackagePanelEx::BallRadiusPx() const { return _model ? ppr::ball_radius(_model->layout()) * _scale : 0; }

wxRect PackagePanelEx::BallRect(std::size_t i) const {
  const ppr::PlacedPin& p = _model->pin(i);
  const wxPoint2DDouble c = ToPx(ppr::cell_centre(_model->layout(), p.row, p.col));
  const double reach = BallRadiusPx() + kSelectionRingGap + kSelectionRingWidth + 2;
  const int x0 = static_cast<int>(std::floor(c.m_x - reach)), y0 = static_cast<int>(std::floor(c.m_y - reach));
  const int x1 = static_cast<int>(std::ceil(c.m_x + reach)), y1 = static_cast<int>(std::ceil(c.m_y + reach));
  return wxRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

std::optional<wxPoint> PackagePanelEx::BallPoint(const std::string& pin) const {
  if (!_model) return std::nullopt;
  const auto i = _model->layout().find(pin);
  if (!i) return std::nullopt;
  const ppr::PlacedPin& p = _model->pin(*i);
  const wxPoint2DDouble c = ToPx(ppr::cell_centre(_model->layout(), p.row, p.col));
  return wxPoint(static_cast<int>(std::lround(c.m_x)), static_cast<int>(std::lround(c.m_y)));
}

std::optional<std::size_t> PackagePanelEx::BallAt(const wxPoint& at) const {
  if (!_model || _scale <= 0) return std::nullopt;
  // A ball under a label band is hidden: a click there is no click on it.
  if (_row_band.Contains(at) || _col_band.Contains(at)) return std::nullopt;
  const ppr::PackageLayout& l = _model->layout();
  const double ux = (at.x - _offset.m_x) / _scale, uy = (at.y - _offset.m_y) / _scale;
  const int pitch = ppr::cell_pitch(l);
  const int col = static_cast<int>(std::floor((ux - ppr::kLabelMargin) / pitch));
  const int row = static_cast<int>(std::floor((uy - ppr::kLabelMargin) / pitch));
  const auto i = l.at(row, col);
  if (!i) return std::nullopt;
  const ppr::UnitPoint c = ppr::cell_centre(l, row, col);
  const double dx = ux - c.x, dy = uy - c.y, r = ppr::ball_radius(l) + 0.5;
  if (dx * dx + dy * dy > r * r) return std::nullopt;
  return i;
}

std::string PackagePanelEx::PinAt(const wxPoint& p) const {
  const auto i = BallAt(p);
  return i ? _model->pin(*i).pin : std::string();
}

void PackagePanelEx::FitView() {
  _user_view = false;
  const wxSize size = m_canvas->GetClientSize();
  if (_model && size.x > 0 && size.y > 0) {
    const ppr::PackageLayout& l = _model->layout();
    const ppr::UnitPoint extent = ppr::package_extent(l);
    _scale = std::min(static_cast<double>(size.x) / extent.x, static_cast<double>(size.y) / extent.y);
    if (l.shape == ppr::PackageShape::BallGrid) {
      // The margins hold the label bands in full: a big chip gets the pixels for its labels that its
      // margin of drawing units is too narrow for at this size.
      const wxSize band = LabelBand(kMinTextPx);
      const double cells_x = extent.x - 2.0 * ppr::kLabelMargin, cells_y = extent.y - 2.0 * ppr::kLabelMargin;
      _scale = std::min({_scale, (size.x - 2.0 * band.x) / cells_x, (size.y - 2.0 * band.y) / cells_y});
    }
    if (_scale <= 0) _scale = 1;
    _offset = {(size.x - extent.x * _scale) / 2, (size.y - extent.y * _scale) / 2};
  }
  m_canvas->Refresh();
}

void PackagePanelEx::ZoomAt(const wxPoint& at, double factor) {
  if (!_model) return;
  const wxSize size = m_canvas->GetClientSize();
  const ppr::UnitPoint extent = ppr::package_extent(_model->layout());
  const double fit = std::min(static_cast<double>(size.x) / extent.x, static_cast<double>(size.y) / extent.y);
  const double scale = std::clamp(_scale * factor, std::max(fit / 4, 0.01), std::max(kMaxScale, fit));
  // The unit point under the pointer stays under it.
  const double ux = (at.x - _offset.m_x) / _scale, uy = (at.y - _offset.m_y) / _scale;
  _scale = scale;
  _offset = {at.x - ux * _scale, at.y - uy * _scale};
  _user_view = true;
  m_canvas->Refresh();
}

// ---- painting -------------------------------------------------------------------------------------

void PackagePanelEx::OnPaint(wxPaintEvent&) {
  // Composed in this process's memory and sent to the X server as one picture: drawn straight into the
  // window, every ball would be a request that the server composes on its own.
  wxBufferedPaintDC dc(m_canvas);
  _last_paint_box = m_canvas->GetUpdateRegion().GetBox();
  dc.SetBackground(wxBrush(kBackground));
  dc.Clear();
  if (!_model) return;
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) DrawBalls(*gc, _last_paint_box);
  }  // the context hands its drawing to the DC when it goes
  DrawLabels(dc, _last_paint_box);
}

PackagePanelEx::Ring PackagePanelEx::FilterRing() const {
  const double r = BallRadiusPx();
  const double half = _model ? ppr::cell_pitch(_model->layout()) * _scale / 2 : r;
  // The ring ends half a pixel short of the middle between two balls, so ringed neighbours never touch;
  // on small balls it is thinner and hugs the ball's edge.
  const double width = std::clamp((half - r) * 0.6, 1.0, kFilterRingWidth);
  const double radius = std::max(std::min(r + kFilterRingGap, half - width / 2 - 0.5), r * 0.7);
  return {radius, width};
}

const wxGraphicsBitmap& PackagePanelEx::BallSprite(wxGraphicsContext& gc, ppr::Rgb colour, bool ring) const {
  const double r = BallRadiusPx();
  if (r != _sprite_radius) {
    _sprites.clear();
    _sprite_radius = r;
  }
  for (const Sprite& s : _sprites)
    if (s.colour == colour && s.ring == ring) return s.bitmap;
  // Transparent around the ball, so that a sprite's corners never cover a neighbour's ring.
  const int side = SpriteSide();
  wxImage image(side, side);
  image.InitAlpha();
  std::fill_n(image.GetAlpha(), static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
  {
    std::unique_ptr<wxGraphicsContext> ig(wxGraphicsContext::Create(image));
    const double c = side / 2.0;
    ig->SetPen(wxPen(kOutline, 1));
    ig->SetBrush(wxBrush(ui::ToColour(colour)));
    ig->DrawEllipse(c - r, c - r, 2 * r, 2 * r);
    if (ring) {
      const Ring fr = FilterRing();
      ig->SetPen(ig->CreatePen(wxGraphicsPenInfo(kFilterRing).Width(fr.width)));
      ig->SetBrush(*wxTRANSPARENT_BRUSH);
      ig->DrawEllipse(c - fr.radius, c - fr.radius, 2 * fr.radius, 2 * fr.radius);
    }
  }  // the context writes the image back when it goes
  _sprites.push_back({colour, ring, gc.CreateBitmapFromImage(image)});
  return _sprites.back().bitmap;
}

int PackagePanelEx::SpriteSide() const {
  const Ring fr = FilterRing();
  return 2 * static_cast<int>(std::ceil(std::max(BallRadiusPx(), fr.radius + fr.width / 2) + 1));
}

void PackagePanelEx::DrawBalls(wxGraphicsContext& gc, const wxRect& box) const {
  const ppr::PackageLayout& l = _model->layout();
  const ppr::PinPanelDS& pins = *_source.pins;
  const double r = BallRadiusPx();
  const bool filtering = pins.filtering();

  // Each look of a ball (fill colour, with or without the filter ring) is drawn once per zoom and then
  // copied to every ball that has it: copying pixels costs a fraction of filling and stroking 1500
  // circles, so the balls can be antialiased as well.
  const int side = SpriteSide();
  std::optional<wxPoint2DDouble> selected;
  for (std::size_t i = 0; i < _model->size(); ++i) {
    const ppr::PlacedPin& p = _model->pin(i);
    if (!box.Intersects(BallRect(i))) continue;
    const wxPoint2DDouble c = ToPx(ppr::cell_centre(l, p.row, p.col));
    const ppr::BallState state = _model->state(i, pins);
    const ppr::Rgb colour = ppr::ball_colour(*_model, i, state, _by_domain);
    const bool ring = filtering && state != ppr::BallState::NonSignal && pins.shows(p.pin);
    // Whole pixels: a fractional position would make cairo resample the sprite.
    const double x = std::round(c.m_x - side / 2.0), y = std::round(c.m_y - side / 2.0);
    gc.DrawBitmap(BallSprite(gc, colour, ring), x, y, side, side);
    if (p.pin == _selected) selected = wxPoint2DDouble(x + side / 2.0, y + side / 2.0);
  }
  const ppr::UnitRect outline = ppr::package_outline(l);
  if (outline.width > 0) {
    // The package's edge, and a triangle in the corner of ball A1 (pin 1), as the package is marked;
    // over the balls, whose pictures are square.
    const wxPoint2DDouble o = ToPx({outline.x, outline.y});
    gc.SetPen(wxPen(kOutline, 1));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawRectangle(o.m_x, o.m_y, outline.width * _scale, outline.height * _scale);
    const double leg = std::max(ppr::cell_pitch(l) * 0.3 * _scale, 5.0);
    wxGraphicsPath mark = gc.CreatePath();
    mark.MoveToPoint(o.m_x, o.m_y);
    mark.AddLineToPoint(o.m_x + leg, o.m_y);
    mark.AddLineToPoint(o.m_x, o.m_y + leg);
    mark.CloseSubpath();
    gc.SetBrush(wxBrush(kOutline));
    gc.FillPath(mark);
  }

  if (selected) {
    gc.SetPen(wxPen(kSelectionRing, static_cast<int>(kSelectionRingWidth)));
    wxGraphicsPath ring = gc.CreatePath();
    ring.AddCircle(selected->m_x, selected->m_y, r + kSelectionRingGap);
    gc.StrokePath(ring);
  }
}

// The first label and every step-th after it, with step the smallest of 1, 2, 5, 10, 20, 50, ... that
// leaves `need` pixels for each label at `pitch` pixels a cell.
static int LabelStep(double pitch, double need) {
  for (int step = 1;; step *= 10)
    for (int k : {1, 2, 5})
      if (pitch * step * k >= need || step > 100000) return step * k;
}

wxSize PackagePanelEx::LabelBand(double font_px) const {
  const ppr::PackageLayout& l = _model->layout();
  wxClientDC dc(m_canvas);
  wxFont font = GetFont();
  font.SetPixelSize(wxSize(0, static_cast<int>(std::lround(font_px))));
  dc.SetFont(font);
  int row_w = 0, text_h = 0;
  for (const std::string& t : l.row_labels) {
    const wxSize e = dc.GetTextExtent(ui::U8(t));
    row_w = std::max(row_w, e.x);
    text_h = std::max(text_h, e.y);
  }
  return {row_w + 8, text_h + 4};
}

// Labels go through the DC's own text drawing: the graphics context's text came out blank on Windows.
void PackagePanelEx::DrawLabels(wxDC& dc, const wxRect& box) const {
  const ppr::PackageLayout& l = _model->layout();
  const double r = BallRadiusPx();
  const wxSize client = m_canvas->GetClientSize();
  const double pitch_px = ppr::cell_pitch(l) * _scale;
  wxFont font = GetFont();
  dc.SetTextForeground(kLabel);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const auto draw = [&dc](const wxString& text, double x, double y) {
    dc.DrawText(text, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  };
  const auto pixel_font = [&](double px) {
    font.SetPixelSize(wxSize(0, static_cast<int>(std::lround(px))));
    dc.SetFont(font);
  };
  _row_band = _col_band = wxRect();

  if (l.shape == ppr::PackageShape::BallGrid && l.rows > 0 && l.cols > 0) {
    pixel_font(std::clamp(pitch_px * 0.5, static_cast<double>(kMinTextPx), 16.0));
    int row_w = 0, col_w = 0, text_h = 0;
    for (const std::string& t : l.row_labels) {
      const wxSize e = dc.GetTextExtent(ui::U8(t));
      row_w = std::max(row_w, e.x);
      text_h = std::max(text_h, e.y);
    }
    for (const std::string& t : l.col_labels) col_w = std::max(col_w, dc.GetTextExtent(ui::U8(t)).x);
    const int row_step = LabelStep(pitch_px, text_h + 1);
    const int col_step = LabelStep(pitch_px, col_w + 6);
    // Each band sits in the package's margin while that is on screen and stays at the edge of the view
    // when the package is panned or zoomed past it, covering the balls that go under it.
    const int band_w = row_w + 8, band_h = text_h + 4;
    const double margin_px = ppr::kLabelMargin * _scale;
    const auto band_at = [](double natural, int size, int room) {
      return std::clamp(natural, 0.0, std::max(0.0, static_cast<double>(room - size)));
    };
    // Centred in the margin when it is wide enough, else right against the cells.
    const double row_natural = _offset.m_x + margin_px - band_w - std::max(0.0, (margin_px - band_w) / 2);
    const double col_natural = _offset.m_y + margin_px - band_h - std::max(0.0, (margin_px - band_h) / 2);
    const double row_x = band_at(row_natural, band_w, client.x);
    const double col_y = band_at(col_natural, band_h, client.y);
    const bool row_stuck = row_x != row_natural;
    const bool col_stuck = col_y != col_natural;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBackground));
    if (row_stuck) {
      _row_band = wxRect(static_cast<int>(std::floor(row_x)), 0, band_w + 1, client.y);
      dc.DrawRectangle(_row_band);
    }
    for (int row = 0; row < l.rows; row += row_step) {
      const wxPoint2DDouble c = ToPx(ppr::cell_centre(l, row, 0));
      const wxString text = ui::U8(l.row_labels[static_cast<std::size_t>(row)]);
      const wxSize e = dc.GetTextExtent(text);
      const wxRect at(static_cast<int>(row_x + (band_w - e.x) / 2.0), static_cast<int>(c.m_y - e.y / 2.0), e.x + 1,
                      e.y + 1);
      if (box.Intersects(at)) draw(text, at.x, at.y);
    }
    if (col_stuck) {
      _col_band = wxRect(0, static_cast<int>(std::floor(col_y)), client.x, band_h + 1);
      dc.DrawRectangle(_col_band);
    }
    for (int col = 0; col < l.cols; col += col_step) {
      const wxPoint2DDouble c = ToPx(ppr::cell_centre(l, 0, col));
      const wxString text = ui::U8(l.col_labels[static_cast<std::size_t>(col)]);
      const wxSize e = dc.GetTextExtent(text);
      const wxRect at(static_cast<int>(c.m_x - e.x / 2.0), static_cast<int>(col_y + 2), e.x + 1, e.y + 1);
      if (at.x < _row_band.GetRight() + 1 && _row_band.width > 0) continue;  // under the row band's corner
      if (box.Intersects(at)) draw(text, at.x, at.y);
    }
  } else if (l.shape != ppr::PackageShape::BallGrid && pitch_px >= 28) {
    pixel_font(std::clamp(pitch_px * 0.22, static_cast<double>(kMinTextPx), 14.0));
    for (std::size_t i = 0; i < _model->size(); ++i) {
      if (!box.Intersects(BallRect(i))) continue;
      const ppr::PlacedPin& p = _model->pin(i);
      const wxPoint2DDouble c = ToPx(ppr::cell_centre(l, p.row, p.col));
      const wxString text = ui::U8(p.pin);
      const wxSize e = dc.GetTextExtent(text);
      if (e.x > pitch_px - 2) continue;  // would run into the neighbours' names
      draw(text, c.m_x - e.x / 2.0, c.m_y + r + 1);
    }
  }

  pixel_font(std::clamp(pitch_px * 0.45, static_cast<double>(kMinTextPx), 14.0));
  if (!l.unplaced.empty()) {
    const wxPoint2DDouble at = ToPx(ppr::tray_label_at(l));
    const wxString text = ui::Pick(STR_UNPLACED, _language);
    const wxSize e = dc.GetTextExtent(text);
    draw(text, at.m_x, at.m_y - e.y / 2.0);
  }
  // Which side of the chip the picture shows, in the corner of the view.
  if (ppr::package_outline(l).width > 0) {
    pixel_font(12);
    const wxString text = ui::Pick(STR_TOP_VIEW, _language);
    const wxSize e = dc.GetTextExtent(text);
    draw(text, client.x - e.x - 6, client.y - e.y - 4);
  }
}

void PackagePanelEx::OnSize(wxSizeEvent& e) {
  e.Skip();
  if (!_user_view) FitView();
}

void PackagePanelEx::RefreshBall(std::size_t i) { m_canvas->RefreshRect(BallRect(i), false); }

// ---- commands from the main window ----------------------------------------------------------------

void PackagePanelEx::AddRoute(const std::string& pin, const std::string&) {
  if (!_model) return;
  if (const auto i = _model->layout().find(pin)) {
    RefreshBall(*i);
    // The pointer may rest on this very ball: its tooltip names the routes.
    if (_tip_ball == *i) RefreshTip();
  }
}

void PackagePanelEx::DelRoute(const std::string& pin, const std::string& function) { AddRoute(pin, function); }

void PackagePanelEx::Select(const std::string& pin) {
  if (!_model || pin == _selected) return;
  if (const auto old = _model->layout().find(_selected)) RefreshBall(*old);
  _selected.clear();
  if (const auto i = _model->layout().find(pin)) {
    _selected = pin;
    RefreshBall(*i);
  }
}

void PackagePanelEx::JumpPin(const std::string& pin) {
  if (!_model) return;
  Select(pin);
  const auto at = BallPoint(pin);
  if (!at) return;
  // Bring the ball into view, keeping the zoom.
  const wxRect view(wxPoint(0, 0), m_canvas->GetClientSize());
  if (!view.Contains(*at)) {
    _offset.m_x += view.width / 2.0 - at->x;
    _offset.m_y += view.height / 2.0 - at->y;
    _user_view = true;
    m_canvas->Refresh();
  }
}

void PackagePanelEx::JumpRoute(const std::string& route) {
  if (!_model) return;
  const ppr::SignalDS* signals = _source.pins->signals();
  const ppr::SignalRow* row = signals ? signals->find(route) : nullptr;
  JumpPin(row ? std::string(row->pin) : std::string());
}

void PackagePanelEx::ChangePower() { RefreshTip(); }

void PackagePanelEx::MirrorFilter() { m_canvas->Refresh(); }

// ---- the mouse ------------------------------------------------------------------------------------

void PackagePanelEx::OnLeftDown(wxMouseEvent& e) {
  m_canvas->SetFocus();
  _pressed = true;
  _dragging = false;
  _press_at = e.GetPosition();
  _press_offset = _offset;
  if (!m_canvas->HasCapture()) m_canvas->CaptureMouse();
}

void PackagePanelEx::OnLeftUp(wxMouseEvent& e) {
  if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
  const bool click = _pressed && !_dragging;
  _pressed = _dragging = false;
  if (!click || !_model) return;
  const auto i = BallAt(e.GetPosition());
  if (!i) return;
  const std::string& pin = _model->pin(*i).pin;
  Select(pin);
  if (!_model->facts(*i).listed) return;
  PostUserCmd(this, CMD_JUMP_INTO_PIN, SRC_NONE, {pin});
  const std::vector<std::string> routes = _source.pins->get_route(pin);
  if (!routes.empty()) PostUserCmd(this, CMD_JUMP_INTO_ROUTE, SRC_NONE, {routes.front()});
}

void PackagePanelEx::OnLeftDouble(wxMouseEvent& e) {
  if (_model && !BallAt(e.GetPosition())) FitView();
}

void PackagePanelEx::OnCaptureLost(wxMouseCaptureLostEvent&) { _pressed = _dragging = false; }

void PackagePanelEx::OnMotion(wxMouseEvent& e) {
  if (_pressed && e.LeftIsDown()) {
    const wxPoint d = e.GetPosition() - _press_at;
    if (!_dragging && std::abs(d.x) + std::abs(d.y) >= kDragThreshold) _dragging = true;
    if (_dragging) {
      _offset = {_press_offset.m_x + d.x, _press_offset.m_y + d.y};
      _user_view = true;
      m_canvas->Refresh();
    }
    return;
  }
  const auto i = BallAt(e.GetPosition());
  if (i == _tip_ball) return;
  _tip_ball = i;
  if (i)
    RefreshTip();
  else
    m_canvas->UnsetToolTip();
}

// The toolkit shows the text a window has when the pointer comes to rest; the view sets it only when the
// pointer moves onto another ball, so a change of the ball under a resting pointer is written here.
void PackagePanelEx::RefreshTip() {
  if (!_model || !_tip_ball || *_tip_ball >= _model->size()) return;
  m_canvas->SetToolTip(ui::U8(TipText(*_tip_ball)));
}

std::string PackagePanelEx::TipText(std::size_t i) const {
  ppr::BallTipLabels labels;
  labels.functions = Pick8(STR_TIP_FUNCTIONS, _language);
  labels.routes = Pick8(STR_TIP_ROUTES, _language);
  labels.domain = Pick8(STR_TIP_DOMAIN, _language);
  labels.type = Pick8(STR_TIP_TYPE, _language);
  labels.none = Pick8(STR_TIP_NONE, _language);
  const std::string& domain = _model->facts(i).domain;
  const std::string voltage = _source.voltage && !domain.empty() ? _source.voltage(domain) : std::string();
  return ppr::ball_tooltip(*_model, i, *_source.pins, voltage, labels);
}

void PackagePanelEx::OnWheel(wxMouseEvent& e) {
  if (e.GetWheelRotation() == 0 || e.GetWheelDelta() == 0) return;
  ZoomAt(e.GetPosition(), std::pow(1.25, static_cast<double>(e.GetWheelRotation()) / e.GetWheelDelta()));
}

// A menu of the pin's functions, the routed ones checked; choosing one routes or unroutes it exactly as a
// right click on its cell in the pin view does.
void PackagePanelEx::OnRightUp(wxMouseEvent& e) {
  if (!_model) return;
  const auto i = BallAt(e.GetPosition());
  if (!i || !_model->facts(*i).listed) return;
  const std::string pin = _model->pin(*i).pin;
  const std::vector<std::string> functions = _model->functions(*i);
  const std::vector<std::string> routes = _source.pins->get_route(pin);
  wxMenu menu;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    wxMenuItem* item = menu.AppendCheckItem(kMenuFirstId + static_cast<int>(k), ui::U8(functions[k]));
    item->Check(std::find(routes.begin(), routes.end(), functions[k]) != routes.end());
  }
  menu.Bind(wxEVT_MENU, [this, pin, functions](wxCommandEvent& ev) {
    const int k = ev.GetId() - kMenuFirstId;
    if (k < 0 || k >= static_cast<int>(functions.size()) || !_source.pins) return;
    const std::string& function = functions[static_cast<std::size_t>(k)];
    const std::vector<std::string> now = _source.pins->get_route(pin);
    const bool routed = std::find(now.begin(), now.end(), function) != now.end();
    const ppr::RegFieldValue mux = _source.pins->get_fun_reg_field_value(function).value_or(ppr::RegFieldValue{});
    PostUserCmd(this, routed ? CMD_DEL_ROUTE : CMD_ADD_ROUTE, SRC_PIN,
                ppr::route_params(pin, function, _source.pins->get_fun_ip(function).value_or(std::string()), mux.reg,
                                  mux.field, mux.value));
  });
  _popup_pin = pin;
  Select(pin);
  m_canvas->PopupMenu(&menu, e.GetPosition());
}

// ---- buttons --------------------------------------------------------------------------------------

void PackagePanelEx::OnByDomain(wxCommandEvent& e) {
  _by_domain = e.IsChecked();
  BuildLegend();
  Layout();
  m_canvas->Refresh();
}

void PackagePanelEx::OnFit(wxCommandEvent&) { FitView(); }

void PackagePanelEx::ExportSvg(const std::filesystem::path& path) const {
  if (!_model) return;
  ppr::PackageSvgOptions options;
  options.project = _source.project;
  options.chip = _source.chip_name;
  options.by_domain = _by_domain;
  ppr::write_file_atomic(path, ppr::package_svg(*_model, *_source.pins, _source.voltage, options), ppr::LineEnd::LF);
}

void PackagePanelEx::OnExport(wxCommandEvent&) {
  if (!_model) return;
  // Beside the project's file, under a name made from the project's that every platform accepts.
  const std::filesystem::path folder = _source.folder ? _source.folder() : std::filesystem::path();
  wxFileDialog dlg(this, ui::Pick(DIALOG_SAVE_SVG_FILE, _language),
                   folder.empty() ? wxString() : ui::U8(ppr::shown_path(folder)),
                   ui::U8(ppr::safe_file_name(_source.project + "-package.svg")), wxASCII_STR("*.svg"),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return;
  std::filesystem::path path = std::filesystem::path(dlg.GetPath().utf8_string());
  if (!path.has_extension()) path += ".svg";
  try {
    ExportSvg(path);
  } catch (const std::exception& ex) {
    ui::ShowMessage(this, ui::Pick(MSG_EXPORT_SVG_ERR, _language) + wxS("\n") + ui::U8(ex.what()), wxOK | wxICON_ERROR,
                    _language);
    return;
  }
  ui::ShowMessage(this, ui::Pick(MSG_EXPORT_SVG_DONE, _language), wxOK | wxICON_INFORMATION, _language);
}
