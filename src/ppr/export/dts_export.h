// The pinctrl device-tree include text: a tree of export elements (board -> one module per IP -> one
// signal per route) whose text pieces are strung together by RoutePanelDS::get_dts_string.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ppr {

enum NodeEnum { BOARD = 0, MODULE = 1, SIGNAL = 2 };

// Every line an element writes ends with one LF (the board's closing "};" excepted); indents are tabs.
class ExportElem {
 public:
  explicit ExportElem(std::string name) : name_(std::move(name)) {}
  virtual ~ExportElem() = default;

  const std::string& Name() const { return name_; }
  virtual NodeEnum Type() const = 0;
  // Append the text before the element's children, the element's own text, the text after its children.
  // The export appends every piece to one text: a string per piece was a large part of an export's time.
  virtual void write_prev(std::string& out) const = 0;
  virtual void write_data(std::string& out) const = 0;
  virtual void write_post(std::string& out) const = 0;

  // The same pieces, each on its own.
  std::string print_data_prev() const { return piece(&ExportElem::write_prev); }
  std::string print_data() const { return piece(&ExportElem::write_data); }
  std::string print_data_post() const { return piece(&ExportElem::write_post); }

 private:
  std::string piece(void (ExportElem::*write)(std::string&) const) const {
    std::string out;
    (this->*write)(out);
    return out;
  }

  std::string name_;
};

// The file: the header comment, "&pinctrl {" and the closing "};" (no line feed after it).
class BoardElem : public ExportElem {
 public:
  explicit BoardElem(std::string chip) : ExportElem(std::move(chip)) {}
  NodeEnum Type() const override { return BOARD; }
  void write_prev(std::string& out) const override;
  void write_data(std::string& out) const override;
  void write_post(std::string& out) const override;
};

// One pin-control group per IP.
class ModuleElem : public ExportElem {
 public:
  explicit ModuleElem(std::string ip) : ExportElem(std::move(ip)) {}
  NodeEnum Type() const override { return MODULE; }
  void write_prev(std::string&) const override {}
  void write_data(std::string& out) const override;
  void write_post(std::string& out) const override;
};

// Which of a route's stored properties its exported configuration reference depends on. The export and the
// check that reports ignored values both ask this, so the two cannot disagree. `dir` is the stored
// direction text in any case; `gpio_function` is true for the function of value 0 (the pin as a GPIO).
struct ExportedProperties {
  bool pull = false;
  bool strength = false;
  bool slew = false;
  bool schmitt = false;
  bool level = false;
};
ExportedProperties exported_properties(std::string_view dir, bool gpio_function);

// One route: a comment line with its name and the cell line "<bank CV_P<port><pin> value &pcfg_...>,".
class SignalElem : public ExportElem {
 public:
  // pull and smt are kept in lower case, dir and level in upper case; the rest unchanged. `gpio` must have
  // at least three characters (bank digit, port letter, pin digit at its end).
  SignalElem(std::string route, const std::string& pull, std::string drive, std::string slew, const std::string& smt,
             const std::string& dir, const std::string& level, std::string gpio, int value);

  NodeEnum Type() const override { return SIGNAL; }
  void write_prev(std::string& out) const override;
  void write_data(std::string& out) const override;
  void write_post(std::string&) const override {}

  // The part of the configuration reference after "&pcfg_".
  std::string config_suffix() const;
  void append_config_suffix(std::string& out) const;

  const std::string& pull() const { return pull_; }
  const std::string& drive() const { return drive_; }
  const std::string& slew() const { return slew_; }
  const std::string& smt() const { return smt_; }
  const std::string& dir() const { return dir_; }
  const std::string& level() const { return level_; }
  const std::string& gpio() const { return gpio_; }
  int value() const { return value_; }

 private:
  std::string pull_, drive_, slew_, smt_, dir_, level_, gpio_;
  int value_;
};

// A node of the export tree: its name, its element and its children in the order they were added.
struct ExportNode {
  std::string name;
  std::unique_ptr<ExportElem> elem;
  std::vector<ExportNode> children;
};

// Strings the tree together: header, groups separated by one empty line, each group's last signal line
// ending in ";", and no line feed after the final "};".
std::string assemble_dts(const ExportNode& root);

}  // namespace ppr
