// The one error type for JSON text: bad text, a field of the wrong type, an unwritable value.
// Its own header so readers that do not use the document type (the game's wire reader) can
// raise it without pulling in nlohmann.
#pragma once

#include <stdexcept>

namespace engine {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
