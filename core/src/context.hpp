// The run context: holds the settings of the run and the results sink, and
// carries out the analysis. This build holds only what program entry needs:
// the sink it hands over, and a run that ends normally.
#ifndef CORE_CONTEXT_HPP
#define CORE_CONTEXT_HPP

#include "Storage.hpp"

namespace core {
	class parameters;

	class context {
	public:
		// Keeps a reference to the settings, which must outlive the context; does
		// no other work and cannot fail on input.
		explicit context( core::parameters& params );
		// Deletes the results sink it holds (which writes any buffered rows).
		~context();

		context( context const& ) = delete;
		context& operator=( context const& ) = delete;

		// Takes ownership of `sink`, which must not be empty; a different sink held
		// before is deleted.
		void send_results_to( kelso::Storage::UniquePtr sink );

		// Runs the analysis and returns when the run is over.
		void process();

	public:
		core::parameters& params;
		kelso::Storage::UniquePtr m_result_sink;
	};
}

#endif
