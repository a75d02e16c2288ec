// Shared helpers of the GUI tests: event pumping, modal-dialog expectations, a frame that records the
// user commands that views post.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/wx.h>

#include "app/user_event.h"
#include "form/ui_util.h"

// Reports expectation failures of wxTEST_DIALOG to gtest and never blocks on an unexpected dialog.
class GTestModalHook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  int Enter(wxDialog* d) override {
    const int rc = wxTestingModalHook::Enter(d);
    return rc == wxID_NONE ? wxID_CANCEL : rc;
  }
  void ReportFailure(const wxString& m) override { ADD_FAILURE() << m.utf8_string(); }
};

// Runs queued events, CallAfter calls and idle handlers (a Destroy() completes only in idle).
void FlushEvents();

// What a file dialog must look like: its title (GTK keeps it as the dialog's message), its filter, the
// style flags it must have and those it must not have, and its default file name when one is given.
struct FileDialogLooks {
  std::string title;
  std::string wildcard;
  long with = 0;
  long without = 0;
  std::optional<std::string> default_name = std::nullopt;
};

// Answers a GTK file dialog with a path (the file must exist for open, its folder for save), after
// checking its looks when they are given.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  explicit ExpectFileDialog(const wxString& path, int id = wxID_OK) : m_path(path), m_id(id) {}
  ExpectFileDialog(const wxString& path, FileDialogLooks looks, int id = wxID_OK)
      : m_path(path), m_id(id), m_looks(std::move(looks)) {}

 protected:
  int OnInvoked(wxFileDialog* d) const override;
  wxString GetDefaultDescription() const override { return wxASCII_STR("file dialog"); }

 private:
  wxString m_path;
  int m_id;
  std::optional<FileDialogLooks> m_looks;  // absent: the dialog's looks are not checked
};

// A top-level frame that keeps every UserEvent queued to it, so a view placed inside can be tested alone.
class RecordingFrame : public wxFrame {
 public:
  RecordingFrame();
  std::vector<UserEvent> commands;

 private:
  void OnUser(UserEvent& e) { commands.push_back(e); }
};

// A temporary directory removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
