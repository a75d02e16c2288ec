// Program entry: the application object and its main window.
#include <wx/wx.h>

#include "app/main_frame.h"

namespace {

class MuxsmithApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new MainFrame(nullptr);
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MuxsmithApp);

// Runs the main loop until the main window is gone.
int app_main(int argc, char** argv) { return wxEntry(argc, argv); }

int main(int argc, char** argv) { return app_main(argc, argv); }
