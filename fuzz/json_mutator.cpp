/*
 * Mutates JSON input by parsing it, changing one randomly chosen node and writing the document
 * back over the input buffer. mutate_json splits the input at the separator, gives one part to
 * mutate_one and joins the parts again within the size limit. The bytes go to libFuzzer's own
 * mutator instead when the text does not parse, when the result cannot be written or does not fit,
 * and for one seed in five. The seed drives the choices of the JSON edit.
 */
#include "json_mutator.h"

#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/store/file_util.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace fuzzh {

namespace {

using ppr::Json;

// Texts the readers give a meaning to: direction and property words, mux values, names with separators.
const char* const kTexts[] = {"",
                              "I",
                              "O",
                              "I/O",
                              "i/o",
                              "pull-up",
                              "level 6",
                              "schmitt",
                              "High",
                              "low",
                              "0,4,0",
                              "4,4,13",
                              "0,4,14",
                              "x,y,-1",
                              "1,2,",
                              "99999999999",
                              "GPIO0_A1",
                              "gpio1_b7",
                              "A1",
                              "A10",
                              "UART0_TX_M1",
                              "M1",
                              "vccio_key",
                              "pmuio_key",
                              "VCCIO1",
                              "1.8V/3.3V",
                              "1.8V",
                              "a/b//c",
                              "_",
                              "(1)",
                              "\xe4\xb8\xad\xe6\x96\x87",
                              "\xf0\x9f\x98\x80",
                              "key_value",
                              "RECENT_FILES",
                              "LOG",
                              "cn"};

// Serves a single edit: nodes points into the document given to mutate, and the edit can leave
// those pointers dangling. Use a new Mutator for the next document.
struct Mutator {
  std::mt19937 rng;
  std::vector<Json*> nodes;
  std::vector<std::string> strings;  // keys and texts of the document

  explicit Mutator(unsigned seed) : rng(seed) {}

  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest size.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

  void collect(Json& j) {
    nodes.push_back(&j);
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        strings.push_back(it.key());
        collect(it.value());
      }
    } else if (j.is_array()) {
      for (Json& e : j) collect(e);
    } else if (j.is_string()) {
      strings.push_back(j.get<std::string>());
    }
  }

  std::string some_text() {
    // Half the draws reuse a key or text the document already has, which makes clashing and
    // matching names likely.
    if (!strings.empty() && pick(2) == 0) return strings[pick(strings.size())];
    return kTexts[pick(sizeof kTexts / sizeof *kTexts)];
  }

  Json some_value() {
    // Values 7 and 8 both fall to the default, so a text comes up twice as often as each other
    // kind.
    switch (pick(9)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2: {
        // The cast comes before the addition, because INT_MAX + 1 computed as int would overflow.
        const long long v[] = {-1, 0, 1, 4, 13, 14, INT_MAX, static_cast<long long>(INT_MAX) + 1, LLONG_MIN};
        return v[pick(sizeof v / sizeof *v)];
      }
      case 3:
        return 0.5;
      case 4:
        return Json::array();
      case 5:
        return Json::object();
      case 6:
        return *nodes[pick(nodes.size())];  // a copy of another part of the document
      default:
        return some_text();
    }
  }

  void edit_text(std::string& s) {
    switch (pick(5)) {
      case 0:
        s = some_text();
        break;
      case 1:
        s += some_text();
        break;
      case 2:
        // Cuts from a random position to the end: "VCCIO1" cut at 3 leaves "VCC".
        if (!s.empty()) s.erase(pick(s.size()));
        break;
      case 3:
        // Overwrites one byte, which can break a UTF-8 sequence. The dump in mutate_one then
        // throws and the byte mutation takes over.
        if (!s.empty()) s[pick(s.size())] = "/,_( "[pick(5)];
        break;
      default: {
        const std::string t = some_text();
        s.insert(s.empty() ? 0 : pick(s.size()), t);
      }
    }
  }

  void mutate(Json& root) {
    collect(root);
    Json& n = *nodes[pick(nodes.size())];
    const std::size_t op = pick(4);
    if (n.is_object() && !n.empty() && op < 3) {
      // A key cannot be changed through the iterator, so the object is rebuilt. n stays untouched
      // until the final move, which keeps the nodes that some_value copies from alive.
      Json copy = Json::object();
      const std::size_t target = pick(n.size());
      std::size_t i = 0;
      const std::size_t kind = pick(4);
      for (auto it = n.begin(); it != n.end(); ++it, ++i) {
        if (i != target) {
          copy[it.key()] = it.value();
          continue;
        }
        if (kind == 0) continue;  // drop the member
        if (kind == 1) {
          std::string k = it.key();
          edit_text(k);
          // A new name that matches another member merges the two, and the later one in the walk
          // wins: renaming a to b in {"a":1,"b":2} leaves {"b":2}.
          copy[k] = it.value();
          continue;
        }  // rename
        if (kind == 2) {
          copy[it.key()] = some_value();
          continue;
        }                                  // new value
        copy[some_text()] = some_value();  // add one
        copy[it.key()] = it.value();
      }
      n = std::move(copy);
    } else if (n.is_array() && !n.empty() && op < 3) {
      const std::size_t i = pick(n.size());
      switch (pick(4)) {
        case 0:
          n.erase(i);
          break;
        case 1:
          // Inserts a separate copy, since a reference into n could be invalidated as the array
          // grows.
          n.insert(n.begin() + static_cast<std::ptrdiff_t>(i), Json(n[i]));
          break;
        case 2:
          std::swap(n[i], n[pick(n.size())]);
          break;
        default:
          n[i] = some_value();
      }
    } else if (n.is_string() && op < 3) {
      std::string s = n.get<std::string>();
      edit_text(s);
      n = s;
    } else {
      n = some_value();
    }
  }
};

std::size_t mutate_one(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
  if (seed % 5 != 0) {
    // Parsed as the readers parse: a document nested past their limit is left to the byte mutations,
    // since walking, copying and writing it back would recurse once per level.
    Json doc(Json::value_t::discarded);
    try {
      doc = ppr::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    if (!doc.is_discarded()) {
      Mutator m(seed);
      m.mutate(doc);
      std::string text;
      try {
        text = doc.dump(m.pick(3) == 0 ? -1 : 4, ' ', m.pick(2) == 0);
      } catch (const nlohmann::json::exception&) {
        text.clear();
      }
      // data is overwritten only once the result is known to fit, so the fallback below still sees
      // the original input.
      if (!text.empty() && text.size() <= max_size) {
        std::memcpy(data, text.data(), text.size());
        return text.size();
      }
    }
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

}  // namespace

std::size_t mutate_json(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                        std::string_view separator) {
  if (separator.empty()) return mutate_one(data, size, max_size, seed);
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  // Adds a part even for empty input, so the remainder by parts.size() below never divides by
  // zero.
  for (std::size_t start = 0;;) {
    const std::size_t sep = all.find(separator, start);
    parts.push_back(all.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + separator.size();
  }
  // Now and then a second part (a copy of the first) appears, so that two-input work is reached.
  if (parts.size() == 1 && seed % 7 == 0) parts.push_back(parts[0]);
  const std::size_t which = seed % parts.size();
  // Bytes that stay fixed: the separators and the other parts. With a limit of 100, a separator of
  // 4 and parts of 30 and 20, choosing the first gives rest 24 and room 76.
  std::size_t rest = separator.size() * (parts.size() - 1);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (i != which) rest += parts[i].size();
  if (rest >= max_size) return LLVMFuzzerMutate(data, size, max_size);
  const std::size_t room = max_size - rest;
  std::string& part = parts[which];
  // A duplicated part can exceed the limit: 60 bytes doubled under the same limit and separator
  // leave room 36, so the chosen copy is cut to 36.
  if (part.size() > room) part.resize(room);
  std::vector<std::uint8_t> buf(part.begin(), part.end());
  // mutate_one may write up to room bytes, so the buffer needs that length even when the part is
  // shorter.
  buf.resize(room);
  // Derives another seed for the edit. Seed 14 on a single part duplicates it, picks part 0 and
  // passes on 3, which takes the JSON path.
  part.assign(reinterpret_cast<const char*>(buf.data()), mutate_one(buf.data(), part.size(), room, seed / 7 + 1));
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += separator;
    joined += parts[i];
  }
  if (joined.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, joined.data(), joined.size());
  return joined.size();
}

}  // namespace fuzzh
