/*
 * Lets tests written for five separate fields accept whole records; a SNPIdentifyingData2 is first
 * converted, so its joined identifiers arrive as the SNPID.
 */
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
SNPIdentifyingDataTest::~SNPIdentifyingDataTest() {}

bool SNPIdentifyingDataTest::operator()(SNPIdentifyingData const& data) const {
  return operator()(data.get_SNPID(), data.get_rsid(), data.get_position(), data.get_first_allele(),
                    data.get_second_allele());
}

bool SNPIdentifyingDataTest::operator()(SNPIdentifyingData2 const& data) const {
  return operator()(SNPIdentifyingData(data));
}
}  // namespace genfile
