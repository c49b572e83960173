/*
 * Allocates and frees document bytes through pugixml's configured functions, so a parser owning
 * the buffer frees it alike.
 */
#include "harvest/documentbytes.h"

#include <pugixml.hpp>

namespace quorvik {

void DocumentBytes::Free::operator()(char* p) const { pugi::get_memory_deallocation_function()(p); }

DocumentBytes DocumentBytes::allocate(std::size_t size) {
  DocumentBytes bytes;
  // Zero bytes still allocate one; size stays 0 when allocation fails.
  bytes.data.reset(static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1)));
  if (bytes.data) bytes.size = size;
  return bytes;
}

}  // namespace quorvik
