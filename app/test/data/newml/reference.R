# Reference values of the -method newml end-to-end runs (newml_tests.sh),
# computed once from the fixture files with R's own fitters and kept as
# constants in the test: logistic regression by glm, baseline-category
# multinomial logit by nnet::multinom, and Bayes factors by a Laplace
# approximation built here from optim's maximum and a numerical Hessian.
# Run as: Rscript reference.R (in this folder).
library(nnet)

samples <- read.table("cohort.sample", header = TRUE, skip = 0, stringsAsFactors = FALSE,
                      na.strings = "NA")[-1, ]
samples$age <- as.numeric(samples$age)
samples$bmi <- as.numeric(samples$bmi)
samples$status <- as.numeric(samples$status)
gen <- read.table("cohort.gen", header = FALSE, stringsAsFactors = FALSE)
dosage <- function(rsid) {
  row <- as.numeric(gen[gen$V3 == rsid, -(1:6)])
  p <- matrix(row, ncol = 3, byrow = TRUE)
  p[, 2] + 2 * p[, 3]
}
# On X a male's call (homozygote coding) is one allele: 0 or 1; a female's
# genotype counts as half her allele count, so that both range from 0 to 1.
x_dosage <- function(rsid) {
  d <- dosage(rsid)
  male <- samples$sex %in% "male"
  female <- samples$sex %in% "female"
  ifelse(male, d / 2, ifelse(female, d / 2, NA))
}
show <- function(label, value) cat(sprintf("%-40s %.10g\n", label, value))

lrt <- function(null, alt) {
  s <- 2 * (as.numeric(logLik(alt)) - as.numeric(logLik(null)))
  pchisq(s, df = attr(logLik(alt), "df") - attr(logLik(null), "df"), lower.tail = FALSE)
}

logistic_case <- function(label, g, formula_null, formula_alt, data) {
  data$g <- g
  keep <- complete.cases(data[, all.vars(formula_alt)])
  d <- data[keep, ]
  null <- glm(formula_null, family = binomial, data = d, control = glm.control(epsilon = 1e-14, maxit = 100))
  alt <- glm(formula_alt, family = binomial, data = d, control = glm.control(epsilon = 1e-14, maxit = 100))
  show(paste(label, "samples"), nrow(d))
  show(paste(label, "null_ll"), as.numeric(logLik(null)))
  show(paste(label, "ll"), as.numeric(logLik(alt)))
  show(paste(label, "lrt_pvalue"), lrt(null, alt))
  co <- summary(alt)$coefficients
  for (term in rownames(co)) {
    if (grepl("^g|^a_|^h_", term)) {
      show(paste(label, "beta", term), co[term, 1])
      show(paste(label, "se", term), co[term, 2])
      show(paste(label, "wald", term), co[term, 4])
    }
  }
}

# Binary phenotype, additive model, covariates age and bmi.
for (rsid in c("rs1", "rs3")) {
  logistic_case(rsid, dosage(rsid), status ~ age + bmi, status ~ g + age + bmi, samples)
}
logistic_case("rsX", x_dosage("rsX"), status ~ age + bmi, status ~ g + age + bmi, samples)

# Interaction of the additive dosage with (raw) age.
logistic_case("rs3 interaction", dosage("rs3"), status ~ age + bmi, status ~ g + g:age + age + bmi, samples)

# General model stratified by site: an additive and a heterozygote
# predictor in each stratum; the sample without a site takes no part.
g <- dosage("rs1")
strata <- samples
strata$a_north <- ifelse(strata$site %in% "north", g, 0)
strata$h_north <- ifelse(strata$site %in% "north", as.numeric(g == 1), 0)
strata$a_south <- ifelse(strata$site %in% "south", g, 0)
strata$h_south <- ifelse(strata$site %in% "south", as.numeric(g == 1), 0)
strata <- strata[!is.na(strata$site), ]
logistic_case("rs1 stratified", rep(0, nrow(strata)), status ~ age + bmi,
              status ~ a_north + h_north + a_south + h_south + age + bmi, strata)

# Three-level phenotype: multinomial logit against the first level in
# sorted order ("high"), LR on 2 degrees of freedom.
for (rsid in c("rs2")) {
  d <- samples
  d$g <- dosage(rsid)
  d$grade <- factor(d$grade, levels = c("high", "low", "mid"))
  d <- d[complete.cases(d[, c("grade", "g", "age", "bmi")]), ]
  null <- multinom(grade ~ age + bmi, data = d, reltol = 1e-14, maxit = 1000, trace = FALSE)
  alt <- multinom(grade ~ g + age + bmi, data = d, reltol = 1e-14, maxit = 1000, trace = FALSE, Hess = TRUE)
  show(paste(rsid, "multinomial samples"), nrow(d))
  show(paste(rsid, "multinomial null_ll"), as.numeric(logLik(null)))
  show(paste(rsid, "multinomial ll"), as.numeric(logLik(alt)))
  show(paste(rsid, "multinomial lrt_pvalue"), lrt(null, alt))
  co <- coef(alt)
  se <- sqrt(diag(solve(alt$Hessian)))
  show(paste(rsid, "multinomial beta low"), co["low", "g"])
  show(paste(rsid, "multinomial beta mid"), co["mid", "g"])
  show(paste(rsid, "multinomial se low"), se["low:g"])
  show(paste(rsid, "multinomial se mid"), se["mid:g"])
}

# Bayes factor by the Laplace approximation, no covariates: normal priors
# N(0, 1) on the intercept and N(0, 0.5^2) on the additive effect, whose
# predictor is centred at the mean dosage of the samples used, so that the
# intercept is that at the mean genotype.
laplace <- function(y, X, sds) {
  log_posterior <- function(b) {
    t <- X %*% b
    sum(y * t - log1p(exp(t))) + sum(dnorm(b, 0, sds, log = TRUE))
  }
  fit <- optim(rep(0, ncol(X)), function(b) -log_posterior(b), method = "BFGS",
               control = list(reltol = 1e-15, maxit = 10000))
  H <- optimHess(fit$par, function(b) -log_posterior(b))
  list(value = -fit$value, evidence = -fit$value + ncol(X) / 2 * log(2 * pi) - 0.5 * log(det(H)), par = fit$par)
}
for (rsid in c("rs1", "rs3")) {
  d <- data.frame(y = samples$status, g = dosage(rsid))
  d <- d[complete.cases(d), ]
  centred <- d$g - mean(d$g)
  null <- laplace(d$y, matrix(1, nrow(d), 1), 1)
  alt <- laplace(d$y, cbind(1, centred), c(1, 0.5))
  show(paste(rsid, "bayesian null_ll"), null$value)
  show(paste(rsid, "bayesian ll"), alt$value)
  show(paste(rsid, "bayesian beta"), alt$par[2])
  show(paste(rsid, "bayesian log10_bf"), (alt$evidence - null$evidence) / log(10))
}
