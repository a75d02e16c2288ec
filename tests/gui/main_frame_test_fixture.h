// A main window started on a program directory of the test's own (config.json, data/, icon/).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_frame.h"
#include "gui_test_util.h"

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns the temporary program directory and the window; the window is destroyed without closing it
// (so config.json is left alone) unless the test closed it itself.
class MainFrameFixture : public ::testing::Test {
 protected:
  void TearDown() override { DestroyFrame(); }

  std::filesystem::path Dir() const { return dir_.path(); }

  void WriteConfig(const std::string& json) { WriteText(Dir() / "config.json", json); }

  // Copies the shipped icons into the program directory.
  void CopyIcons() {
    std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon", Dir() / "icon",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // Starts the window with the shipped icons (unless the test prepared icon/ itself) and, when the test
  // wrote none, a config.json for `language`.
  MainFrame* Start(const std::string& language = "eng") {
    if (!std::filesystem::exists(Dir() / "icon")) CopyIcons();
    if (!std::filesystem::exists(Dir() / "config.json")) {
      WriteConfig("{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"" + language + "\"\n}");
    }
    frame_ = new MainFrame(nullptr, Dir());
    frame_->Show();
    FlushEvents();
    return frame_;
  }

  // Runs the update-UI handlers of menus and tools, as the toolkit does when idle.
  void UpdateUI() {
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    FlushEvents();
  }

  // Closes the window the way the title-bar button does; the window is gone afterwards.
  void CloseFrame() {
    frame_->Close(true);
    frame_ = nullptr;
    FlushEvents();
  }

  void DestroyFrame() {
    if (!frame_) return;
    frame_->Destroy();
    frame_ = nullptr;
    FlushEvents();
  }

  TempDir dir_;
  MainFrame* frame_ = nullptr;
};
