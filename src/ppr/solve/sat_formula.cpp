/*
 * Wraps the solver behind clauses over integer literals, and builds the counting encodings from
 * those same clauses. Variables come from one counter, which the encodings also draw on for their
 * auxiliary variables, so callers must take theirs from new_var too. Clauses stay for good, while
 * assumptions last for one solve; value and failed then read that solve's result.
 */
#include "ppr/solve/sat_formula.h"

#include <algorithm>

#include <cadical.hpp>

namespace ppr::sat {

struct Formula::Impl {
  CaDiCaL::Solver solver;
};

Formula::Formula() : impl_(std::make_unique<Impl>()) {}
Formula::~Formula() = default;

// Numbering starts at 1 because 0 ends a clause in the solver's input.
int Formula::new_var() { return ++vars_; }

void Formula::clause(std::initializer_list<int> lits) {
  for (int l : lits) impl_->solver.add(l);
  impl_->solver.add(0);
}

void Formula::clause(const std::vector<int>& lits) {
  for (int l : lits) impl_->solver.add(l);
  impl_->solver.add(0);
}

void Formula::at_most_one(const std::vector<int>& lits) {
  if (lits.size() < 2) return;
  // Pairs need no extra variables: 5 literals give 10 clauses.
  if (lits.size() <= 5) {
    for (std::size_t i = 0; i < lits.size(); ++i)
      for (std::size_t j = i + 1; j < lits.size(); ++j) clause({-lits[i], -lits[j]});
    return;
  }
  // Sequential counter: s[i] says "one of lits[0..i] is true".
  std::vector<int> s(lits.size() - 1);
  for (int& v : s) v = new_var();
  clause({-lits[0], s[0]});
  for (std::size_t i = 1; i + 1 < lits.size(); ++i) {
    clause({-lits[i], s[i]});
    clause({-s[i - 1], s[i]});
    // Rejects a second true literal: if lits[0] and lits[2] hold, s[0] forces s[1], which
    // contradicts this clause at i = 2.
    clause({-lits[i], -s[i - 1]});
  }
  clause({-lits.back(), -s.back()});
}

std::vector<int> Formula::totalizer(const std::vector<int>& lits, const std::vector<std::size_t>& weights,
                                    std::size_t cap) {
  if (cap == 0 || lits.empty()) return {};
  // A leaf of weight w is "at least 1 .. w" all meaning its literal.
  std::vector<std::vector<int>> nodes;
  nodes.reserve(lits.size());
  // Weights are cut to cap, since larger totals are not told apart; zero weights add no leaf.
  for (std::size_t i = 0; i < lits.size(); ++i)
    if (weights[i] > 0) nodes.emplace_back(std::min(weights[i], cap), lits[i]);
  if (nodes.empty()) return {};
  // Merge neighbours level by level; out[k] of a merge is implied by left[i-1] and right[j-1] with
  // i + j = k + 1 (capped), either side standing for zero when i or j is 0.
  while (nodes.size() > 1) {
    std::vector<std::vector<int>> next;
    next.reserve((nodes.size() + 1) / 2);
    for (std::size_t n = 0; n + 1 < nodes.size(); n += 2) {
      const std::vector<int>& a = nodes[n];
      const std::vector<int>& b = nodes[n + 1];
      std::vector<int> out(std::min(a.size() + b.size(), cap));
      for (int& v : out) v = new_var();
      for (std::size_t i = 0; i <= a.size(); ++i)
        for (std::size_t j = 0; j <= b.size(); ++j) {
          if (i + j == 0) continue;
          // Totals above cap share the last output: with cap 3, i = 2 and j = 2 give k = 2.
          const std::size_t k = std::min(i + j, cap) - 1;
          std::vector<int> c;
          if (i > 0) c.push_back(-a[i - 1]);
          if (j > 0) c.push_back(-b[j - 1]);
          c.push_back(out[k]);
          clause(c);
        }
      next.push_back(std::move(out));
    }
    // An odd node moves up unmerged.
    if (nodes.size() % 2 == 1) next.push_back(std::move(nodes.back()));
    nodes = std::move(next);
  }
  return nodes.front();
}

bool Formula::solve(const std::vector<int>& assumptions) {
  for (int a : assumptions) impl_->solver.assume(a);
  // 10 is the solver's code for satisfiable; any other result, including an undecided one, gives
  // false.
  return impl_->solver.solve() == 10;
}

bool Formula::value(int lit) const { return impl_->solver.val(lit) > 0; }

bool Formula::failed(int lit) const { return impl_->solver.failed(lit); }

void Formula::prefer(int lit) { impl_->solver.phase(lit); }

}  // namespace ppr::sat
