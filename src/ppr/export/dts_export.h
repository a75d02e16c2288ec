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
  // Text before the element's children, the element's own text, text after its children.
  virtual std::string print_data_prev() const = 0;
  virtual std::string print_data() const = 0;
  virtual std::string print_data_post() const = 0;

 private:
  std::string name_;
};

// The file: the header comment, "&pinctrl {" and the closing "};" (no line feed after it).
class BoardElem : public ExportElem {
 public:
  explicit BoardElem(std::string chip) : ExportElem(std::move(chip)) {}
  NodeEnum Type() const override { return BOARD; }
  std::string print_data_prev() const override;
  std::string print_data() const override;
  std::string print_data_post() const override;
};

// One pin-control group per IP.
class ModuleElem : public ExportElem {
 public:
  explicit ModuleElem(std::string ip) : ExportElem(std::move(ip)) {}
  NodeEnum Type() const override { return MODULE; }
  std::string print_data_prev() const override { return {}; }
  std::string print_data() const override;
  std::string print_data_post() const override;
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
  std::string print_data_prev() const override;
  std::string print_data() const override;
  std::string print_data_post() const override { return {}; }

  // The part of the configuration reference after "&pcfg_".
  std::string config_suffix() const;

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
