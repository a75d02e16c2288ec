// The package view: every pin of the chip as a ball where it sits on the package, coloured free, routed
// (green), collision (red) or by its non-signal type, or routed balls by their IO power domain. The
// balls that the pin view's filters and search text show are ringed. A left click selects a ball and
// posts the jumps to the pin and its route; a right click offers the pin's functions to route or unroute;
// the wheel zooms around the pointer, a drag pans, a double click on empty space fits the package in.
// The view changes no data: route changes are posted to the main window like the pin view's.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/graphics.h>

#include "form/package_panel_form.h"
#include "ppr/layout/package_layout.h"
#include "ppr/export/package_svg.h"

namespace ppr {
class PinPanelDS;
class PowerDS;
}  // namespace ppr

class PackagePanelEx : public PackagePanel {
 public:
  // What the view draws from while a project is open. The chip description and the pin table (the pin
  // view's: its routes, filters and search text) belong to the caller and must outlive the data source.
  struct Source {
    const ppr::Json* chip = nullptr;
    const ppr::PinPanelDS* pins = nullptr;
    std::shared_ptr<const ppr::PowerDS> power;  // may be null: no domains
    ppr::VoltageOf voltage;                     // a domain's voltage as set now; may be empty
    std::string project;
    std::string chip_name;
    // The folder of the project's file, where an export starts; empty while the project has no file.
    // Asked at each export, so a project saved for the first time since it opened is found there.
    std::function<std::filesystem::path()> folder = {};
  };

  PackagePanelEx(wxWindow* parent, const std::string& language);

  // Builds the package of an open project and fits it into the view; without a source (or without a
  // pin table in it) the view is empty and its buttons disabled.
  void SetDataSource(Source source);
  void SetDataSource();
  bool HasData() const { return _model != nullptr; }

  // Repaint the one ball of the pin after the pin table gained or lost a route.
  void AddRoute(const std::string& pin, const std::string& function);
  void DelRoute(const std::string& pin, const std::string& function);
  // Select the pin's ball (the route's pin for JumpRoute) and bring it into view; unknown names clear
  // the selection.
  void JumpPin(const std::string& pin);
  void JumpRoute(const std::string& route);
  // A domain's voltage changed: the tooltip of the ball under the pointer names it.
  void ChangePower();
  // Repaint after the pin view's filters or search text changed.
  void MirrorFilter();
  void SetLanguage(const std::string& language);
  // Scales and centres the whole package in the drawing area.
  void FitView();
  // Writes the picture as SVG. Throws ppr::FileError.
  void ExportSvg(const std::filesystem::path& path) const;

  // What is on screen, in the drawing area's client coordinates.
  const std::string& Selected() const { return _selected; }
  std::optional<wxPoint> BallPoint(const std::string& pin) const;
  double BallRadiusPx() const;
  double Scale() const { return _scale; }
  // The pin under a point of the drawing area, or empty.
  std::string PinAt(const wxPoint& p) const;
  // The bounding box of the region that the last paint redrew.
  const wxRect& LastPaintBox() const { return _last_paint_box; }
  // The pin whose menu the last right click opened, or empty.
  const std::string& PopupPin() const { return _popup_pin; }
  // The drawing area (for tests: where the balls are painted and the tooltip lives).
  wxWindow* Canvas() const { return m_canvas; }

 private:
  void OnPaint(wxPaintEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnLeftDown(wxMouseEvent& e);
  void OnLeftUp(wxMouseEvent& e);
  void OnLeftDouble(wxMouseEvent& e);
  void OnRightUp(wxMouseEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnWheel(wxMouseEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnByDomain(wxCommandEvent& e);
  void OnFit(wxCommandEvent& e);
  void OnExport(wxCommandEvent& e);

  void DrawBalls(wxGraphicsContext& gc, const wxRect& box) const;
  void DrawLabels(wxDC& dc, const wxRect& box) const;
  // The width of the row label band and the height of the column label band of a ball grid, in pixels,
  // for a font of the size.
  wxSize LabelBand(double font_px) const;
  // The picture of a ball of the colour, ringed or not, at the current zoom, made on first use.
  const wxGraphicsBitmap& BallSprite(wxGraphicsContext& gc, ppr::Rgb colour, bool ring) const;
  // The width and height of a ball's picture, ring included, in pixels.
  int SpriteSide() const;
  // The filter ring at the current zoom, in pixels: the radius of its middle and its width. It stays
  // within half the pitch of the balls.
  struct Ring {
    double radius = 0;
    double width = 0;
  };
  Ring FilterRing() const;
  void BuildLegend();
  void UpdateTitle();
  void RefreshBall(std::size_t i);
  void Select(const std::string& pin);
  void ZoomAt(const wxPoint& at, double factor);
  std::optional<std::size_t> BallAt(const wxPoint& p) const;
  wxPoint2DDouble ToPx(ppr::UnitPoint u) const;
  wxRect BallRect(std::size_t i) const;
  std::string TipText(std::size_t i) const;
  // Rewrites the tooltip of the ball under the pointer from what the ball holds now.
  void RefreshTip();

  std::string _language;
  Source _source;
  std::unique_ptr<ppr::PackageModel> _model;
  bool _by_domain = false;
  std::string _selected;
  std::string _popup_pin;

  // Pixels per drawing unit and the pixel position of the unit origin.
  double _scale = 1.0;
  wxPoint2DDouble _offset{0, 0};
  bool _user_view = false;  // zoomed or panned by hand: a resize keeps the view instead of fitting again

  // A press becomes a drag once the pointer moved a few pixels; a release without one is a click.
  bool _pressed = false;
  bool _dragging = false;
  wxPoint _press_at;
  wxPoint2DDouble _press_offset;

  // Ball pictures for the radius they were drawn at; a zoom makes them again.
  struct Sprite {
    ppr::Rgb colour;
    bool ring;
    wxGraphicsBitmap bitmap;
  };
  mutable std::vector<Sprite> _sprites;
  mutable double _sprite_radius = -1;

  std::optional<std::size_t> _tip_ball;
  wxRect _last_paint_box;
  // The row and column label bands where the last paint pinned them to the view's edge over the balls;
  // empty while they sit in the package's own margin.
  mutable wxRect _row_band;
  mutable wxRect _col_band;
};
