/*
 * Takes over the results sink while guarding against two owners of the same object; running the
 * context does no work and returns at once.
 */
#include "context.hpp"

#include <cassert>
#include <utility>

#include "parameters.hpp"

namespace core {
	context::context( core::parameters& params_ ):
		params( params_ )
	{}

	context::~context() {}

	void context::send_results_to( kelso::Storage::UniquePtr sink ) {
		assert( sink.get() != nullptr );
		if( sink.get() == m_result_sink.get() ) {
			sink.release(); // already ours: keep the single owner
		} else {
			m_result_sink = std::move( sink );
		}
	}

	void context::process() {}
}
