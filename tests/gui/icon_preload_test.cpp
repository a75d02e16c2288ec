// Icons decoded ahead on a worker thread: what the loads take from a preload is what they decode on the
// spot, each file is taken once, and a file the preload could not read or decode is handled as before.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui_test_util.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShippedIcons = fs::path(MUXSMITH_SOURCE_DIR) / "icon";

// The pixels of a bitmap, alpha included, as one string of bytes.
std::string Pixels(const wxBitmap& bmp) {
  const wxImage img = bmp.ConvertToImage();
  std::string out(reinterpret_cast<const char*>(img.GetData()),
                  static_cast<std::size_t>(img.GetWidth()) * static_cast<std::size_t>(img.GetHeight()) * 3);
  if (img.HasAlpha())
    out.append(reinterpret_cast<const char*>(img.GetAlpha()),
               static_cast<std::size_t>(img.GetWidth()) * static_cast<std::size_t>(img.GetHeight()));
  return out;
}

// Every icon of a bundle: its size and pixels.
std::vector<std::pair<wxSize, std::string>> Icons(const wxIconBundle& bundle) {
  std::vector<std::pair<wxSize, std::string>> out;
  for (std::size_t i = 0; i < bundle.GetIconCount(); ++i) {
    const wxIcon icon = bundle.GetIconByIndex(i);
    wxBitmap bmp;
    bmp.CopyFromIcon(icon);
    out.emplace_back(icon.GetSize(), Pixels(bmp));
  }
  return out;
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class IconPreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(kShippedIcons, Dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::path Dir() const { return fs::path(dir_.path()); }
  TempDir dir_;
};

// Taken from a preload or decoded on the spot, an icon shows the same pixels: at the size the file holds,
// scaled to another size, and every size of the window icon.
TEST_F(IconPreloadTest, APreloadedIconIsTheIconDecodedOnTheSpot) {
  struct Case {
    const char* name;
    int size;
  };
  const Case cases[] = {{"new_project.png", 32}, {"clear.png", 32}, {"collision.png", 16}, {"main_256.png", 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wxBitmap on_the_spot = ui::LoadIcon(Dir(), c.name, c.size);
    ui::IconPreload preload(Dir(), {c.name});
    const wxBitmap preloaded = ui::LoadIcon(Dir(), c.name, c.size);
    EXPECT_EQ(preloaded.GetSize(), wxSize(c.size, c.size));
    EXPECT_EQ(Pixels(preloaded), Pixels(on_the_spot));
  }
  const wxIconBundle on_the_spot = ui::LoadIconBundle(Dir() / "main.ico");
  ASSERT_GT(on_the_spot.GetIconCount(), 1u);
  // As the toolkit reads an icon file into a bundle.
  EXPECT_EQ(Icons(on_the_spot), Icons(wxIconBundle(ui::U8((Dir() / "main.ico").string()), wxBITMAP_TYPE_ICO)));
  ui::IconPreload preload(Dir(), {"main.ico"});
  EXPECT_EQ(Icons(ui::LoadIconBundle(Dir() / "main.ico")), Icons(on_the_spot));
}

// A preloaded file is handed out once: a later load reads the file as it is then.
TEST_F(IconPreloadTest, EachFileIsTakenOnceAndLaterLoadsReadTheFileAgain) {
  const std::string undo = Pixels(ui::LoadIcon(Dir(), "undo.png"));
  const std::string redo = Pixels(ui::LoadIcon(Dir(), "redo.png"));
  ASSERT_NE(undo, redo);
  ui::IconPreload preload(Dir(), {"undo.png"});
  EXPECT_EQ(Pixels(ui::LoadIcon(Dir(), "undo.png")), undo);
  fs::copy_file(Dir() / "redo.png", Dir() / "undo.png", fs::copy_options::overwrite_existing);
  EXPECT_EQ(Pixels(ui::LoadIcon(Dir(), "undo.png")), redo);
  // A file the preload does not hold is decoded on the spot meanwhile.
  EXPECT_EQ(Pixels(ui::LoadIcon(Dir(), "redo.png")), redo);
}

// What the worker could not read or decode ends as it would on the spot: a stock picture of the size
// asked for, or no window icon, and no error box of the toolkit's (the test's guard fails on any dialog),
// now or once events run.
TEST_F(IconPreloadTest, UnreadableAndDamagedFilesEndAsOnTheSpot) {
  Write(Dir() / "damaged.png", "\x89PNG\r\n\x1a\nnot really");
  Write(Dir() / "damaged.ico", std::string("\0\0\1\0\2\0garbage", 14));
  fs::remove(Dir() / "del.png");
  const std::vector<std::string> names{"del.png", "damaged.png", "damaged.ico"};
  const std::string stock = Pixels(ui::LoadIcon(Dir(), "del.png", 24));
  for (const bool preloaded : {false, true}) {
    SCOPED_TRACE(preloaded ? "preloaded" : "on the spot");
    std::optional<ui::IconPreload> preload;
    if (preloaded) preload.emplace(Dir(), names);
    for (const char* name : {"del.png", "damaged.png"}) {
      const wxBitmap bmp = ui::LoadIcon(Dir(), name, 24);
      EXPECT_EQ(bmp.GetSize(), wxSize(24, 24)) << name;
      EXPECT_EQ(Pixels(bmp), stock) << name;
    }
    EXPECT_TRUE(ui::LoadIconBundle(Dir() / "damaged.ico").IsEmpty());
    EXPECT_TRUE(ui::LoadIconBundle(Dir() / "missing.ico").IsEmpty());
    preload.reset();
    FlushEvents();
  }
}

}  // namespace
