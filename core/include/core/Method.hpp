// Codes of the model-fitting methods chosen with "-method".
#ifndef CORE_METHOD_HPP
#define CORE_METHOD_HPP

namespace core {
enum Method {
  METHOD_NONE = 0,
  METHOD_THRESHOLD = 1,
  METHOD_SCORE = 2,
  METHOD_EXPECTED = 3,
  METHOD_ML = 4,
  METHOD_NEWML = 5,
  METHOD_EM = 6
};
}

#endif
