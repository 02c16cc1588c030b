/*
 * Allocates one life token per object; its lifetime matters, not its character.
 */
#include "engine/core/Object.h"

namespace engine {

Object::Object() : _token(std::make_shared<const char>('\0')) {}

}  // namespace engine
