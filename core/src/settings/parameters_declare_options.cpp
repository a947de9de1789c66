// The program's command-line vocabulary: eleven groups of options and the
// relations between them. The help listing shows the groups in this order.
// Options read as numbers say what their values must be, for the message
// about a value that is not a number; the ranges they name are those that
// check_value_ranges enforces.
#include "core/parameters.hpp"

#include "appcontext/get_current_time_as_string.hpp"

namespace core {
// Registers the options that the program accepts on the OptionProcessor passed in, and leaves the
// results there; it reads no option values itself. Indexing by name gives an option's entry, and
// the chained setters on it record help text, how many values it takes, defaults and the wording
// used for a bad value. Relations between options refer to them by name and stand after the
// declarations of the options they join. Names and group titles are plain strings, so the compiler
// catches no mismatch: a renamed option has to be changed in its relations and wherever its value
// is looked up.
void parameters::declare_options(appcontext::OptionProcessor& options) {
  // The time is read once and kept, so that the default -analysis_name and -analysis_description
  // carry the same start time. Reading it separately for each could give two times a second apart.
  std::string const started = appcontext::get_current_time_as_string();
  // These two names are handed to the processor through setters of their own and stand before the
  // first declare_group, so they belong to none of the groups below.
  options.set_help_option_name("-help");
  options.set_spec_option_name("-print_parameter_spec");

  options.declare_group("INPUT OPTIONS");
  // This is the one option marked as required. It takes values up to the next option so that
  // several pairs can be given at once: -data a.gen a.sample b.gen b.sample is four values, making
  // two pairs.
  options["-data"]
      .set_description("specify data files for analysis in .gen and .sample pairs. Automatic detection of .gz files.")
      .set_takes_values_until_next_option()
      .set_is_required();
  options["-filetype"]
      .set_description("Specify the file type (gen, vcf, bed, ...) of the input file supplied to -data.")
      .set_takes_single_value()
      .set_default_value("guess");
  options["-missing_code"]
      .set_description(
          "missing code(s) for covariates and phenotypes. This can be a comma-separated list of string values. The "
          "codes given replace the default: with -missing_code -9 an NA is no longer missing, and -missing_code -9,NA "
          "keeps both.")
      .set_takes_single_value()
      .set_default_value("NA")
      .set_value_kind("missing codes");
  options["-genotype_field"]
      .set_description("name of field to use from VCF file.")
      .set_takes_single_value()
      .set_value_kind("a field name");
  // On the phred scale a value Q stands for the probability 10^(-Q/10), so 0 means 1, 10 means 0.1
  // and 30 means 0.001. Small numbers are therefore the likely genotypes, the reverse of the
  // identity scale, and reading a file on the wrong scale changes the meaning of its calls.
  options["-genotype_probability_scale"]
      .set_description(
          "Specify a scale to use when interpreting probability data in input files. Possible choices are \"identity\" "
          "or \"phred\", which treats probability data as phred-scaled.")
      .set_takes_single_value()
      .set_default_value("identity");
  options["-assume_chromosome"]
      .set_description(
          "Treat each SNP whose chromosome cannot be determined as though it lies on the specified chromosome.")
      .set_takes_single_value()
      .set_default_value("NA");
  // The limit is on the sum over a call's genotypes, not on the largest of them. With the default
  // of 0.1, probabilities 0.03, 0.02 and 0.01 sum to 0.06 and the call counts as missing, while
  // 0.3, 0.3 and 0.3 sum to 0.9 and the call is kept, however uncertain it is.
  options["-total_prob_limit"]
      .set_description(
          "Specify that TAMSEL should treat as missing any genotype calls where the sum of probabilities is less than "
          "the given value.")
      .set_takes_single_value()
      .set_default_value(0.1)
      .set_value_kind("a number from 0 to 1");
  // A haploid sample has one allele, but the data hold genotypes of two. One that carries allele B
  // appears as BB under "hom" and as AB under "het", so the setting decides which genotype column
  // is read as carrying B.
  options["-haploid_genotype_coding"]
      .set_description(
          "Specify whether haploid samples (e.g. males on the non-pseudoautosomal region of the X chromosome) are "
          "coded as heterozygotes (\"het\") or homozygotes (\"hom\").  You can also ask TAMSEL to guess (\"guess\")")
      .set_takes_single_value()
      .set_default_value("hom");

  options.declare_group("OUTPUT OPTIONS");
  options["-o"].set_description("name of output file.").set_takes_single_value().set_value_kind("a file name");
  options["-odb"]
      .set_description(
          "Specify that TAMSEL should interpret the output file as a sqlite3 database, and output results to a table "
          "of the specified name.")
      .set_takes_single_value()
      .set_value_kind("a file name");
  // The view's name is the table's name with View added: results stored in a table called Scan can
  // be read through ScanView.
  options["-table_name"]
      .set_description(
          "Specify that results should be stored in a table of the given name (when using -odb). In addition, a view "
          "named \"<a>View\" will also be created; results can be viewed using a command such as\n$ sqlite3 <output "
          "file> \"SELECT * FROM <a>View\"")
      .set_takes_single_value()
      .set_value_kind("a table name");
  // An entry with a description and no set_takes call is a plain switch: it is either present or
  // absent and takes no value.
  options["-use_long_column_naming_scheme"].set_description(
      "Specify that TAMSEL should name association test columns using long names, as in previous releases. When using "
      "this option, column names include the phenotype being tested, the covariates, and the model fitting method.");
  options["-log"].set_description("name of log file.").set_takes_single_value().set_value_kind("a file name");
  // Both options name where the results go, one as a file and the other as a database, so a run
  // may give one or the other.
  options.option_excludes_option("-o", "-odb");

  options.declare_group("EXCLUSION OPTIONS");
  options["-exclude_samples"].set_description("list of samples to be excluded.").set_takes_values_until_next_option();
  options["-include_samples"]
      .set_description("list of samples to be included (i.e. those not in this list will be excluded).")
      .set_takes_values_until_next_option();
  // Each use takes one condition, and the raised multiplicity lets the option be repeated, up to
  // 100 times, to give several. The sample lists above work the other way, with many values after
  // one use of the option.
  options["-exclude_samples_where"]
      .set_description("Specify conditions under which samples will be excluded.")
      .set_takes_single_value()
      .set_maximum_multiplicity(100)
      .set_value_kind("a condition, name=value");
  options["-include_samples_where"]
      .set_description("Specify a condition under which samples will be included.")
      .set_takes_single_value()
      .set_maximum_multiplicity(100)
      .set_value_kind("a condition, name=value");
  options["-exclude_snps"]
      .set_description("list of snps to be excluded.")
      .set_takes_single_value()
      .set_value_kind("the name of a file that lists variants");
  // The comparison is strict: with a threshold of 0.05 a sample whose missing rate is 0.06 is
  // excluded and one at exactly 0.05 stays. No default is declared, so leaving the option out is
  // distinct from giving 0.
  options["-miss_thresh"]
      .set_description(
          "exclude samples with missing rate > a (as taken from the \"missing\" column in the sample file).")
      .set_takes_single_value();

  options.declare_group("ASSOCIATION TESTS");
  options["-frequentist"]
      .set_description("specify which Frequentist tests to fit.")
      .set_takes_values_until_next_option();
  options["-bayesian"].set_description("specify which Bayesian tests to fit ").set_takes_values_until_next_option();
  options["-pheno"]
      .set_description("specify name of phenotype to use.")
      .set_takes_single_value()
      .set_value_kind("a column name");
  options["-baseline_phenotype"]
      .set_description(
          "specify the baseline value of discrete phenotypes.  This is used in multinomial models to set the desired "
          "baseline outcome.")
      .set_takes_single_value()
      .set_value_kind("a level of the phenotype");
  options["-mpheno"]
      .set_description("specify name of multiple continuous phenotypes (P) to use in single test.")
      .set_takes_values_until_next_option()
      .set_hidden();
  options["-method"]
      .set_description(
          "method used to fit model, this can be one of \"threshold\", \"expected\", \"score\", \"ml\", \"newml\", or "
          "\"em\". ")
      .set_takes_single_value()
      .set_value_kind("a method");
  // With the default of 0.9, a sample with genotype probabilities 0.95, 0.04 and 0.01 can be
  // called as the first genotype, while 0.5, 0.4 and 0.1 give no call. Raising the value gives
  // surer calls but more missing ones.
  options["-call_thresh"]
      .set_description("threshold to use for calling genotypes.")
      .set_takes_single_value()
      .set_default_value(0.9)
      .set_value_kind("a number above 0 and at most 1");
  options["-summary_stats_only"].set_description("Only produce summary statistics.");
  options["-full_parameter_estimates"].set_description(
      "Generate estimates of parameters relating to baseline and covariates, in addition to those for genetic effects. "
      "Currently this applies when using -method newml only.");
  // Summary statistics alone involve no test and no phenotype, so the switch is barred from being
  // combined with the options that ask for either. A new option that requests a test needs a line
  // here too.
  options.option_excludes_option("-summary_stats_only", "-frequentist");
  options.option_excludes_option("-summary_stats_only", "-bayesian");
  options.option_excludes_option("-summary_stats_only", "-pheno");
  options.option_excludes_option("-summary_stats_only", "-mpheno");
  // No default is declared for -method, so a run that names tests must also say how to fit them.
  // The relations chain: -full_parameter_estimates needs -frequentist, which needs -method. As
  // -summary_stats_only excludes -frequentist, it also rules out -full_parameter_estimates without
  // a line of its own.
  options.option_implies_option("-frequentist", "-method");
  options.option_implies_option("-bayesian", "-method");
  options.option_implies_option("-full_parameter_estimates", "-frequentist");

  options.declare_group("SPECIFY COVARIATES TO CONDITION ON IN ASSOCIATION TEST");
  options["-cov_names"].set_description("list names of covariates to use.").set_takes_values_until_next_option();
  options["-cov_all"].set_description("condition on all covariates in sample files.");
  options["-cov_all_discrete"].set_description("condition on all discrete covariates (D) in the sample files.");
  options["-cov_all_continuous"].set_description("condition on all continuous covariates (C) in the sample files.");
  options["-stratify_on"]
      .set_description("Specify that tests should be stratified over the levels of the specified discrete covariate")
      .set_takes_single_value()
      .set_value_kind("a column name");
  options["-interaction"]
      .set_description(
          "Specific to -methods newml.  Specify that TAMSEL should include an interaction term with each of the "
          "specified covariates.")
      .set_takes_values_until_next_option();
  options["-sex_column"]
      .set_description(
          "Specify the name of a column of type D in the sample file(s) which specifies the sex of samples. Values in "
          "the column must be \"f\", \"m\", \"male\" or \"female\".")
      .set_takes_single_value()
      .set_default_value("sex")
      .set_value_kind("a column name");
  // The four ways of choosing covariates are mutually exclusive, which takes one line for each
  // pair: four options make six pairs. A fifth way would need four more lines. Options such as
  // -stratify_on and -interaction are in none of the pairs and can be combined with any of the
  // four.
  options.option_excludes_option("-cov_names", "-cov_all");
  options.option_excludes_option("-cov_names", "-cov_all_discrete");
  options.option_excludes_option("-cov_names", "-cov_all_continuous");
  options.option_excludes_option("-cov_all", "-cov_all_discrete");
  options.option_excludes_option("-cov_all", "-cov_all_continuous");
  options.option_excludes_option("-cov_all_discrete", "-cov_all_continuous");

  options.declare_group("SPECIFY SNPS TO CONDITION ON IN ASSOCIATION TEST");
  options["-condition_on"]
      .set_description(
          "condition on additive, dominant, recessive, heterozygote or general (additive + heterozygote) dosages at "
          "the SNPs with specified snp or rsids.")
      .set_takes_values_until_next_option();
  // The group is named by its title, which must match the text given to declare_group exactly, so
  // a retitled heading has to be changed here as well. Excluding by group also covers options
  // added to it later, and -sex_column, which sits among the covariates.
  options.option_excludes_group("-summary_stats_only", "SPECIFY COVARIATES TO CONDITION ON IN ASSOCIATION TEST");
  options.option_excludes_group("-summary_stats_only", "SPECIFY SNPS TO CONDITION ON IN ASSOCIATION TEST");

  options.declare_group("BAYESIAN BINARY TRAIT MODEL PRIORS");
  options["-t_prior"].set_description("use t-distribution priors for genetic effects.");
  // The default gives this option a value even when t priors are not wanted, so the presence of a
  // value says nothing about which prior applies; -t_prior is what asks for them. The 3 is also
  // written in the help text and must be kept in step.
  options["-t_df"]
      .set_description("degrees of freedom for tdistribution (default is 3).")
      .set_takes_single_value()
      .set_default_value(3.0)
      .set_value_kind("a number above 0");
  // The number of values depends on the model and the trait, so it cannot be fixed here as it is
  // for the -prior_add family. A trait with 3 outcome levels has N = 2 and takes 2N = 4 values, or
  // 3N = 6 for the general model; case/control is the case N = 1, with 2 or 3.
  options["-prior_sd"]
      .set_description(
          "Prior standard deviations for bayesian model parameters in -method newml. Note only SDs for baseline and "
          "genetic effect parameters (not covariates) should be specified here. For case/control traits this should "
          "take 2 values (add, dom, rec, het models) or 3 values (gen model). For categorical traits with N+1 outcome "
          "levels, 2N or 3N values should be supplied.")
      .set_takes_values_until_next_option()
      .set_value_kind("numbers above 0 (standard deviations)");
  options["-prior_mean"]
      .set_description(
          "Prior means for bayesian model parameters in -method newml. This is optional; if not supplied it is assumed "
          "all prior means are zero.")
      .set_takes_values_until_next_option();
  // Successive set_default_value calls supply the values in order, so there must be as many as
  // set_takes_values states, and their order matters. The values go in pairs of mean and standard
  // deviation: here (0, 1) and then (0, 0.2). A standard deviation of 0.2 is a variance of 0.04.
  options["-prior_add"]
      .set_description("additive model prior parameters.")
      .set_takes_values(4)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.2)
      .set_value_kind("numbers (a mean and a standard deviation, in turn)");
  options["-prior_dom"]
      .set_description("dominant model prior parameters.")
      .set_takes_values(4)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.5)
      .set_value_kind("numbers (a mean and a standard deviation, in turn)");
  options["-prior_rec"]
      .set_description("recessive model prior parameters.")
      .set_takes_values(4)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.5)
      .set_value_kind("numbers (a mean and a standard deviation, in turn)");
  options["-prior_het"]
      .set_description("heterozygote model prior parameters.")
      .set_takes_values(4)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.5)
      .set_value_kind("numbers (a mean and a standard deviation, in turn)");
  // The general model has one more parameter than the single-effect models above, hence three
  // pairs and six values: (0, 1), (0, 0.2) and (0, 0.5).
  options["-prior_gen"]
      .set_description("general model prior parameters.")
      .set_takes_values(6)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.2)
      .set_default_value(0)
      .set_default_value(0.5)
      .set_value_kind("numbers (a mean and a standard deviation, in turn)");
  // Unlike the genetic priors above, the second value is a variance. The default of 1000 is a
  // standard deviation of about 31.6, a very wide prior; a standard deviation copied from one of
  // the other options would have to be squared first.
  options["-prior_cov"]
      .set_description("prior parameters for covariates in bayesian binary trait models.")
      .set_takes_values(2)
      .set_default_value(0)
      .set_default_value(1000)
      .set_value_kind("numbers (a mean and a variance)");

  options.declare_group("BAYESIAN QUANTITATIVE TRAIT MODEL PRIORS");
  // No option in this group declares a default, so there is no fallback value to read when one is
  // left out. The names are close: -prior_qt_V_b is the variance parameter for beta, while
  // -prior_qt_b is the second parameter of the inverse gamma prior.
  options["-prior_qt_mean_b"].set_description("mean for beta in QT models.").set_takes_single_value();
  options["-prior_qt_mean_q"].set_description("mean for q in QT models.").set_takes_single_value();
  options["-prior_qt_V_b"].set_description("variance parameter for beta in QT models.").set_takes_single_value();
  options["-prior_qt_V_q"].set_description("variance parameter for q in QT models.").set_takes_single_value();
  options["-prior_qt_a"]
      .set_description("a parameter for inverse gamma IG(a,b) prior in QT models.")
      .set_takes_single_value();
  options["-prior_qt_b"]
      .set_description("b parameter for inverse gamma IG(a,b) prior in QT models.")
      .set_takes_single_value();
  options["-prior_mqt_c"]
      .set_description(
          "dispersion parameter for inverse-Wishart prior distribution of multi-variate bayesian linear model.")
      .set_takes_single_value();
  options["-prior_mqt_Q"]
      .set_description("Prior for Q parameter of inverse-Wishart distribution of multi-variate bayesian linear model.")
      .set_takes_single_value();

  options.declare_group("BAYESIAN MODEL AVERAGING OPTION");
  // The weights apply to the Bayes factors themselves, and the logarithm is taken afterwards. With
  // weights 1 and 3 and factors 10 and 100, the mean is (10 + 300) / 4 = 77.5, reported as about
  // 1.89; averaging the logarithms would give 1.75.
  options["-mean_bf"]
      .set_description("calculate log10(Mean BF) where the mean BF is a weighted mean with weights w1,...,wn.")
      .set_takes_values_until_next_option()
      .set_value_kind("whole numbers (a weight for each -bayesian model)");

  options.declare_group("OTHER OPTIONS");
  options["-debug"].set_description(
      "Print information to the log file useful for debugging the model fitting process.");
  // This caps the work spent on a fit, while -tolerance, declared further down, sets how close is
  // close enough. A tighter tolerance usually needs more iterations, so the two are best changed
  // together.
  options["-max_iterations"]
      .set_description("set the maximum number of iterations to use when maximising the likelihood functions.")
      .set_takes_single_value()
      .set_default_value(10)
      .set_value_kind("a whole number, 0 or more");
  options["-printids"].set_description("print SNP ids as program runs.");
  // The bounds in this text are for the reader of a message. Changing them here does not change
  // what is accepted; check_value_ranges has to change with them.
  options["-chunk"]
      .set_description("read SNPs in chunks of size x in at a time (default is 100).")
      .set_takes_single_value()
      .set_value_kind("a whole number from 1 to 10000");
  options["-hwe"].set_description("calculate Hardy-Weinberg statistics for each cohort and combined data.");
  options["-snpid"].set_description("analyze only 1 SNP with given id.").set_takes_values_until_next_option();
  options["-range"]
      .set_description("Operate only on SNPs within one of the given ranges.")
      .set_takes_values_until_next_option();
  options["-overlap"].set_description("Operate only on the \"overlap\" set of SNPs common to all cohorts.");
  // The limit of 100 appears both in the help text and as the default, and the two must be kept
  // the same.
  options["-lower_sample_limit"]
      .set_description(
          "TAMSEL relies on asymptotic approximations and by default will only run association tests when there are at "
          "least 100 informative samples.  Use this option to change this limit.")
      .set_takes_single_value()
      .set_default_value(100);
  // The version is made a std::string first, so that + joins text to a string object rather than
  // working on character pointers. Because the start time is part of the default, two runs with
  // the same settings get different names; give a name explicitly when results must be matched by
  // it.
  options["-analysis_name"]
      .set_description(
          "Set the name of the analysis.  This does not affect the analysis but is useful for tagging the result set "
          "with a memorable identifier.")
      .set_takes_single_value()
      .set_default_value("TAMSEL " + std::string(impl::program_version) + " analysis, started " + started);
  options["-analysis_description"]
      .set_description("Specify a textual description of the current analysis.")
      .set_takes_single_value()
      .set_default_value("TAMSEL v" + std::string(impl::program_version) + " analysis, started " + started);
  // Normalising is what happens without this switch, and it sets the unit of the effect sizes.
  // With mean 170 and standard deviation 10, a value of 180 becomes 1, so an effect is then
  // measured in standard deviations instead of the phenotype's own unit.
  options["-use_raw_phenotypes"].set_description(
      "Do not normalise continuous phenotypes to have mean 0 and variance 1.");
  options["-use_raw_covariates"].set_description(
      "Do not normalise continuous covariates to have mean 0 and variance 1.");
  // The transformation depends on the ranks of the samples that remain, so changing the sample
  // exclusions can change the value given to a sample that was kept throughout.
  options["-quantile_normalise_phenotypes"].set_description(
      "Quantile normalise phenotype values (for non-excluded samples) before analysis.");
  // Each probability is divided by the sum for that sample and SNP: 0.6, 0.3 and 0 sum to 0.9 and
  // become about 0.667, 0.333 and 0.
  options["-renorm"].set_description("Normalise genotype call probabilities (per SNP, per individual) to sum to 1.");

  options.declare_group("HIDDEN OPTIONS");
  // Hiding is requested option by option through set_hidden, as it also is for -mpheno in a group
  // above, so an option added here needs its own call if it is to be hidden.
  options["-debugkw"].set_description("print basic test summary info").set_hidden();
  options["-debugkw2"].set_description("print advanced test summary info").set_hidden();
  options["-print_samples"].set_description("print sample files").set_hidden();
  options["-info_limit"]
      .set_description("set limit on information measure")
      .set_takes_single_value()
      .set_hidden()
      .set_value_kind("a number from 0 to 1");
  // The count depends on the test. For 1000 samples and an allele frequency of 0.01, the additive
  // count is 2 x 1000 x 0.01 = 20, while under Hardy-Weinberg proportions the recessive count is
  // 1000 x 0.0001 = 0.1. A limit of 5 would thus keep the additive statistics and drop the
  // recessive ones for the same variant. The default of 0 drops nothing, as counts are not
  // negative.
  options["-minimum_predictor_count"]
      .set_description(
          "Set the minimum number of observations. For additive model test this is an expected minor allele count.  "
          "For nonadditive tests it is the expected count of the dominant, recessive or heterozygote predictor.  "
          "Variants with minor predictor count below this threshhold will still be included in output files, but "
          "without association test statistics.")
      .set_takes_single_value()
      .set_default_value(0)
      .set_value_kind("a number, 0 or more");
  options["-tolerance"]
      .set_description("set tolerance for convergence of iterative algorithms")
      .set_takes_single_value()
      .set_default_value(0.001)
      .set_value_kind("a number above 0");
  options["-onechunk"].set_description("only analyze first chunk").set_hidden();
  // A singular value near 0 means that some columns of the design matrix are almost a linear
  // combination of others, for instance a covariate that nearly copies the genotype. Their
  // separate effects cannot then be estimated reliably.
  options["-singular_value_limit"]
      .set_description(
          "Specify that TAMSEL should refuse to perform the association test at SNPs where the singular value of the "
          "design matrix is less than the given value.")
      .set_takes_single_value()
      .set_hidden()
      .set_value_kind("a number, 0 or more");
  options["-no_clobber"].set_description(
      "Specify that TAMSEL should not overwrite output files.  TAMSEL will do nothing if the output file already "
      "exists.\n");
}
}  // namespace core
