#pragma once
// The inclusive canonical form (Canonical XML 1.0 without comments) as the signature
// contexts of xmlsec use it: the library's own transform, except that the node sets a
// signature gives it (the subtree of one element, and that subtree less the subtree of its
// enveloped signature) are canonicalised over the branch of that element alone
// (xml::C14NDaSubarvore), where the library walks the whole document and tests each node
// against its node sets. The bytes are the same; any other node set, and every other step,
// is the library's own.
#include <xmlsec/transforms.h>

namespace zori::xml {

// Has the identifier and name of xmlSecTransformInclC14NId, whose place it takes in the
// library's list of transforms (see AdotarTransformC14NInclusiva), so that a context finds it
// by its identifier; a context that restricts its transforms enables this one.
xmlSecTransformId TransformC14NInclusiva();
// Puts TransformC14NInclusiva in the place of the library's own in the list the library
// looks transforms up in, after each start of the library. False when the list lacks it.
bool AdotarTransformC14NInclusiva();

}  // namespace zori::xml
