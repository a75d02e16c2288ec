#include <wx/wx.h>

class MuxsmithApp : public wxApp {
 public:
  bool OnInit() override {
    auto* f = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("Muxsmith"));
    f->Show();
    return true;
  }
};
wxIMPLEMENT_APP(MuxsmithApp);
