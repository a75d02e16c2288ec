// A propositional formula on an incremental SAT solver (CaDiCaL), with the few encodings auto-assign
// builds from: at most one of a set of literals, and a totalizer that counts true literals up to a cap.
//
// Literals are non-zero integers as in DIMACS: variable v is v, its negation -v. The solver is kept out of
// this header so that only the one source file that drives it sees the library.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ppr::sat {

class Formula {
 public:
  Formula();
  ~Formula();
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

  int new_var();
  void clause(std::initializer_list<int> lits);
  void clause(const std::vector<int>& lits);

  // At most one of the literals is true: pairwise for a few, a sequential counter with auxiliary
  // variables for more.
  void at_most_one(const std::vector<int>& lits);

  // A totalizer over weighted inputs: input i counts `weights[i]` when its literal is true. Returns the
  // outputs out[k] (k = 0 .. cap-1), each implied by "the true inputs weigh at least k + 1", so asserting
  // -out[k] keeps the total at most k. Only that direction is encoded: the outputs bound totals from above.
  std::vector<int> totalizer(const std::vector<int>& lits, const std::vector<std::size_t>& weights, std::size_t cap);

  // Satisfiability under assumptions (each holds for this call only).
  bool solve(const std::vector<int>& assumptions);
  // The literal's value in the last model (after solve returned true).
  bool value(int lit) const;
  // Whether the assumption took part in the last refutation (after solve returned false).
  bool failed(int lit) const;
  // Prefer this literal's value when the search decides its variable.
  void prefer(int lit);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int vars_ = 0;
};

}  // namespace ppr::sat
