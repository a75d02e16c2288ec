// Precompiled toolkit headers shared by every UI translation unit.
#pragma once
#include <wx/wx.h>
#include <wx/aui/aui.h>
#include <wx/grid.h>
#include <wx/treectrl.h>
#include <wx/listctrl.h>
#include <wx/srchctrl.h>
#include <wx/tglbtn.h>
#include <wx/stdpaths.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <fmt/format.h>
