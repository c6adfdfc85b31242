#pragma once
// The libxml2 helpers moved below the security layer; kept here for the units above it that
// include them from this place.
#include "platform/xml/XmlSupport.h"
