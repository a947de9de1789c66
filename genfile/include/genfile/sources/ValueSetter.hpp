// Small callables for the setter callbacks of genotype sources:
// genfile::ValueSetter<T> stores each value it receives into a variable, and
// genfile::ignore() gives a callable that accepts any values and drops them.
#ifndef GENFILE_VALUESETTER_HPP
#define GENFILE_VALUESETTER_HPP

namespace genfile {
// Assigns every value it is called with to the referenced variable, which
// must outlive the setter.
template <typename T>
struct ValueSetter {
  explicit ValueSetter(T& target) : m_target(target) {}
  template <typename V>
  void operator()(V const& value) const {
    m_target = value;
  }

private:
  T& m_target;
};

namespace impl {
struct Ignorer {
  template <typename... Args>
  void operator()(Args const&...) const {}
};
}  // namespace impl

// Does nothing. The result accepts and discards any arguments, so both
// genfile::ignore() and boost::bind( &genfile::ignore ) serve as a setter
// whose value is not wanted.
inline impl::Ignorer ignore() {
  return impl::Ignorer();
}
}  // namespace genfile

#endif
