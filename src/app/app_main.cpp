// Program entry: the command line, the single running window and the application object.
//
// `muxsmith [PROJECT.ppr]` opens the project at start. One window runs per user: a later start hands
// its project (or nothing, which raises the window) to the running one over the toolkit's IPC (a Unix
// socket beside the instance lock, DDE on Windows) and exits.
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/msgout.h>
#include <wx/snglinst.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "ppr/store/settings.h"

namespace {

const wxString kTopic = wxS("open");

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "print this help and exit", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "PROJECT.ppr", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    wxCMD_LINE_DESC_END};

// The project named on the command line, absolute (a running window has another working folder).
wxString g_project;
// Set when this start handed its project to the running window and leaves without a window of its own.
bool g_handed_over = false;

// This user's instance: the lock (a hidden file in the home folder on Unix, a named mutex on Windows) and
// the service the running window listens on (a socket beside the lock on Unix, a DDE service on Windows).
wxString InstanceName() { return wxS("muxsmith-") + wxGetUserId(); }
wxString LockName() {
#ifdef __WINDOWS__
  return InstanceName();
#else
  return wxS(".") + InstanceName() + wxS(".lock");
#endif
}
wxString ServiceName() {
#ifdef __WINDOWS__
  return InstanceName();
#else
  return wxFileName(wxGetHomeDir(), wxS(".") + InstanceName() + wxS(".ipc")).GetFullPath();
#endif
}

// Hands a path (or nothing) to the running window's OpenFromStart. The text is decoded by the format it
// travelled in: DDE carries it as UTF-16 whatever the sender passed, the Unix socket as sent.
class OpenConnection : public wxConnection {
 public:
  explicit OpenConnection(MainFrame* frame) : frame_(frame) {}
  bool OnExec(const wxString&, const wxString& data) override {
    // The request arrives inside the IPC handler: open after it has answered, so the second start
    // leaves at once while this window may still ask about unsaved work.
    std::string path = ui::S8(data);
    while (!path.empty() && path.back() == '\0') path.pop_back();
    MainFrame* frame = frame_;
    frame->CallAfter([frame, path] { frame->OpenFromStart(std::filesystem::u8path(path)); });
    return true;
  }

 private:
  MainFrame* frame_;
};

class InstanceServer : public wxServer {
 public:
  explicit InstanceServer(MainFrame* frame) : frame_(frame) {}
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    return topic == kTopic ? new OpenConnection(frame_) : nullptr;
  }

 private:
  MainFrame* frame_;
};

// Sends this start's project to the running window; false when no window answers (it is gone or
// still starting), and this start then runs on its own.
bool HandOver() {
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(client.MakeConnection(wxS("localhost"), ServiceName(), kTopic));
  if (!connection) return false;
  // As text, with its terminating NUL: a request of no bytes at all (no project) leaves the receiving side
  // waiting for data that never comes, and the running window stops answering later starts.
  const bool sent = connection->Execute(g_project);
  connection->Disconnect();
  return sent;
}

class MuxsmithApp : public wxApp {
 public:
  bool OnInit() override {
    instance_ = std::make_unique<wxSingleInstanceChecker>();
    if (instance_->Create(LockName()) && instance_->IsAnotherRunning() && HandOver()) {
      g_handed_over = true;
      return false;
    }
    auto* frame = new MainFrame(nullptr);
    frame->Show();
    server_ = std::make_unique<InstanceServer>(frame);
    if (!server_->Create(ServiceName())) server_.reset();  // another start cannot reach this window
    if (!g_project.empty()) {
      const std::filesystem::path path = std::filesystem::u8path(g_project.utf8_string());
      frame->CallAfter([frame, path] { frame->OpenFromStart(path); });
    }
    return true;
  }

  int OnExit() override {
    server_.reset();
    instance_.reset();
    return wxApp::OnExit();
  }

 private:
  std::unique_ptr<wxSingleInstanceChecker> instance_;
  std::unique_ptr<InstanceServer> server_;
};

// Reads the command line before the toolkit starts, so that --help and --version work without a display.
// Answers the exit status when the program is done, or -1 to go on.
int ParseCommandLine(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // file names in the user's encoding
  // The parser names a wrong option on standard error; without an application object it needs to be told.
  wxMessageOutputStderr to_stderr;
  wxMessageOutput* const before = wxMessageOutput::Set(&to_stderr);
  struct Restore {
    wxMessageOutput* output;
    ~Restore() { wxMessageOutput::Set(output); }
  } restore{before};
  wxCmdLineParser parser(kCommandLine, argc, argv);
  parser.SetLogo(wxS("Muxsmith: pin multiplexing for systems-on-chip. Opens PROJECT.ppr when given."));
  {
    switch (parser.Parse(false)) {
      case -1:  // --help
        std::fputs(parser.GetUsageString().utf8_str(), stdout);
        return 0;
      case 0:
        break;
      default:
        std::fputs("muxsmith: unknown option or more than one project; see muxsmith --help\n", stderr);
        return 2;
    }
  }
  if (parser.Found(wxS("version"))) {
    std::fputs(("muxsmith " + ppr::Settings().app_version + "\n").c_str(), stdout);
    return 0;
  }
  if (parser.GetParamCount() > 0) {
    wxFileName project(parser.GetParam(0));
    project.MakeAbsolute();
    g_project = project.GetFullPath();
  }
  return -1;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MuxsmithApp);

// Runs the main loop until the main window is gone.
int app_main(int argc, char** argv) {
  if (const int done = ParseCommandLine(argc, argv); done >= 0) return done;
  const int status = wxEntry(argc, argv);
  return g_handed_over ? 0 : status;
}

int main(int argc, char** argv) { return app_main(argc, argv); }
