#include "classical/missing_data_likelihood.hpp"

#include "classical/regression.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/information.hpp"
#include "numerics/settling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"
#include "numerics/run_off.hpp"
#include "numerics/separation.hpp"

namespace core {

namespace impl {
namespace {
// Entry (i, j), counted from 1, of a matrix, read from its row-major store
// without the checked call of operator() for each: the passes below read
// rows 1 to n of matrices that hold them, for every sample at every step.
inline double const& at(NEWMAT::Matrix const& m, int i, int j) {
  return m.Store()[std::size_t(i - 1) * std::size_t(m.Ncols()) + std::size_t(j - 1)];
}

// The genotype (0, 1 or 2) of normalised probabilities q that a sample
// carries for certain, or -1 where it may carry more than one.
inline int certain_genotype(double const q[3]) {
  return (q[0] == 1.0) ? 0 : (q[1] == 1.0) ? 1 : (q[2] == 1.0) ? 2 : -1;
}

void write_posterior(NEWMAT::Matrix* posterior, int i, double const w[3]) {
  if (posterior) {
    double* row = posterior->Store() + std::size_t(i - 1) * std::size_t(posterior->Ncols());
    for (int k = 0; k < 3; ++k) {
      row[k] = w[k];
    }
  }
}

// The genotype probabilities of sample i divided by their sum. Returns
// false, leaving q alone and the sample's posterior weights 0, when they
// have no positive finite mass.
bool normalised_probabilities(MissingDataModel const& model, int i, NEWMAT::Matrix* posterior, double q[3]) {
  NEWMAT::Matrix const& probabilities = *model.probabilities;
  double const p[3] = {at(probabilities, i, 1), at(probabilities, i, 2), at(probabilities, i, 3)};
  double const total = p[0] + p[1] + p[2];
  if (!(total > 0) || !std::isfinite(total)) {
    double const none[3] = {0, 0, 0};
    write_posterior(posterior, i, none);
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    q[k] = p[k] / total;
  }
  return true;
}

// The log of the sample's likelihood, sum over k of q[k] exp(log_terms[k]),
// and the posterior weights w[k] of the three genotypes. The largest term
// is factored out, so that terms far below the representable range neither
// underflow to a likelihood of 0 nor divide 0 by 0. Genotypes of
// probability 0 take no part.
double mix(double const q[3], double const log_terms[3], double w[3]) {
  double largest = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < 3; ++k) {
    if (q[k] > 0 && log_terms[k] > largest) {
      largest = log_terms[k];
    }
  }
  // The largest term's factor is exp(0), exactly 1, taken without the call.
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    double const shift = log_terms[k] - largest;
    w[k] = (q[k] > 0) ? q[k] * (shift == 0 ? 1.0 : std::exp(shift)) : 0.0;
    sum += w[k];
  }
  for (int k = 0; k < 3; ++k) {
    w[k] /= sum;
  }
  return largest + std::log(sum);
}

void resize(NEWMAT::Matrix* m, int rows, int columns) {
  if (m->Nrows() != rows || m->Ncols() != columns) {
    m->ReSize(rows, columns);
  }
  *m = 0.0;
}

void resize(NEWMAT::RowVector* v, int columns) {
  if (v->Ncols() != columns) {
    v->ReSize(columns);
  }
  *v = 0.0;
}

// Sizes and zeroes the result for K parameters, of which g genetic.
void start(MissingDataEvaluation* result, int K, int g) {
  result->log_likelihood = 0;
  resize(&result->score, K);
  resize(&result->complete_information, K, K);
  resize(&result->missing_information, K, K);
  resize(&result->weighted_coding_cross_product, g, g);
  resize(&result->weighted_coding_outcome, g);
  result->weighted_squared_deviations = 0;
  result->weight_sum = 0;
  result->work.rows.assign(std::size_t(3 * K), 0.0);
  result->work.sample_score.assign(std::size_t(K), 0.0);
}

// out += a z z' on the lower triangle of the K x K row-major out.
inline void add_outer(double* out, double a, double const* z, int K) {
  for (int j = 0; j < K; ++j) {
    double const az = a * z[j];
    for (int l = 0; l <= j; ++l) {
      out[j * K + l] += az * z[l];
    }
  }
}

void symmetrise(NEWMAT::Matrix* m) {
  int const K = m->Nrows();
  double* out = m->Store();
  for (int j = 0; j < K; ++j) {
    for (int l = 0; l < j; ++l) {
      out[l * K + j] = out[j * K + l];
    }
  }
}

// Adds sample i's share of the score and of the missing information, whose
// per-genotype scores are a[k] z_k with z_k the K entries at rows + k K and
// whose posterior weights are w: U += S, M += sum_k w_k a_k^2 z_k z_k' - S S'
// with S = sum_k w_k a_k z_k.
void add_score_terms(double const w[3], double const a[3], MissingDataEvaluation* result, int K) {
  double* S = result->work.sample_score.data();
  double const* rows = result->work.rows.data();
  for (int j = 0; j < K; ++j) {
    S[j] = w[0] * a[0] * rows[j] + w[1] * a[1] * rows[K + j] + w[2] * a[2] * rows[2 * K + j];
  }
  double* M = result->missing_information.Store();
  for (int k = 0; k < 3; ++k) {
    add_outer(M, w[k] * a[k] * a[k], rows + k * K, K);
  }
  add_outer(M, -1.0, S, K);
  double* U = result->score.Store();
  for (int j = 0; j < K; ++j) {
    U[j] += S[j];
  }
}

typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMajorMatrix;

Eigen::Map<RowMajorMatrix const> as_eigen(NEWMAT::Matrix const& A) {
  return Eigen::Map<RowMajorMatrix const>(A.Store(), A.Nrows(), A.Ncols());
}

// The largest change of the linear predictor of a genotype that a sample
// may carry, under the step; NaN when the step is not finite.
// Calls visit(change) for the change of the linear predictor of every
// genotype of positive probability of every sample, under a finite step.
template <typename Visit>
void visit_moves(MissingDataModel const& model, Eigen::VectorXd const& step, Visit const& visit) {
  int const p = model.p, g = model.g;
  double genotype_move[3];
  for (int k = 0; k < 3; ++k) {
    genotype_move[k] = 0;
    for (int j = 0; j < g; ++j) {
      genotype_move[k] += model.coding[k][j] * step(p + j);
    }
  }
  for (int i = 1; i <= model.n; ++i) {
    double covariate_move = 0;
    for (int j = 0; j < p; ++j) {
      covariate_move += impl::at(*model.covariates, i, j + 1) * step(j);
    }
    for (int k = 0; k < 3; ++k) {
      if (impl::at(*model.probabilities, i, k + 1) > 0) {
        visit(std::abs(covariate_move + genotype_move[k]));
      }
    }
  }
}

double largest_move(MissingDataModel const& model, Eigen::VectorXd const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double largest = 0;
  visit_moves(model, step, [&largest](double move) { largest = std::max(largest, move); });
  return largest;
}

// The least change above 1e-6 of the largest (see ClimbedLikelihood).
double least_move(MissingDataModel const& model, Eigen::VectorXd const& step) {
  return least_move_above_share(largest_move(model, step), [&](auto const& visit) { visit_moves(model, step, visit); });
}
// A bound of largest_move from the bounds of the covariate columns, or
// NaN where they are not known or the step is not finite.
double move_bound(MissingDataModel const& model, Eigen::VectorXd const& step) {
  if (!step.allFinite() || model.covariate_bounds.size() != std::size_t(model.p)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double covariate_move = 0;
  for (int j = 0; j < model.p; ++j) {
    covariate_move += model.covariate_bounds[std::size_t(j)] * std::abs(step(j));
  }
  double genotype_move = 0;
  for (int k = 0; k < 3; ++k) {
    double move = 0;
    for (int j = 0; j < model.g; ++j) {
      move += model.coding[k][j] * step(model.p + j);
    }
    genotype_move = std::max(genotype_move, std::abs(move));
  }
  return covariate_move + genotype_move;
}

// Whether at theta the posterior weight of some genotype of positive
// probability falls below 1e-300 of its sample's largest, where it may be
// taken as 0.
bool some_weight_vanishes(MissingDataModel const& model, double const* theta) {
  int const p = model.p, g = model.g;
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    bool const case_ = impl::at(*model.outcome, i, 1) == 1.0;
    double eta_covariates = 0;
    for (int j = 0; j < p; ++j) {
      eta_covariates += impl::at(*model.covariates, i, j + 1) * theta[j];
    }
    double log_weights[3];
    double largest = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
      double eta = eta_covariates;
      for (int j = 0; j < g; ++j) {
        eta += model.coding[k][j] * theta[p + j];
      }
      LogisticTerms const terms = logistic_terms(eta);
      log_weights[k] = std::log(q[k]) + (case_ ? terms.log_mu : terms.log_one_minus_mu);
      if (q[k] > 0) {
        largest = std::max(largest, log_weights[k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (q[k] > 0 && log_weights[k] - largest < -690) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace
}  // namespace impl

bool logistic_missing_data_separated(MissingDataModel const& model, std::vector<double> const& theta,
                                     MissingDataEvaluation const& evaluation) {
  int const p = model.p, g = model.g, K = p + g;
  Eigen::Map<impl::RowMajorMatrix const> const complete = impl::as_eigen(evaluation.complete_information);
  Eigen::Map<Eigen::VectorXd const> const score(evaluation.score.Store(), evaluation.score.Ncols());
  Eigen::VectorXd const step = newton_step_or_nan(complete, score);
  // The step certifies a maximum where it moves no row of positive
  // probability by 1/2 and no row's posterior weight has vanished against
  // its sample's others. A weight falls below 1e-300 of its sample's
  // largest only where the two differ by some 690 in log-odds and log
  // probability together: genetic estimates below 300 in size keep the
  // log-odds within 600 (codings differ by at most 2), and the probabilities
  // of genotype files, of a few digits, are never 1e-39 of one another;
  // elsewhere the weights are looked at.
  double genetic_size = 0;
  for (int j = 0; j < g; ++j) {
    genetic_size += std::abs(theta[std::size_t(p + j)]);
  }
  if (genetic_size < 300 && impl::move_bound(model, step) < 0.5) {
    return false;
  }
  if (impl::largest_move(model, step) < 0.5 && !impl::some_weight_vanishes(model, theta.data())) {
    return false;
  }
  // The rows of positive probability, signed by the outcome.
  Eigen::MatrixXd rows(3 * std::max(model.n, 0), K);
  Eigen::Index count = 0;
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    double const sign = impl::at(*model.outcome, i, 1) == 1.0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) {
      if (q[k] > 0) {
        for (int j = 0; j < p; ++j) {
          rows(count, j) = sign * impl::at(*model.covariates, i, j + 1);
        }
        for (int j = 0; j < g; ++j) {
          rows(count, p + j) = sign * model.coding[k][j];
        }
        ++count;
      }
    }
  }
  return rows_separated(rows.topRows(count));
}

bool genetic_column_separates(MissingDataModel const& model) {
  if (model.p < 1) {
    return false;
  }
  // The cases and the controls that may carry each genotype.
  bool carried[3][2] = {{false, false}, {false, false}, {false, false}};
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    int const outcome = impl::at(*model.outcome, i, 1) == 1.0 ? 0 : 1;
    for (int k = 0; k < 3; ++k) {
      carried[k][outcome] = carried[k][outcome] || q[k] > 0;
    }
  }
  for (int j = 0; j < model.g; ++j) {
    bool const separates = values_separate([&](auto const& row) {
      for (int k = 0; k < 3; ++k) {
        for (int outcome = 0; outcome < 2; ++outcome) {
          if (carried[k][outcome]) {
            row(model.coding[k][j], outcome == 0 ? 1.0 : -1.0);
          }
        }
      }
    });
    if (separates) {
      return true;
    }
  }
  return false;
}

void evaluate_logistic_missing_data(MissingDataModel const& model, double const* theta, NEWMAT::Matrix* posterior,
                                    MissingDataEvaluation* result, GenotypeWeights weights) {
  int const n = model.n, p = model.p, g = model.g, K = p + g;
  impl::start(result, K, g);
  // Every genotype's row of a sample is its covariate row and the
  // genotype's coding, so the sums over the genotypes of a sample are
  // products of its covariate row with a few numbers of the sample: the
  // weights of its covariate row's cross products in the complete-data and
  // the missing information (d_C, d_M) and in the score (A), and the
  // weights (g each) of its covariate row against the codings (e_C, e_M).
  // Those are kept a column each, and the covariate rows' products summed
  // once over the samples as weighted cross products; the genetic blocks,
  // of g x g, are summed sample by sample.
  // Every entry of the columns is written below (0 where a sample adds
  // nothing), so their storage, kept from pass to pass, is not cleared.
  int const columns = 3 + 2 * g;
  std::size_t const column_size = std::size_t(std::max(n, 0));
  if (result->work.sample_weights.size() < std::size_t(columns) * column_size) {
    result->work.sample_weights.resize(std::size_t(columns) * column_size);
  }
  auto column = [result, column_size](int c) {
    return result->work.sample_weights.data() + std::size_t(c) * column_size;
  };
  double* const d_C = column(0);
  double* const d_M = column(1);
  double* const A = column(2);
  double genetic_complete[2][2] = {{0, 0}, {0, 0}}, genetic_missing[2][2] = {{0, 0}, {0, 0}};
  double genetic_score[2] = {0, 0};
  // Where the genetic parameters are 0 (the null model's estimates) every
  // genotype of a sample has the linear predictor of its covariates (each
  // coding adds a product of 0), whose terms are formed once.
  bool genetic_zero = true;
  for (int j = 0; j < g; ++j) {
    genetic_zero = genetic_zero && theta[p + j] == 0;
    for (int k = 0; k < 3; ++k) {
      genetic_zero = genetic_zero && std::isfinite(model.coding[k][j]);
    }
  }
  // The samples that may carry more than one genotype, the only ones with
  // a share of the missing information.
  std::vector<int>& uncertain = result->work.uncertain;
  uncertain.clear();
  for (int i = 1; i <= n; ++i) {
    std::size_t const s = std::size_t(i - 1);
    double q[3];
    if (!impl::normalised_probabilities(model, i, posterior, q)) {
      for (int c = 0; c < columns; ++c) {
        column(c)[s] = 0;
      }
      continue;
    }
    bool const case_ = impl::at(*model.outcome, i, 1) == 1.0;
    double eta_covariates = 0;
    for (int j = 0; j < p; ++j) {
      eta_covariates += impl::at(*model.covariates, i, j + 1) * theta[j];
    }
    // A sample of one certain genotype (most samples of most variants) is
    // a logistic term of that genotype alone: its posterior weight is 1 and
    // its share of the missing information 0, so the other genotypes are
    // passed over.
    int const certain = impl::certain_genotype(q);
    if (certain >= 0) {
      double const* const c = model.coding[certain];
      double eta = eta_covariates;
      for (int j = 0; j < g; ++j) {
        eta += c[j] * theta[p + j];
      }
      LogisticTerms const terms = logistic_terms(eta);
      result->log_likelihood += case_ ? terms.log_mu : terms.log_one_minus_mu;
      double w[3] = {0, 0, 0};
      w[certain] = 1;
      impl::write_posterior(posterior, i, w);
      double const v = terms.mu * terms.one_minus_mu;
      double const residual = case_ ? terms.one_minus_mu : -terms.mu;
      d_C[s] = v;
      d_M[s] = 0;
      A[s] = residual;
      for (int j = 0; j < g; ++j) {
        column(3 + j)[s] = v * c[j];
        column(3 + g + j)[s] = 0;
        genetic_score[j] += residual * c[j];
        for (int l = 0; l <= j; ++l) {
          genetic_complete[j][l] += v * c[j] * c[l];
        }
      }
      continue;
    }
    double log_terms[3], residual[3], variance[3];
    LogisticTerms const shared_terms = genetic_zero ? logistic_terms(eta_covariates) : LogisticTerms();
    for (int k = 0; k < 3; ++k) {
      double eta = eta_covariates;
      for (int j = 0; j < g; ++j) {
        eta += model.coding[k][j] * theta[p + j];
      }
      LogisticTerms const terms = genetic_zero ? shared_terms : logistic_terms(eta);
      log_terms[k] = case_ ? terms.log_mu : terms.log_one_minus_mu;
      residual[k] = case_ ? terms.one_minus_mu : -terms.mu;
      variance[k] = terms.mu * terms.one_minus_mu;
    }
    double w[3];
    result->log_likelihood += impl::mix(q, log_terms, w);
    impl::write_posterior(posterior, i, w);
    double const* const weight = (weights == GenotypeWeights::prior) ? q : w;
    // The sums over the genotypes: of the weight times the variance, the
    // residual and its square, each alone and times the coding.
    double complete = 0, score = 0, square = 0;
    double complete_coded[2] = {0, 0}, score_coded[2] = {0, 0}, square_coded[2] = {0, 0};
    for (int k = 0; k < 3; ++k) {
      double const wv = weight[k] * variance[k], wa = weight[k] * residual[k], waa = wa * residual[k];
      complete += wv;
      score += wa;
      square += waa;
      for (int j = 0; j < g; ++j) {
        double const c = model.coding[k][j];
        complete_coded[j] += wv * c;
        score_coded[j] += wa * c;
        square_coded[j] += waa * c;
        for (int l = 0; l <= j; ++l) {
          genetic_complete[j][l] += wv * c * model.coding[k][l];
          genetic_missing[j][l] += waa * c * model.coding[k][l];
        }
      }
    }
    d_C[s] = complete;
    d_M[s] = square - score * score;
    uncertain.push_back(int(s));
    A[s] = score;
    for (int j = 0; j < g; ++j) {
      column(3 + j)[s] = complete_coded[j];
      column(3 + g + j)[s] = square_coded[j] - score * score_coded[j];
      genetic_score[j] += score_coded[j];
      for (int l = 0; l <= j; ++l) {
        genetic_missing[j][l] -= score_coded[j] * score_coded[l];
      }
    }
  }
  // The products with the covariate rows, and the genetic blocks.
  double* const C = result->complete_information.Store();
  double* const M = result->missing_information.Store();
  double* const U = result->score.Store();
  if (p > 0 && n > 0) {
    typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> Rows;
    Eigen::Map<Rows const, 0, Eigen::OuterStride<>> const X(model.covariates->Store(), n, p,
                                                            Eigen::OuterStride<>(model.covariates->Ncols()));
    Eigen::Map<Eigen::VectorXd const> const dC(d_C, n), dM(d_M, n), a(A, n);
    // The rows times each weight, in storage kept from pass to pass (the
    // product of the two as one expression would form them anew at every
    // pass).
    std::size_t const weighted_size = std::size_t(n) * std::size_t(p);
    if (result->work.weighted_rows.size() < weighted_size) {
      result->work.weighted_rows.resize(weighted_size);
    }
    Eigen::Map<Rows> weighted(result->work.weighted_rows.data(), n, p);
    Eigen::MatrixXd& products = result->work.cross_products;
    Eigen::VectorXd& sums = result->work.column_products;
    products.resize(p, p);
    sums.resize(p);
    weighted = dC.asDiagonal() * X;
    products.noalias() = X.transpose() * weighted;
    for (int j = 0; j < p; ++j) {
      for (int l = 0; l <= j; ++l) {
        C[j * K + l] = products(j, l);
      }
    }
    // The missing information's products are summed over the uncertain
    // samples alone where they are few (a rare variant's carriers): the
    // others' weights are 0, and a pass over all rows would cost as much
    // as the complete information's.
    std::size_t const m = uncertain.size();
    bool const few = 8 * m <= std::size_t(n);
    std::vector<double>& gathered = result->work.gathered;
    if (few) {
      gathered.resize(std::size_t(2 * p + g) * m);
      Eigen::Map<Rows> rows(gathered.data(), Eigen::Index(m), p);
      Eigen::Map<Rows> weighted_rows(gathered.data() + std::size_t(p) * m, Eigen::Index(m), p);
      for (std::size_t r = 0; r < m; ++r) {
        Eigen::Index const i = uncertain[r];
        rows.row(Eigen::Index(r)) = X.row(i);
        weighted_rows.row(Eigen::Index(r)) = d_M[i] * X.row(i);
        for (int h = 0; h < g; ++h) {
          gathered[std::size_t(2 * p + h) * m + r] = column(3 + g + h)[i];
        }
      }
      products.noalias() = rows.transpose() * weighted_rows;
    } else {
      weighted = dM.asDiagonal() * X;
      products.noalias() = X.transpose() * weighted;
    }
    for (int j = 0; j < p; ++j) {
      for (int l = 0; l <= j; ++l) {
        M[j * K + l] = products(j, l);
      }
    }
    sums.noalias() = X.transpose() * a;
    for (int j = 0; j < p; ++j) {
      U[j] = sums(j);
    }
    for (int h = 0; h < g; ++h) {
      sums.noalias() = X.transpose() * Eigen::Map<Eigen::VectorXd const>(column(3 + h), n);
      for (int j = 0; j < p; ++j) {
        C[(p + h) * K + j] = sums(j);
      }
      if (few) {
        Eigen::Map<Rows const> const rows(gathered.data(), Eigen::Index(m), p);
        sums.noalias() =
            rows.transpose() * Eigen::Map<Eigen::VectorXd const>(gathered.data() + std::size_t(2 * p + h) * m, m);
      } else {
        sums.noalias() = X.transpose() * Eigen::Map<Eigen::VectorXd const>(column(3 + g + h), n);
      }
      for (int j = 0; j < p; ++j) {
        M[(p + h) * K + j] = sums(j);
      }
    }
  }
  for (int j = 0; j < g; ++j) {
    U[p + j] = genetic_score[j];
    for (int l = 0; l <= j; ++l) {
      C[(p + j) * K + p + l] = genetic_complete[j][l];
      M[(p + j) * K + p + l] = genetic_missing[j][l];
    }
  }
  impl::symmetrise(&result->complete_information);
  impl::symmetrise(&result->missing_information);
}

double logistic_missing_data_rounding(MissingDataModel const& model, double const* theta, double log_likelihood) {
  int const p = model.p, g = model.g;
  if (model.covariate_bounds.size() != std::size_t(p)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The largest sum of the sizes of the products that make a linear
  // predictor.
  double predictor = 0;
  for (int j = 0; j < p; ++j) {
    predictor += model.covariate_bounds[std::size_t(j)] * std::abs(theta[j]);
  }
  double genetic = 0;
  for (int k = 0; k < 3; ++k) {
    double products = 0;
    for (int j = 0; j < g; ++j) {
      products += std::abs(model.coding[k][j] * theta[p + j]);
    }
    genetic = std::max(genetic, products);
  }
  predictor += genetic;
  // Every term is at most 0, so the sum of their sizes is the size of the
  // log-likelihood. A term is the logarithm of a sum of at most three
  // products of exp and of the logistic function, to a few units of 1 and
  // of itself (of a mixture, whose genotypes' terms weighted by their
  // posterior weights sum to no more than it); its linear predictors are
  // rounded by K + 1 units of the sizes of their products, which move the
  // term by no more.
  return summed_likelihood_rounding(model.n, log_likelihood, p + g, predictor);
}

double logistic_missing_data_change(MissingDataModel const& model, double const* theta, double const* reference,
                                    LogisticChangeWork* work) {
  int const p = model.p, g = model.g, K = p + g;
  std::size_t const n = std::size_t(std::max(model.n, 0));
  if (work->columns.size() < std::size_t(K) * n) {
    work->columns.resize(std::size_t(K) * n);
  }
  if (work->signs.size() < n) {
    work->signs.resize(n);
  }
  std::vector<double> change(static_cast<std::size_t>(K));
  for (int j = 0; j < K; ++j) {
    change[std::size_t(j)] = theta[j] - reference[j];
  }
  // Each genotype's share of the linear predictor at theta, of its move,
  // and of the linear predictor at reference: where the last is the same
  // for every genotype (no genetic effect there), each sample's posterior
  // weights at reference are its genotype probabilities.
  double genetic_eta[3], genetic_move[3], genetic_reference[3];
  for (int k = 0; k < 3; ++k) {
    genetic_eta[k] = genetic_move[k] = genetic_reference[k] = 0;
    for (int j = 0; j < g; ++j) {
      genetic_eta[k] += model.coding[k][j] * theta[p + j];
      genetic_move[k] += model.coding[k][j] * change[std::size_t(p + j)];
      genetic_reference[k] += model.coding[k][j] * reference[p + j];
    }
  }
  bool const prior_weights =
      genetic_reference[0] == genetic_reference[1] && genetic_reference[1] == genetic_reference[2];
  double* const columns = work->columns.data();
  double* const signs = work->signs.data();
  std::size_t certain_samples = 0;
  double mixed = 0;
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    double const sign = impl::at(*model.outcome, i, 1) == 1.0 ? 1.0 : -1.0;
    int const certain = impl::certain_genotype(q);
    if (certain >= 0) {
      std::size_t const r = certain_samples++;
      for (int j = 0; j < p; ++j) {
        columns[std::size_t(j) * n + r] = impl::at(*model.covariates, i, j + 1);
      }
      for (int j = 0; j < g; ++j) {
        columns[std::size_t(p + j) * n + r] = model.coding[certain][j];
      }
      signs[r] = sign;
      continue;
    }
    // Signed by the outcome, so that each genotype's likelihood is mu(x).
    double covariate_eta = 0, covariate_move = 0;
    for (int j = 0; j < p; ++j) {
      double const x = impl::at(*model.covariates, i, j + 1);
      covariate_eta += x * theta[j];
      covariate_move += x * change[std::size_t(j)];
    }
    double x[3], move[3];
    bool large = false;
    for (int k = 0; k < 3; ++k) {
      x[k] = sign * (covariate_eta + genetic_eta[k]);
      move[k] = sign * (covariate_move + genetic_move[k]);
      large = large || (q[k] > 0 && !(std::abs(move[k]) <= large_term_move));
    }
    double before[3], w[3];
    if (large || !prior_weights) {
      for (int k = 0; k < 3; ++k) {
        before[k] = logistic_terms(x[k] - move[k]).log_mu;
      }
    }
    if (large) {
      double after[3];
      for (int k = 0; k < 3; ++k) {
        after[k] = logistic_terms(x[k]).log_mu;
      }
      mixed += impl::mix(q, after, w) - impl::mix(q, before, w);
      continue;
    }
    if (!prior_weights) {
      impl::mix(q, before, w);
    }
    double const* const weights = prior_weights ? q : w;
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      if (q[k] > 0) {
        sum += weights[k] * logistic_ratio_less_one(x[k], move[k]);
      }
    }
    mixed += std::log1p(sum);
  }
  std::vector<double const*> column_pointers;
  for (int j = 0; j < K; ++j) {
    column_pointers.push_back(columns + std::size_t(j) * n);
  }
  return logistic_log_likelihood_change(column_pointers.data(), K, theta, change.data(),
                                        std::ptrdiff_t(certain_samples), signs) +
         mixed;
}

void evaluate_normal_mixture(MissingDataModel const& model, double const* b, double variance, NEWMAT::Matrix* posterior,
                             MissingDataEvaluation* result) {
  int const g = model.g;
  impl::start(result, g, g);
  double* rows = result->work.rows.data();
  double mean[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = 0;
    for (int j = 0; j < g; ++j) {
      rows[k * g + j] = model.coding[k][j];
      mean[k] += model.coding[k][j] * b[j];
    }
  }
  // The normal density's constant, with pi to ten significant digits as the
  // results have always been computed; it cancels in every statistic.
  double const log_constant = -0.5 * std::log(2 * variance * 3.141592654);
  double* A = result->weighted_coding_cross_product.Store();
  double* B = result->weighted_coding_outcome.Store();
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, posterior, q)) {
      continue;
    }
    double const e = impl::at(*model.outcome, i, 1);
    double log_terms[3], deviation[3], scaled[3];
    for (int k = 0; k < 3; ++k) {
      deviation[k] = e - mean[k];
      log_terms[k] = log_constant - deviation[k] * deviation[k] / (2 * variance);
      scaled[k] = deviation[k] / variance;
    }
    double w[3];
    int const certain = impl::certain_genotype(q);
    if (certain >= 0) {
      // One certain genotype: its weight is 1, and its share of the missing
      // information S'S - S'S is 0 (see evaluate_logistic_missing_data).
      double const* const c = rows + certain * g;
      w[0] = w[1] = w[2] = 0;
      w[certain] = 1;
      result->log_likelihood += log_terms[certain];
      impl::write_posterior(posterior, i, w);
      impl::add_outer(A, 1.0, c, g);
      double* U = result->score.Store();
      for (int j = 0; j < g; ++j) {
        B[j] += e * c[j];
        U[j] += scaled[certain] * c[j];
      }
      result->weighted_squared_deviations += deviation[certain] * deviation[certain];
      result->weight_sum += 1.0;
      continue;
    }
    result->log_likelihood += impl::mix(q, log_terms, w);
    impl::write_posterior(posterior, i, w);
    for (int k = 0; k < 3; ++k) {
      impl::add_outer(A, w[k], rows + k * g, g);
      for (int j = 0; j < g; ++j) {
        B[j] += w[k] * e * rows[k * g + j];
      }
      result->weighted_squared_deviations += w[k] * deviation[k] * deviation[k];
      result->weight_sum += w[k];
    }
    impl::add_score_terms(w, scaled, result, g);
  }
  impl::symmetrise(&result->weighted_coding_cross_product);
  impl::symmetrise(&result->missing_information);
  result->complete_information = result->weighted_coding_cross_product / variance;
}

namespace impl {
namespace {
// The log-likelihood of the normal mixture at (b, v), with its score and
// observed information in the g means' parameters and the variance
// together (g + 1 values, the variance last): Louis' identity over the
// posterior weights, with the complete-data score of genotype k
// (d c_k / v, -1 / (2 v) + d^2 / (2 v^2)) and minus its second derivative
// (c_k c_k' / v, d c_k / v^2, d^2 / v^3 - 1 / (2 v^2)), d being the
// outcome less the genotype's mean, and the number of samples that carry
// genotype probabilities into *weight_sum (the sum of their posterior
// weights). The constant of the density is that of
// evaluate_normal_mixture. Never throws.
double normal_mixture_newton_terms(MissingDataModel const& model, double const* b, double v, Eigen::VectorXd* score,
                                   Eigen::MatrixXd* information, Eigen::MatrixXd* complete, double* weight_sum) {
  int const g = model.g, K = g + 1;
  // At most three parameters: the sums are plain arrays on the stack, the
  // information summed on its lower triangle.
  double U[3] = {0, 0, 0};
  double I[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The weighted cross products of the codings, sum of w c c'.
  double A[2][2] = {{0, 0}, {0, 0}};
  double mean[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = 0;
    for (int j = 0; j < g; ++j) {
      mean[k] += model.coding[k][j] * b[j];
    }
  }
  double const log_constant = -0.5 * std::log(2 * v * 3.141592654);
  double log_likelihood = 0;
  *weight_sum = 0;
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    double const e = at(*model.outcome, i, 1);
    double log_terms[3], d[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = e - mean[k];
      log_terms[k] = log_constant - d[k] * d[k] / (2 * v);
    }
    double w[3];
    // A sample of one certain genotype has it as its only posterior weight,
    // and its complete-data score is its score: their spread is 0.
    int const certain = impl::certain_genotype(q);
    if (certain >= 0) {
      w[0] = w[1] = w[2] = 0;
      w[certain] = 1;
      log_likelihood += log_terms[certain];
    } else {
      log_likelihood += mix(q, log_terms, w);
    }
    *weight_sum += 1.0;
    double sample[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      if (!(w[k] > 0)) {
        continue;
      }
      double const* c = model.coding[k];
      double S[3];
      for (int j = 0; j < g; ++j) {
        S[j] = d[k] * c[j] / v;
      }
      S[g] = -0.5 / v + d[k] * d[k] / (2 * v * v);
      for (int j = 0; j < K; ++j) {
        sample[j] += w[k] * S[j];
      }
      // Minus the complete-data second derivative, less the spread of the
      // complete-data score, both over the posterior weights.
      for (int j = 0; j < g; ++j) {
        for (int l = 0; l <= j; ++l) {
          A[j][l] += w[k] * c[j] * c[l];
          I[j][l] += w[k] * c[j] * c[l] / v;
        }
        I[g][j] += w[k] * d[k] * c[j] / (v * v);
      }
      I[g][g] += w[k] * (d[k] * d[k] / (v * v * v) - 0.5 / (v * v));
      if (certain < 0) {
        for (int j = 0; j < K; ++j) {
          for (int l = 0; l <= j; ++l) {
            I[j][l] -= w[k] * S[j] * S[l];
          }
        }
      }
    }
    if (certain < 0) {
      for (int j = 0; j < K; ++j) {
        for (int l = 0; l <= j; ++l) {
          I[j][l] += sample[j] * sample[l];
        }
      }
    }
    for (int j = 0; j < K; ++j) {
      U[j] += sample[j];
    }
  }
  score->resize(K);
  information->resize(K, K);
  complete->resize(g, g);
  for (int j = 0; j < K; ++j) {
    (*score)(j) = U[j];
    for (int l = 0; l <= j; ++l) {
      (*information)(j, l) = (*information)(l, j) = I[j][l];
      if (j < g) {
        (*complete)(j, l) = (*complete)(l, j) = A[j][l] / v;
      }
    }
  }
  return log_likelihood;
}
}  // namespace
}  // namespace impl

bool genetic_coding_determined(MissingDataModel const& model) {
  int const p = model.p, g = model.g, K = p + g;
  // The pairs of genotypes (0 and 1, 0 and 2, 1 and 2) that some sample
  // may carry both of.
  bool pair[3] = {false, false, false};
  for (int i = 1; i <= model.n && !(pair[0] && pair[1] && pair[2]); ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    pair[0] = pair[0] || (q[0] > 0 && q[1] > 0);
    pair[1] = pair[1] || (q[0] > 0 && q[2] > 0);
    pair[2] = pair[2] || (q[1] > 0 && q[2] > 0);
  }
  int const first[3] = {0, 0, 1}, second[3] = {1, 2, 2};
  Eigen::MatrixXd differences = Eigen::MatrixXd::Zero(g, g);
  double size = 0;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < g; ++j) {
      size = std::max(size, std::abs(model.coding[k][j]));
    }
  }
  for (int m = 0; m < 3; ++m) {
    if (pair[m]) {
      Eigen::VectorXd d(g);
      for (int j = 0; j < g; ++j) {
        d(j) = model.coding[second[m]][j] - model.coding[first[m]][j];
      }
      differences += d * d.transpose();
    }
  }
  // The differences of codings are of the size of the codings or 0.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const spread(differences, Eigen::EigenvaluesOnly);
  if (size > 0 && spread.eigenvalues()(0) > 1e-12 * size * size) {
    return true;
  }
  // The cross products of the rows of positive probability.
  Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(K, K);
  Eigen::VectorXd row(K);
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (!impl::normalised_probabilities(model, i, nullptr, q)) {
      continue;
    }
    for (int j = 0; j < p; ++j) {
      row(j) = impl::at(*model.covariates, i, j + 1);
    }
    for (int k = 0; k < 3; ++k) {
      if (q[k] > 0) {
        for (int j = 0; j < g; ++j) {
          row(p + j) = model.coding[k][j];
        }
        gram.selfadjointView<Eigen::Lower>().rankUpdate(row);
      }
    }
  }
  gram = gram.selfadjointView<Eigen::Lower>();
  ColumnProjection const projection = project_columns(gram, K);
  for (int j = p; j < K; ++j) {
    if (!(projection.shares(j) > dependent_share_limit)) {
      return false;
    }
  }
  return true;
}

Eigen::MatrixXd observed_information(MissingDataEvaluation const& evaluation) {
  return impl::as_eigen(evaluation.complete_information) - impl::as_eigen(evaluation.missing_information);
}

LogisticMissingDataClimb::LogisticMissingDataClimb(MissingDataModel const& model, LogisticClimbStorage* storage)
    : m_model(model), m_storage(storage ? *storage : m_own_storage) {
  int const n = model.n, p = model.p, g = model.g;
  // Columns: p covariates, 3 g codings (genotype k's column j at p + k g
  // + j), 3 probabilities, the sign. Every entry is written below.
  int const columns = p + 3 * g + 3 + 1;
  std::size_t const column_size = std::size_t(std::max(n, 0));
  std::vector<double>& values = m_storage.values;
  if (values.size() < std::size_t(columns) * column_size) {
    values.resize(std::size_t(columns) * column_size);
  }
  auto column = [&values, column_size](int c) { return values.data() + std::size_t(c) * column_size; };
  std::vector<SampleRange>& samples = m_storage.samples;
  samples.clear();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      column(j)[i] = impl::at(*model.covariates, i + 1, j + 1);
    }
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < g; ++j) {
        column(p + k * g + j)[i] = model.coding[k][j];
      }
    }
    double q[3] = {0, 0, 0};
    if (impl::normalised_probabilities(model, i + 1, nullptr, q)) {
      core::impl::append_sample(&samples, i);
    }
    for (int k = 0; k < 3; ++k) {
      column(p + 3 * g + k)[i] = q[k];
    }
    column(columns - 1)[i] = impl::at(*model.outcome, i + 1, 1) == 1.0 ? 1.0 : -1.0;
  }
  std::vector<double const*>& pointers = m_storage.columns;
  pointers.clear();
  for (int c = 0; c < columns; ++c) {
    pointers.push_back(column(c));
  }
  m_mixture.common = p;
  m_mixture.common_columns = pointers.data();
  m_mixture.levels = 3;
  m_mixture.level_columns = g;
  m_mixture.level_column = pointers.data() + p;
  m_mixture.probabilities = pointers.data() + p + 3 * g;
  m_mixture.sign = pointers[std::size_t(columns - 1)];
}

double LogisticMissingDataClimb::evaluate(Eigen::VectorXd const& theta) {
  int const K = m_model.p + m_model.g;
  if (m_theta.size() == K && m_theta == theta) {
    return m_value;
  }
  m_theta = theta;
  m_evaluation_made = false;
  m_mixture.common_beta = theta.data();
  m_mixture.level_beta = theta.data() + m_model.p;
  m_score.resize(K);
  m_information.resize(K, K);
  // The kernel writes the Hessian row major; it is symmetric.
  m_value =
      logistic_mixture_derivatives(m_mixture, m_storage.samples, &m_storage.work, m_score.data(), m_information.data());
  m_information = -m_information;
  return m_value;
}

double LogisticMissingDataClimb::value_at(Eigen::VectorXd const& theta) {
  int const K = m_model.p + m_model.g;
  if (m_theta.size() == K && m_theta == theta) {
    return m_value;
  }
  m_mixture.common_beta = theta.data();
  m_mixture.level_beta = theta.data() + m_model.p;
  return logistic_mixture_derivatives(m_mixture, m_storage.samples, &m_storage.work, nullptr, nullptr);
}

void LogisticMissingDataClimb::take(Eigen::VectorXd const& theta, MissingDataEvaluation const& evaluation) {
  int const K = m_model.p + m_model.g;
  m_theta = theta;
  MissingDataEvaluation& own = m_storage.evaluation;
  if (&evaluation != &own) {
    own = evaluation;
  }
  m_evaluation_made = true;
  m_value = own.log_likelihood;
  m_score = Eigen::Map<Eigen::VectorXd const>(own.score.Store(), K);
  m_information = observed_information(own);
}

MissingDataEvaluation const& LogisticMissingDataClimb::evaluation() {
  if (!m_evaluation_made) {
    evaluate_logistic_missing_data(m_model, m_theta.data(), nullptr, &m_storage.evaluation);
    m_evaluation_made = true;
  }
  return m_storage.evaluation;
}

double LogisticMissingDataClimb::largest_move(Eigen::VectorXd const& step) {
  // Bounded first without a pass over the samples, which settles most
  // fits' last step.
  double const bound = impl::move_bound(m_model, step);
  if (bound <= settled_move_limit) {
    return bound;
  }
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return logistic_mixture_largest_move(m_mixture, m_storage.samples, step.data());
}

double LogisticMissingDataClimb::least_move(Eigen::VectorXd const& step) {
  return impl::least_move(m_model, step);
}

namespace impl {
namespace {
// The model of some of a model's samples, its rows copied into the
// matrices given.
MissingDataModel subset_model(MissingDataModel const& model, std::vector<int> const& samples,
                              NEWMAT::Matrix* covariates, NEWMAT::Matrix* outcome, NEWMAT::Matrix* probabilities) {
  for (std::size_t s = 0; s < samples.size(); ++s) {
    int const r = int(s) + 1, i = samples[s];
    for (int j = 1; j <= model.p; ++j) {
      (*covariates)(r, j) = at(*model.covariates, i, j);
    }
    (*outcome)(r, 1) = at(*model.outcome, i, 1);
    for (int k = 1; k <= 3; ++k) {
      (*probabilities)(r, k) = at(*model.probabilities, i, k);
    }
  }
  MissingDataModel subset = model;
  subset.n = int(samples.size());
  subset.covariates = covariates;
  subset.outcome = outcome;
  subset.probabilities = probabilities;
  return subset;
}

// The logistic model of some of a model's samples, with its rows copied:
// the kernel's copy of them is made of the subset's rows alone.
class SampleSubsetClimb : public ClimbedLikelihood {
public:
  SampleSubsetClimb(MissingDataModel const& model, std::vector<int> const& samples)
      : m_covariates(int(samples.size()), std::max(model.p, 1)),
        m_outcome(int(samples.size()), 1),
        m_probabilities(int(samples.size()), 3),
        m_model(subset_model(model, samples, &m_covariates, &m_outcome, &m_probabilities)),
        m_climb(m_model) {}
  Eigen::Index number_of_parameters() const override { return m_climb.number_of_parameters(); }
  double evaluate(Eigen::VectorXd const& theta) override { return m_climb.evaluate(theta); }
  double value_at(Eigen::VectorXd const& theta) override { return m_climb.value_at(theta); }
  Eigen::VectorXd const& score() const override { return m_climb.score(); }
  Eigen::MatrixXd const& information() const override { return m_climb.information(); }
  Eigen::VectorXd damping() const override { return m_climb.damping(); }
  double largest_move(Eigen::VectorXd const& step) override { return impl::largest_move(m_model, step); }
  double least_move(Eigen::VectorXd const& step) override { return m_climb.least_move(step); }

private:
  NEWMAT::Matrix m_covariates, m_outcome, m_probabilities;
  MissingDataModel m_model;
  LogisticMissingDataClimb m_climb;
};
}  // namespace
}  // namespace impl

namespace impl {
namespace {
double const small_coding = 0.05;
}  // namespace
}  // namespace impl

std::unique_ptr<ClimbedLikelihood> logistic_missing_data_screen(MissingDataModel const& model,
                                                                Eigen::VectorXd const& at,
                                                                MissingDataEvaluation const& evaluation) {
  if (model.covariate_bounds.size() != std::size_t(model.p)) {
    return nullptr;
  }
  // The genotype most samples are certain of, and the samples that are not.
  int certain_of[3] = {0, 0, 0};
  std::vector<int> genotype(std::size_t(model.n) + 1, -1);
  for (int i = 1; i <= model.n; ++i) {
    double q[3];
    if (impl::normalised_probabilities(model, i, nullptr, q)) {
      genotype[std::size_t(i)] = impl::certain_genotype(q);
      if (genotype[std::size_t(i)] >= 0) {
        ++certain_of[genotype[std::size_t(i)]];
      }
    }
  }
  int const common = int(std::max_element(certain_of, certain_of + 3) - certain_of);
  // The others' rows have the common genotype's centred coding, which must
  // be small (a variant of frequency below 2.5%): a start with a genetic
  // effect at 3 then moves their linear predictors by no more than 0.15,
  // within the reach of their expansion.
  for (int j = 0; j < model.g; ++j) {
    if (!(std::abs(model.coding[common][j]) <= impl::small_coding)) {
      return nullptr;
    }
  }
  std::vector<int> few;
  for (int i = 1; i <= model.n; ++i) {
    // Samples without probability add nothing to either part.
    double const total = impl::at(*model.probabilities, i, 1) + impl::at(*model.probabilities, i, 2) +
                         impl::at(*model.probabilities, i, 3);
    if (genotype[std::size_t(i)] != common && total > 0 && std::isfinite(total)) {
      few.push_back(i);
    }
  }
  if (few.empty() || few.size() * 3 > std::size_t(model.n)) {
    return nullptr;
  }
  if (!std::isfinite(evaluation.log_likelihood)) {
    return nullptr;
  }
  // The others' linear predictors: the covariates' and that of the common
  // genotype's coding.
  auto rest_move = [&model, common](Eigen::VectorXd const& step) {
    double move = 0;
    for (int j = 0; j < model.p; ++j) {
      move += model.covariate_bounds[std::size_t(j)] * std::abs(step(j));
    }
    double genetic = 0;
    for (int j = 0; j < model.g; ++j) {
      genetic += model.coding[common][j] * step(model.p + j);
    }
    move += std::abs(genetic);
    return step.allFinite() ? move : std::numeric_limits<double>::quiet_NaN();
  };
  int const K = model.p + model.g;
  return std::unique_ptr<ClimbedLikelihood>(new SplitLikelihood(
      std::unique_ptr<ClimbedLikelihood>(new impl::SampleSubsetClimb(model, few)), at, evaluation.log_likelihood,
      Eigen::Map<Eigen::VectorXd const>(evaluation.score.Store(), K), observed_information(evaluation),
      impl::as_eigen(evaluation.complete_information).diagonal(), rest_move));
}

NormalMixtureClimb::NormalMixtureClimb(MissingDataModel const& model) : m_model(model) {}

double NormalMixtureClimb::evaluate(Eigen::VectorXd const& theta) {
  int const g = m_model.g;
  if (m_theta.size() == g + 1 && m_theta == theta) {
    return m_value;
  }
  m_theta = theta;
  double const v = theta(g);
  if (!(v > 0) || !theta.allFinite()) {
    m_value = -std::numeric_limits<double>::infinity();
    m_score = Eigen::VectorXd::Zero(g + 1);
    m_information = Eigen::MatrixXd::Constant(g + 1, g + 1, std::numeric_limits<double>::quiet_NaN());
    m_complete = Eigen::MatrixXd::Zero(g, g);
    return m_value;
  }
  m_value =
      impl::normal_mixture_newton_terms(m_model, theta.data(), v, &m_score, &m_information, &m_complete, &m_weight_sum);
  return m_value;
}

Eigen::VectorXd NormalMixtureClimb::damping() const {
  int const g = m_model.g;
  Eigen::VectorXd scale(g + 1);
  scale.head(g) = m_complete.diagonal();
  // The complete-data information of the variance, n / (2 v^2).
  double const v = m_theta(g);
  scale(g) = m_weight_sum / (2 * v * v);
  return scale;
}

double NormalMixtureClimb::largest_move(Eigen::VectorXd const& step) {
  int const g = m_model.g;
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double const v = m_theta(g);
  double move = std::abs(step(g)) / v;
  for (int k = 0; k < 3; ++k) {
    double change = 0;
    for (int j = 0; j < g; ++j) {
      change += m_model.coding[k][j] * step(j);
    }
    move = std::max(move, std::abs(change) / std::sqrt(v));
  }
  return 100 * move;
}

void NormalMixtureClimb::write_evaluation(double log_likelihood, MissingDataEvaluation* evaluation) const {
  int const g = m_model.g;
  impl::start(evaluation, g, g);
  evaluation->log_likelihood = log_likelihood;
  for (int j = 0; j < g; ++j) {
    evaluation->score(j + 1) = m_score(j);
    for (int l = 0; l < g; ++l) {
      evaluation->complete_information(j + 1, l + 1) = m_complete(j, l);
      evaluation->missing_information(j + 1, l + 1) = m_complete(j, l) - m_information(j, l);
    }
  }
}

NEWMAT::Matrix schur_complement(NEWMAT::Matrix const& A, int g) {
  int const K = A.Nrows();
  if (K == g) {
    return A;
  }
  typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMajorMatrix;
  Eigen::MatrixXd const given = information_given_others(Eigen::Map<RowMajorMatrix const>(A.Store(), K, K), g);
  NEWMAT::Matrix result(g, g);
  Eigen::Map<RowMajorMatrix>(result.Store(), g, g) = given;
  return result;
}

IterationState iteration_state(double previous, double current, double tolerance, int step, int max_steps) {
  double const change = std::abs(current - previous);
  if (!std::isfinite(change)) {
    return IterationState::failed;
  }
  if (change <= tolerance) {
    return IterationState::converged;
  }
  return step >= max_steps ? IterationState::reached_limit : IterationState::go_on;
}

}  // namespace core
