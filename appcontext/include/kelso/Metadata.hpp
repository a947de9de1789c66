// The options of one run, as the results outputters record them with the
// analysis. The option framework fills it and the outputters read it, so it
// lives here, below both, to keep the libraries free of cycles.
#ifndef KELSO_METADATA_HPP
#define KELSO_METADATA_HPP

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelso {
// Option name (leading dash included, ordered byte-wise) to the pair of
// (value texts, source text); the source is "user-supplied" or "default".
typedef std::map<std::string, std::pair<std::vector<std::string>, std::string>> Metadata;
}  // namespace kelso

#endif
